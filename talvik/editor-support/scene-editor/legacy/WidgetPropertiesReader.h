#pragma once

#include <string>

#include "runtime/Json.h"
#include "runtime/Ref.h"

namespace talvik2d {

class BinaryJsonLoader;
struct BinaryJsonNode;
namespace ui {
class Widget;
}

} // namespace talvik2d

namespace talvikstudio {
class WidgetReaderProtocol;
}

namespace talvik2d {

// One read of an older UI file by the reader of its version; made for the read and deleted after it.
class WidgetPropertiesReader : public Ref {
public:
    ~WidgetPropertiesReader() override = default;

    // The top level both versions share: sprite sheets, design size, the root widget, the action list.
    virtual ui::Widget* loadWidgetFile(const JsonValue& document, const std::string& fileDirectory,
                                       const std::string& fileName);
    virtual ui::Widget* buildWidget(const JsonValue& widgetTree) = 0;
    virtual void applyReaderJsonProperties(talvikstudio::WidgetReaderProtocol* reader, ui::Widget* widget,
                                           const JsonValue& options) = 0;
    virtual void applyCustomJsonProperties(const std::string& className, ui::Widget* widget,
                                           const JsonValue& customProperties) = 0;
    virtual ui::Widget* loadWidgetBinaryFile(BinaryJsonLoader* loader, const BinaryJsonNode* root,
                                             const std::string& fileName) = 0;
    virtual ui::Widget* buildWidgetFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node) = 0;
    virtual void applyReaderBinaryProperties(talvikstudio::WidgetReaderProtocol* reader, ui::Widget* widget,
                                             BinaryJsonLoader* loader, const BinaryJsonNode* options) = 0;

    static std::string mapOldClassName(const std::string& className);
    static std::string readerNameForClass(const std::string& className);
    static std::string readerNameForWidget(ui::Widget* widget);
    static ui::Widget* createWidgetByClassName(const std::string& className);
    static talvikstudio::WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    static void applyAnchorPoint(ui::Widget* widget, const JsonValue& options);
    // Adds a child by the parent's kind: pages, list items, layout children, or plain children placed
    // relative to the parent's anchor point.
    static void attachChild(ui::Widget* parent, ui::Widget* child);

    const std::string& getFileDirectory() const { return _fileDirectory; }

protected:
    WidgetPropertiesReader() = default;

    std::string _fileDirectory;
};

// Files below version 250 or without one: a fixed table of old class words and one setter per class.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    ui::Widget* buildWidget(const JsonValue& widgetTree) override;
    void applyReaderJsonProperties(talvikstudio::WidgetReaderProtocol*, ui::Widget*, const JsonValue&) override {}
    void applyCustomJsonProperties(const std::string&, ui::Widget*, const JsonValue&) override {}
    ui::Widget* loadWidgetBinaryFile(BinaryJsonLoader*, const BinaryJsonNode*, const std::string&) override {
        return nullptr;
    }
    ui::Widget* buildWidgetFromBinary(BinaryJsonLoader*, const BinaryJsonNode*) override { return nullptr; }
    void applyReaderBinaryProperties(talvikstudio::WidgetReaderProtocol*, ui::Widget*, BinaryJsonLoader*,
                                     const BinaryJsonNode*) override {}

    void applyCommonOptions(ui::Widget* widget, const JsonValue& options);
    void applyColorOptions(ui::Widget* widget, const JsonValue& options);
    void applyButtonOptions(ui::Widget* widget, const JsonValue& options);
    void applyCheckBoxOptions(ui::Widget* widget, const JsonValue& options);
    void applyImageViewOptions(ui::Widget* widget, const JsonValue& options);
    void applyTextOptions(ui::Widget* widget, const JsonValue& options);
    void applyTextAtlasOptions(ui::Widget* widget, const JsonValue& options);
    void applyTextBMFontOptions(ui::Widget* widget, const JsonValue& options);
    void applyLoadingBarOptions(ui::Widget* widget, const JsonValue& options);
    void applySliderOptions(ui::Widget* widget, const JsonValue& options);
    void applyTextFieldOptions(ui::Widget* widget, const JsonValue& options);
    void applyLayoutOptions(ui::Widget* widget, const JsonValue& options);
    void applyScrollViewOptions(ui::Widget* widget, const JsonValue& options);

private:
    // The texture argument of a name: a sprite frame as stored, or a file under the file's directory.
    std::string textureName(const JsonValue& options, const char* key, int* type) const;
    ui::Widget* buildWidgetAt(const JsonValue& widgetTree, int depth);
};

// Files of version 250 and above, JSON and binary JSON: widgets made by class name and read by the widget
// readers.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    ui::Widget* buildWidget(const JsonValue& widgetTree) override;
    void applyReaderJsonProperties(talvikstudio::WidgetReaderProtocol* reader, ui::Widget* widget,
                                   const JsonValue& options) override;
    void applyCustomJsonProperties(const std::string& className, ui::Widget* widget,
                                   const JsonValue& customProperties) override;
    ui::Widget* loadWidgetBinaryFile(BinaryJsonLoader* loader, const BinaryJsonNode* root,
                                     const std::string& fileName) override;
    ui::Widget* buildWidgetFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node) override;
    void applyReaderBinaryProperties(talvikstudio::WidgetReaderProtocol* reader, ui::Widget* widget,
                                     BinaryJsonLoader* loader, const BinaryJsonNode* options) override;
    void applyCustomBinaryProperties() {}

private:
    ui::Widget* buildWidgetAt(const JsonValue& widgetTree, int depth);
    ui::Widget* buildWidgetFromBinaryAt(BinaryJsonLoader* loader, const BinaryJsonNode* node, int depth);
    // Widgets the binary load in progress may still make.
    int _binaryWidgetsLeft = 0;
};

// How deep a widget tree of an older UI file may nest; deeper children are left out.
constexpr int kMaxWidgetDepth = 256;
// How many widgets one binary UI file may make: its nodes are found by offset, so a small file can name one
// subtree many times over at every level; the widgets past this many are left out.
constexpr int kMaxBinaryWidgets = 32768;

} // namespace talvik2d
