#pragma once

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "editor-support/scene-editor/loader/NodeReaderProtocol.h"
#include "editor-support/scene-editor/widget-readers/WidgetReaderProtocol.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Vec2.h"
#include "widgets/Widget.h"

namespace talvik2d::sceneexport {
struct ResourceData;
struct WidgetOptions;
} // namespace talvik2d::sceneexport

namespace talvikstudio {

// What every widget shares, in the three forms: the older JSON options, binary JSON options nodes and the
// binary export's common table. The readers of the widget classes derive from it and call its steps
// around their own keys; each reader is a singleton with its own pending state.
class WidgetReader : public talvik2d::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    static WidgetReader* getInstance();
    static talvik2d::Ref* createInstance() { return getInstance(); }

    void applyJsonProperties(talvik2d::ui::Widget* widget, const talvik2d::JsonValue& options) override;
    virtual void applyJsonColorProperties(talvik2d::ui::Widget* widget, const talvik2d::JsonValue& options);
    void applyBinaryJsonProperties(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                                   const talvik2d::BinaryJsonNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The binary JSON pass: begin, then per key the common tables, then the reader's own keys, then apply.
    void beginPendingProperties(talvik2d::ui::Widget* widget);
    void applyPendingProperties(talvik2d::ui::Widget* widget);
    // True when the key is one of the basic keys (and was handled).
    bool applyBasicKey(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                       const talvik2d::BinaryJsonNode* child, const std::string& key, const char* value);
    bool applyColorKey(talvik2d::ui::Widget* widget, const std::string& key, const char* value);
    // Both tables, basic first.
    bool applyCommonKey(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                        const talvik2d::BinaryJsonNode* child, const std::string& key, const char* value);

    std::string resourcePathFromJson(const talvik2d::JsonValue& object, const char* key, int type) const;
    // A resource node holds, by position, the path, the sheet and the type; a missing child reads as "".
    std::string resourcePathFromBinaryJson(talvik2d::BinaryJsonLoader* loader, const talvik2d::BinaryJsonNode* node,
                                           int type) const;
    int resourceTypeFromBinaryJson(talvik2d::BinaryJsonLoader* loader, const talvik2d::BinaryJsonNode* node) const;
    // A resource member of a JSON object: its "resourceType" and the name made from its "path".
    // Cap insets: the JSON members (width and height defaulting as given), one binary JSON key, one XML
    // attribute ("Scale9OriginX" ...); the last two say whether the key was one of the four.
    talvik2d::Rect jsonCapInsets(const talvik2d::JsonValue& options, float sizeDefault) const;
    bool capInsetKey(const std::string& key, const char* value, talvik2d::Rect* insets) const;
    static bool xmlCapInsetAttribute(const char* name, const char* value, talvik2d::Rect* insets);
    // The UI file's directory joined with a font name when such a file exists, else the name as it is.
    static std::string fontInFileDirectory(const std::string& fontName);
    int jsonResource(const talvik2d::JsonValue& options, const char* key, std::string* name) const;
    // A resource member node of a binary JSON pass: the type of its third child and the name.
    int binaryJsonResource(talvik2d::BinaryJsonLoader* loader, const talvik2d::BinaryJsonNode* node,
                           std::string* name) const;

    std::function<int(const char*)> intFromText;
    std::function<bool(const char*)> boolFromText;
    std::function<float(const char*)> floatFromText;

    talvik2d::Vec2 pendingSizePercent;
    talvik2d::Vec2 pendingPositionPercent;
    talvik2d::Vec2 pendingSize;
    talvik2d::Rgb8Color pendingColor{0, 0, 0};
    int pendingOpacity = 255;
    talvik2d::Vec2 pendingPosition;
    bool pendingAdaptScreen = false;
    talvik2d::Vec2 pendingAnchorPoint;

protected:
    WidgetReader();
};

using TextureType = talvik2d::ui::Widget::TextureResType;

// Words of the editor's XML compare exactly.
inline bool isWord(const char* name, const char* word) { return name && std::strcmp(name, word) == 0; }

// Each widget reader is its own singleton, reached by its own name.
template <class T, class Base> class WidgetReaderSingleton : public Base {
public:
    static T* getInstance() {
        static T* instance = new (std::nothrow) T();
        return instance;
    }
    static talvik2d::Ref* createInstance() { return getInstance(); }
};

// The children of a binary JSON node in order, with their keys and texts.
void forEachBinaryJsonChild(
    talvik2d::BinaryJsonLoader* loader, const talvik2d::BinaryJsonNode* node,
    const std::function<void(const talvik2d::BinaryJsonNode*, const std::string&, const char*)>& visit);

// The colour channels of an element ("A", "R", "G", "B", low 8 bits), over the values given.
struct ColorFields {
    uint8_t a = 255, r = 255, g = 255, b = 255;
};
void readColorElement(const tinyxml2::XMLElement* element, ColorFields* color);

// A resource of the binary export that can be shown now: a file that exists (type 0) or a frame already in
// the sprite-frame cache (type 1). False leaves the widget's image as it is.
bool loadableResource(const talvik2d::sceneexport::ResourceData* data, std::string* path, int* type);
// The integer part of a float, held inside int's range (0 for NaN).
int truncatedInt(float value);
// The text of a string field, empty when absent.
std::string fieldText(const flatbuffers::String* text);

} // namespace talvikstudio
