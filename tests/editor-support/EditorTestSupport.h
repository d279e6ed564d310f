#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/GameNode3DReader.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"
#include "scene/graph/SpriteFrameCache.h"

namespace editortest {

inline std::string fixtureDir() { return std::string(TALVIK_FIXTURES_DIR) + "/editor"; }

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline std::vector<uint8_t> builderBytes(const flatbuffers::FlatBufferBuilder* builder) {
    return builder ? std::vector<uint8_t>(builder->GetBufferPointer(), builder->GetBufferPointer() + builder->GetSize())
                   : std::vector<uint8_t>();
}

// The export form of a fixture project, as the converter tool writes it.
inline std::vector<uint8_t> convertFixture(const std::string& name) {
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    std::vector<uint8_t> bytes = builderBytes(converter->convertFile(fixtureDir() + "/" + name + ".xml"));
    converter->releaseBuilder();
    return bytes;
}

inline talvik2d::Data dataOf(const std::vector<uint8_t>& bytes) {
    talvik2d::Data data;
    data.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return data;
}

// A GL frame of 96 x 96 with the editor fixtures and a scratch folder of converted exports on the search
// path; every cache the loader fills is emptied afterwards.
class EditorTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = testkit::DesignSize{"96x96", 96, 96, 1.0f};
        testkit::SceneRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        files = talvik2d::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        scratch = testkit::testOutputDir() + "/editor";
        std::filesystem::create_directories(scratch);
        files->addSearchPath(scratch);
        files->addSearchPath(fixtureDir());
    }
    void TearDown() override {
        if (files) files->setSearchPaths(savedSearchPaths);
        talvikstudio::GameNode3DReader::setDefaultSkyBoxBrush(nullptr);
        talvik2d::ZXLoader::destroyInstance();
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        talvik2d::SpriteFrameCache::destroyInstance();
        testkit::SceneRenderTest::TearDown();
    }
    // Converts a fixture into the scratch folder as "<name>.zxb" and returns that name.
    std::string exportFixture(const std::string& name) {
        const std::vector<uint8_t> bytes = convertFixture(name);
        EXPECT_FALSE(bytes.empty()) << name;
        writeFile(scratch + "/" + name + ".zxb", bytes.data(), bytes.size());
        return name + ".zxb";
    }
    std::string writeScratch(const std::string& name, const std::vector<uint8_t>& bytes) {
        writeFile(scratch + "/" + name, bytes.data(), bytes.size());
        return scratch + "/" + name;
    }

    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    std::string scratch;
};

} // namespace editortest
