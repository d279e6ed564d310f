#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "scene/graph/Component.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace {

class ComponentTest : public testkit::DirectorTest {};

// Records its hooks into a shared log and runs an optional reaction from update.
class Probe : public Component {
public:
    static Probe* create(testkit::CallLog* log, const std::string& name) {
        auto* probe = new Probe(log);
        probe->setName(name);
        probe->autorelease();
        return probe;
    }
    void onAdd() override { note("onAdd"); }
    void onRemove() override { note(getOwner() ? "onRemove(owned)" : "onRemove(orphan)"); }
    void onEnter() override { note("onEnter"); }
    void onExit() override { note("onExit"); }
    void update(float) override {
        note("update");
        if (reaction) reaction();
    }
    std::function<void()> reaction;

private:
    explicit Probe(testkit::CallLog* log) : _log(log) {}
    void note(const char* what) { _log->push_back(getName() + "." + what); }
    testkit::CallLog* _log;
};

TEST_F(ComponentTest, ASecondComponentOfTheSameNameIsRefusedUntold) {
    Node* node = Node::create();
    Probe* first = Probe::create(&log, "mover");
    Probe* second = Probe::create(&log, "mover");
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("mover"), first);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2);  // the pool's and the container's
    EXPECT_EQ(second->getReferenceCount(), 1); // not retained
    EXPECT_EQ(log, (testkit::CallLog{"mover.onAdd"}));

    EXPECT_FALSE(node->removeComponent("absent"));
    EXPECT_FALSE(node->removeComponent(second)); // same name, another object
    EXPECT_EQ(node->getComponent("mover"), first);
    EXPECT_TRUE(node->removeComponent(first));
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(log.back(), "mover.onRemove(owned)"); // told while still owned
}

TEST_F(ComponentTest, ComponentsFollowTheNodesEnterExitAndFrames) {
    Node* node = Node::create();
    node->addComponent(Probe::create(&log, "a"));
    log.clear();
    node->onEnter();
    director->getScheduler()->update(0.016f); // addComponent scheduled the node's update
    node->onExit();
    EXPECT_EQ(log, (testkit::CallLog{"a.onEnter", "a.update", "a.onExit"}));

    // removeAll stops the per-frame update; a later addComponent starts it again.
    node->onEnter();
    node->removeAllComponents();
    log.clear();
    director->getScheduler()->update(0.016f);
    EXPECT_TRUE(log.empty());
    node->addComponent(Probe::create(&log, "b"));
    director->getScheduler()->update(0.016f);
    EXPECT_EQ(log, (testkit::CallLog{"b.onAdd", "b.update"}));
    node->onExit();
}

TEST_F(ComponentTest, UpdatesThatChangeTheContainerOrDetachTheOwnerAreSafe) {
    Node* parent = Node::create();
    Node* node = Node::create();
    parent->addChild(node);
    Probe* remover = Probe::create(&log, "remover");
    Probe* doomed = Probe::create(&log, "doomed");
    node->addComponent(remover);
    node->addComponent(doomed);
    // Whichever updates first removes the other, adds a newcomer and detaches the owner.
    auto react = [&](const char* other) {
        return [&, other] {
            node->removeComponent(other);
            node->addComponent(Probe::create(&log, "newcomer"));
            EXPECT_GE(node->getReferenceCount(), 2); // held by the container's visit
            node->removeFromParent();
        };
    };
    remover->reaction = react("doomed");
    doomed->reaction = react("remover");
    node->retain();
    log.clear();
    node->update(0.1f);
    EXPECT_EQ(testkit::callsOf(log, "newcomer.update"), testkit::CallLog{}); // joins after this pass
    EXPECT_EQ(testkit::callsOf(log, "remover.update").size() + testkit::callsOf(log, "doomed.update").size(), 1u);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_NE(node->getComponent("newcomer"), nullptr);
    node->release();
}

TEST_F(ComponentTest, HooksGoToTheScriptEngineUnlessCalledFromTheScript) {
    testkit::ScopedFakeScriptEngine engine;
    Node* node = Node::create();
    Component* component = Component::create();
    component->setName("scripted");
    node->addComponent(component);
    node->onEnter();
    component->update(0.5f);
    engine->calledFromScript = true; // a script override calling the native hook
    component->update(0.5f);
    EXPECT_FALSE(engine->calledFromScript);
    node->onExit();
    node->removeComponent(component);
    EXPECT_EQ(engine->texts(kComponentEvent),
              (std::vector<std::string>{"scripted:2", "scripted:0", "scripted:4", "scripted:1", "scripted:3"}));
}

TEST_F(ComponentTest, WithoutAScriptEngineTheBaseHooksDoNothing) {
    Component* component = Component::create();
    EXPECT_EQ(component->getScriptType(), 0);
    Node* node = Node::create();
    node->addComponent(component);
    testkit::ScopedFakeScriptEngine engine; // installed after the component was made
    node->onEnter();
    node->onExit();
    EXPECT_TRUE(engine->received.empty());
}

} // namespace
