#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

namespace armaturetest {

inline std::string fixtureDir() { return std::string(TALVIK_FIXTURES_DIR) + "/armature"; }

// A GL frame of 96 x 96 with the armature fixtures and a scratch folder on the search path; the registry,
// the reader and the sprite-frame cache are emptied afterwards.
class ArmatureTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = testkit::DesignSize{"96x96", 96, 96, 1.0f};
        testkit::SceneRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        files = talvik2d::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        scratch = testkit::testOutputDir() + "/armature";
        std::filesystem::create_directories(scratch);
        files->addSearchPath(scratch);
        files->addSearchPath(fixtureDir());
    }
    void TearDown() override {
        talvikstudio::ArmatureDataManager::destroyInstance();
        if (files) files->setSearchPaths(savedSearchPaths);
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        talvik2d::SpriteFrameCache::destroyInstance();
        testkit::SceneRenderTest::TearDown();
    }
    // Writes a scratch file and returns its full path.
    std::string writeScratch(const std::string& name, const std::string& bytes) {
        const std::string path = scratch + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static talvikstudio::ArmatureDataManager* registry() { return talvikstudio::ArmatureDataManager::getInstance(); }

    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    std::string scratch;
};

// Every field of the records registered under a name, as text with floats to four places: equal texts
// are equal records.
inline std::string fmt(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", std::fabs(v) < 5e-5f ? 0.0f : v);
    return buffer;
}

inline std::string describe(const talvikstudio::BaseData& d) {
    return "pose(" + fmt(d.x) + "," + fmt(d.y) + "," + std::to_string(d.zOrder) + "," + fmt(d.skewX) + "," +
           fmt(d.skewY) + "," + fmt(d.scaleX) + "," + fmt(d.scaleY) + "," + fmt(d.tweenRotate) + ")" +
           (d.isUseColorInfo ? "rgba(" + std::to_string(d.r) + "," + std::to_string(d.g) + "," + std::to_string(d.b) +
                                   "," + std::to_string(d.a) + ")"
                             : "");
}

inline std::string describeArmature(talvikstudio::ArmatureData* a) {
    if (!a) return "none";
    std::vector<std::string> bones;
    for (const auto& entry : a->boneDataDic) {
        talvikstudio::BoneData* b = entry.second;
        std::string text = entry.first + "<" + b->name + "^" + b->parentName + " " + describe(*b);
        for (talvikstudio::DisplayData* d : b->displayDataList) {
            text += " d" + std::to_string(d->displayType) + ":" + d->displayName;
            if (auto* s = dynamic_cast<talvikstudio::SpriteDisplayData*>(d)) text += describe(s->skinData);
        }
        bones.push_back(text + ">");
    }
    std::sort(bones.begin(), bones.end());
    std::string out = a->name;
    for (const std::string& b : bones) out += "\n" + b;
    return out;
}

inline std::string describeAnimation(talvikstudio::AnimationData* a) {
    if (!a) return "none";
    std::string out = a->name;
    for (const std::string& name : a->movementNames) {
        talvikstudio::MovementData* m = a->getMovement(name);
        out += "\nmov " + m->name + " dr" + std::to_string(m->duration) + " to" + std::to_string(m->durationTo) +
               " tw" + std::to_string(m->durationTween) + " lp" + std::to_string(m->loop) + " sc" + fmt(m->scale) +
               " e" + std::to_string(m->tweenEasing);
        std::vector<std::string> bones;
        for (const auto& entry : m->movBoneDataDic) {
            talvikstudio::MovementBoneData* mb = entry.second;
            std::string text = " bone " + mb->name + " dl" + fmt(mb->delay) + " sc" + fmt(mb->scale);
            for (talvikstudio::FrameData* f : mb->frameList) {
                text += "\n  f" + std::to_string(f->frameID) + " dI" + std::to_string(f->displayIndex) + " e" +
                        std::to_string(f->tweenEasing) + " tw" + std::to_string(f->isTween) + " bd" +
                        std::to_string(f->blendFunc.src) + "/" + std::to_string(f->blendFunc.dst) + " '" + f->strEvent +
                        "' " + describe(*f);
                for (int i = 0; i < f->easingParamNumber; ++i) text += " p" + fmt(f->easingParams[i]);
            }
            bones.push_back(text);
        }
        std::sort(bones.begin(), bones.end());
        for (const std::string& b : bones) out += "\n" + b;
    }
    return out;
}

inline std::string describeTexture(talvikstudio::TextureData* t) {
    if (!t) return "none";
    std::string out =
        t->name + " " + fmt(t->width) + "x" + fmt(t->height) + " pivot " + fmt(t->pivotX) + "," + fmt(t->pivotY);
    for (talvikstudio::ContourData* c : t->contourDataList) {
        out += "\n contour";
        for (const talvik2d::Vec2& v : c->vertexList) out += " (" + fmt(v.x) + "," + fmt(v.y) + ")";
    }
    return out;
}

} // namespace armaturetest

namespace armaturetest {
inline std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace armaturetest
