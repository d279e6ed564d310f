// The builder-file module (zq._Reader, zq.BuilderAnimationManager) over a running director: failure texts,
// conversions, the checked interface and sequence arguments, the reader's constructor forms, loading and the
// completion callback.
#include <string>

#include "DirectorBindingsFixture.h"
#include "builder_auto.hpp"
#include "device/FileUtils.h"
#include "scripting/js-bindings/manual/builder/js_bindings_zqbreader.h"

void js_talvik2dx_builder_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace {

using scripttest::FailureCase;
using scripttest::ResultCase;

class BuilderBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_builder_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_builder_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        files = talvik2d::FileUtils::getInstance();
        saved = files->getSearchPaths();
        files->addSearchPath(std::string(TALVIK_FIXTURES_DIR) + "/builder");
        ASSERT_TRUE(core()->evalString("var manager = new zq.BuilderAnimationManager();"
                                       "var reader = zq._Reader.create();"
                                       "var node = zq.Node.create(); node.retain();"));
    }
    void TearDown() override {
        core()->evalString("node.release();");
        if (files) files->setSearchPaths(saved);
        DirectorBindings::TearDown();
    }
    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> saved;
};

TEST_F(BuilderBindings, FailureTexts) {
    const FailureCase cases[] = {
        {"zq.BuilderAnimationManager.prototype.getRootNode.call({})",
         "js_talvik2dx_builder_ZQBAnimationManager_getRootNode : Invalid Native Object", true},
        {"manager.setRootNode()",
         "js_talvik2dx_builder_ZQBAnimationManager_setRootNode : wrong number of arguments: 0, was expecting 1", false},
        {"manager.setRootNode(undefined)",
         "js_talvik2dx_builder_ZQBAnimationManager_setRootNode : Error processing arguments", true},
        {"manager.setRootNode({})", "Invalid Native Object", true},
        {"manager.setAutoPlaySequenceId('x')",
         "js_talvik2dx_builder_ZQBAnimationManager_setAutoPlaySequenceId : Error processing arguments", true},
        {"manager.runAnimationsForSequenceNamedTweenDuration('a', NaN)",
         "js_talvik2dx_builder_ZQBAnimationManager_runAnimationsForSequenceNamedTweenDuration : Error processing "
         "arguments",
         true},
        {"manager.setSequences('ab')",
         "js_talvik2dx_builder_ZQBAnimationManager_setSequences : Error processing arguments", true},
        // A node is no delegate: refused, never called through the wrong table.
        {"manager.setDelegate(node)",
         "js_talvik2dx_builder_ZQBAnimationManager_setDelegate : Error processing arguments", true},
        {"zq._Reader.setResolutionScale()",
         "js_talvik2dx_builder_ZQBReader_setResolutionScale : wrong number of arguments", false},
        {"zq._Reader.setResolutionScale(NaN)",
         "js_talvik2dx_builder_ZQBReader_setResolutionScale : Error processing arguments", true},
        {"new zq._Reader(null, 5)", "js_talvik2dx_builder_ZQBReader_constructor : wrong number of arguments", false},
        {"new zq._Reader(null, null, null, null, null)",
         "js_talvik2dx_builder_ZQBReader_constructor : wrong number of arguments", false},
        {"new zq._Reader(node)", "js_talvik2dx_builder_ZQBReader_constructor : wrong number of arguments", false},
        {"new zq._Reader(7)", "js_talvik2dx_builder_ZQBReader_constructor : wrong number of arguments", false},
        {"zq._Reader.loadScene('title')", "Invalid Native Object", false},
        {"reader.loadScene = zq._Reader.loadScene; reader.loadScene('title', {})", "Invalid Native Object", false},
        {"zq.BuilderAnimationManager.prototype.setCompletedAnimationCallback.call({}, {})", "Invalid Native Object",
         false},
    };
    expectFailures(cases);
}

TEST_F(BuilderBindings, ResultsAndConversions) {
    const ResultCase cases[] = {
        {"manager.setRootNode(null); manager.getRootNode()", "null"},
        {"manager.setRootNode(node); manager.getRootNode() === manager.getRootNode() && manager.getRootNode() === node",
         "true"},
        {"manager.setAutoPlaySequenceId('3'); manager.getAutoPlaySequenceId()", "3"},
        {"manager.getSequenceId(5)", "-1"},
        {"manager.getRunningSequenceName()", "null"},
        {"manager.setSequences([{}, 7, node]); manager.getSequenceDuration('x')", "0"},
        {"manager.setDelegate(null); 'ok'", "ok"},
        {"manager.addDocumentOutletName('a'); manager.addDocumentOutletNode(node); manager.addDocumentOutletNode(null);"
         " manager.getDocumentOutletNames().join() + manager.getDocumentOutletNodes().length",
         "a1"},
        {"manager.setRootContainerSize({width: 4, height: 3}); JSON.stringify(manager.getContainerSize(null))",
         "{\"width\":4,\"height\":3}"},
        {"manager.actionForSoundChannel(null) + ' ' + manager.actionForCallbackChannel(null)", "null null"},
        {"manager.init()", "true"},
        {"reader.getAnimationManagersForNodes().length", "0"},
        {"reader.readUTF8() === '' && reader.readSoundKeyframesForSeq(null) === false", "true"},
        {"reader.setZQBRootPath('a/'); reader.getZQBRootPath()", "a/"},
        {"zq._Reader.setResolutionScale('2'); 'set'", "set"},
        {"new zq._Reader(null, null) instanceof zq._Reader", "true"},
        {"new zq._Reader(reader) instanceof zq._Reader", "true"},
        {"new zq._Reader() instanceof zq._Reader", "true"},
        {"var seen = []; zq.BuilderAnimationManager.prototype._ctor = function (a, b, c) { seen.push(a, b, c); };"
         " new zq.BuilderAnimationManager(1, 2, 3); delete zq.BuilderAnimationManager.prototype._ctor; seen.join()",
         "1,2,3"},
        {"zq._Reader.create().getAnimationManager() instanceof zq.BuilderAnimationManager", "true"},
    };
    expectResults(cases);
    // create() keeps one loader for records without a class name, however often it is called.
    EXPECT_NE(talvikbuilder::NodeLoaderLibrary::getInstance()->getNodeLoader(""), nullptr);
    talvikbuilder::ZQBReader::setResolutionScale(1.0f);
}

TEST_F(BuilderBindings, LoadsAndRunsAScene) {
    const ResultCase cases[] = {
        {"var r = zq._Reader.create(); var root = r.load('title', {}, {width: 96, height: 96});"
         " root.getChildrenCount() + ' ' + root.getContentSize().width",
         "3 96"},
        {"r.load('absent')", "null"},
        {"r.load(12)", "null"},
        {"var m = r.getAnimationManager(); m.getRootNode() === root", "true"},
        {"var done = []; var me = {tag: 'me'};"
         " m.setCompletedAnimationCallback(me, function () { done.push(this.tag + ':' + "
         "m.getLastCompletedSequenceName()); });"
         " scene.addChild(root); director.runWithScene(scene); m.runAnimationsForSequenceNamedTweenDuration('pulse', "
         "0);"
         " m.getRunningSequenceName()",
         "pulse"},
    };
    expectResults(cases);
    // Frames of 0.25 s: the scene enters in the first, pulse (0.5 s) completes in the fourth and intro starts.
    frames(3);
    EXPECT_EQ(evalToString("done.join()"), "");
    frames(1);
    EXPECT_EQ(evalToString("done.join()"), "me:pulse");
    frames(6);
    EXPECT_EQ(evalToString("done.join()"), "me:pulse,me:intro");
    // One argument: a wrapper without a function; completions call nothing.
    EXPECT_EQ(evalToString("m.setCompletedAnimationCallback(me); m.runAnimationsForSequenceNamed('pulse'); 'ok'"),
              "ok");
    frames(4);
    EXPECT_EQ(evalToString("done.join()"), "me:pulse,me:intro");
    EXPECT_EQ(evalToString("zq._Reader.loadScene.call(zq._Reader.create(), 'smallest') instanceof zq.Scene"), "true");
}

// A script that keeps the manager as another node's user object: once the loaded tree is gone, the manager has no
// root and its runs do nothing (it pointed at the freed root).
TEST_F(BuilderBindings, AManagerKeptPastItsTreeHasNoRoot) {
    ASSERT_TRUE(core()->evalString("var keptReader = zq._Reader.create();"
                                   " var keptRoot = keptReader.load('title', {}, {width: 96, height: 96});"
                                   " var kept = keptReader.getAnimationManager();"
                                   " node.setUserObject(kept);"
                                   " keptReader = null; keptRoot = null;"));
    core()->garbageCollect();
    drainPool();
    core()->garbageCollect();
    EXPECT_EQ(evalToString("String(kept.getRootNode())"), "null");
    EXPECT_EQ(evalToString("kept.runAnimationsForSequenceNamed('intro'); String(kept.getRunningSequenceName())"),
              "null");
    EXPECT_EQ(evalToString("kept.getDocumentOutletNodes().length"), "0");
    ASSERT_TRUE(core()->evalString("node.setUserObject(null);"));
}

// A menu item a script keeps may be activated after the proxy layer that resolved its selector went.
TEST_F(BuilderBindings, AProxysCallbackCalledAfterTheProxyWentDoesNothing) {
    auto* proxy = talvik2d::ZQBScriptCallbackProxy::create();
    ASSERT_NE(proxy, nullptr);
    proxy->retain();
    JS::RootedValue owner(cx());
    ASSERT_TRUE(core()->evalString("var calls = [];"
                                   " ({onPlay: function () { calls.push('play'); },"
                                   "   onSlide: function () { calls.push('slide'); }})",
                                   &owner));
    proxy->setOwner(owner);
    talvikbuilder::MenuItemCallback menu = proxy->resolveMenuItemSelector(proxy, "onPlay:");
    talvikbuilder::ControlCallback control = proxy->resolveControlSelector(proxy, "onSlide:");
    menu(nullptr); // the name resolved last is the one called
    EXPECT_EQ(evalToString("calls.join()"), "slide");
    drainPool();
    proxy->release();
    menu(nullptr);
    control(nullptr, 1);
    EXPECT_EQ(evalToString("calls.join()"), "slide");
}

} // namespace
