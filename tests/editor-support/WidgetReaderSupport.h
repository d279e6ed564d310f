#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "runtime/Json.h"
#include "support/BinaryJsonWriter.h"
#include "support/ExactSizeCompare.h"


namespace editortest {

inline talvik2d::JsonValue parsedJson(const std::string& text) {
    talvik2d::JsonValue value;
    EXPECT_TRUE(talvik2d::parseJson(text, &value)) << text;
    return value;
}

// One JSON options object written as the editor's binary JSON container: the root node is that object,
// every value a text (true as 1, numbers as written).
struct BinaryJsonOptions {
    explicit BinaryJsonOptions(const std::string& json) {
        bytes = binaryjson::write(parsedJson(json), false);
        EXPECT_TRUE(loader.load(bytes.data(), bytes.size())) << json;
        root = loader.getRootNode();
    }
    std::vector<uint8_t> bytes;
    talvik2d::BinaryJsonLoader loader;
    const talvik2d::BinaryJsonNode* root = nullptr;
};

// Editor XML of a project whose root node holds the given elements, as the converter sees a file.
inline std::string projectXml(const std::string& children, const std::string& extraRootAttributes = "") {
    return "<GameFile><PropertyGroup Name=\"t\" Type=\"Layer\" Version=\"3.10.0.0\" />"
           "<Content ctype=\"GameProjectContent\"><Content><ObjectData Name=\"Root\" " +
           extraRootAttributes + " ctype=\"GameNodeObjectData\"><Children>" + children +
           "</Children></ObjectData></Content></Content></GameFile>";
}

inline std::vector<uint8_t> convertXml(const std::string& xml) {
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    std::vector<uint8_t> bytes = builderBytes(converter->convertText(xml, false));
    converter->releaseBuilder();
    return bytes;
}

// Converts the project and loads it as the binary path does; null when either step fails.
inline talvik2d::Node* loadXml(const std::string& children) {
    const std::vector<uint8_t> bytes = convertXml(projectXml(children));
    EXPECT_FALSE(bytes.empty());
    if (bytes.empty()) return nullptr;
    return talvik2d::ZXLoader::createNodeFromBuffer(dataOf(bytes), nullptr);
}

template <class T> T* childAs(talvik2d::Node* root, const std::string& name) {
    talvik2d::Node* child = root ? root->getChildByName(name) : nullptr;
    return dynamic_cast<T*>(child);
}

// The widget fixtures (images, a bitmap font) and the editor's on the search path; the UI file directory
// cleared before and after each test, since it outlives a read.
class WidgetReaderTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        widgets = std::string(TALVIK_FIXTURES_DIR) + "/widgets/";
        files->addSearchPath(widgets);
        talvik2d::GUIReader::getInstance()->setFileDirectory("");
    }
    void TearDown() override {
        talvik2d::GUIReader::getInstance()->setFileDirectory("");
        EditorTest::TearDown();
    }
    std::string widgets;
};

} // namespace editortest
