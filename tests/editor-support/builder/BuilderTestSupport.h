#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/ZQBReader.h"
#include "kit/SceneRenderKit.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/SpriteFrameCache.h"
#include "support/ExactSizeCompare.h"

namespace talvik2d {
inline std::ostream& operator<<(std::ostream& out, const Vec2& v) { return out << "(" << v.x << ", " << v.y << ")"; }
} // namespace talvik2d

namespace buildertest {

inline std::string fixtureDir() { return std::string(TALVIK_FIXTURES_DIR) + "/builder"; }

inline std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(fixtureDir() + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::shared_ptr<talvik2d::Data> dataOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<talvik2d::Data>();
    if (!bytes.empty()) data->copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return data;
}

// A 96 x 96 GL frame with the builder fixtures on the search path; caches emptied afterwards.
class BuilderTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = testkit::DesignSize{"96x96", 96, 96, 1.0f};
        testkit::SceneRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        files = talvik2d::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(fixtureDir());
        talvikbuilder::ZQBReader::setResolutionScale(1.0f);
    }
    void TearDown() override {
        for (talvik2d::Node* node : entered) {
            node->onExit();
            node->release();
        }
        entered.clear();
        // Trees read but never entered keep their pending auto-play actions (and, through them, the
        // action manager each node holds); drop them before the frame goes.
        talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
        talvikbuilder::ZQBReader::setResolutionScale(1.0f);
        if (files) files->setSearchPaths(savedSearchPaths);
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        talvik2d::SpriteFrameCache::destroyInstance();
        testkit::SceneRenderTest::TearDown();
    }

    // A reader over the default library, autoreleased.
    talvikbuilder::ZQBReader* newReader(talvikbuilder::ZQBMemberVariableAssigner* assigner = nullptr,
                                        talvikbuilder::ZQBSelectorResolver* resolver = nullptr) {
        auto* reader =
            new talvikbuilder::ZQBReader(talvikbuilder::NodeLoaderLibrary::getInstance(), assigner, resolver);
        reader->autorelease();
        return reader;
    }
    talvik2d::Node* load(const std::string& name, talvik2d::Ref* owner = nullptr) {
        return newReader()->readNodeGraphFromFile(name.c_str(), owner, talvik2d::Size(96, 96));
    }
    // Makes the node (and its tree) running, as in a running scene, so that its actions step.
    talvik2d::Node* enter(talvik2d::Node* node) {
        node->retain();
        node->onEnter();
        entered.push_back(node);
        return node;
    }
    // Steps every running action by one frame of 1/60 s.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director->getActionManager()->update(1.0f / 60.0f);
    }

    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    std::vector<talvik2d::Node*> entered;
};

} // namespace buildertest
