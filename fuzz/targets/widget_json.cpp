// Widget options from outside, in the two older forms: one JSON options object and one binary JSON options
// node, each given to every registered widget reader on a widget of its class. The input is a 4-byte
// little-endian length, that many bytes of JSON text, then a binary JSON container.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/widget-readers/WidgetReaderProtocol.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Json.h"
#include "widgets/ObjectFactory.h"
#include "widgets/Widget.h"

namespace {

const char* const kKinds[] = {"Widget",    "Button",     "ImageView", "CheckBox", "LoadingBar", "Slider",   "Text",
                              "TextAtlas", "TextBMFont", "TextField", "Layout",   "ScrollView", "ListView", "PageView"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t jsonSize = data[0] | data[1] << 8 | data[2] << 16 | static_cast<size_t>(data[3]) << 24;
    if (jsonSize > size - 4) return 0;
    talvik2d::registerEditorTypes();
    talvik2d::ObjectFactory* factory = talvik2d::ObjectFactory::getInstance();
    talvik2d::JsonValue options;
    const bool haveJson = talvik2d::parseJson(reinterpret_cast<const char*>(data + 4), jsonSize, &options);
    talvik2d::BinaryJsonLoader loader;
    const bool haveBinary = loader.load(data + 4 + jsonSize, size - 4 - jsonSize);
    for (const char* kind : kKinds) {
        auto* reader =
            dynamic_cast<talvikstudio::WidgetReaderProtocol*>(factory->createByClassName(std::string(kind) + "Reader"));
        if (!reader) continue;
        if (haveJson) {
            if (auto* widget = dynamic_cast<talvik2d::ui::Widget*>(factory->createByClassName(kind)))
                reader->applyJsonProperties(widget, options);
        }
        if (haveBinary) {
            if (auto* widget = dynamic_cast<talvik2d::ui::Widget*>(factory->createByClassName(kind)))
                reader->applyBinaryJsonProperties(widget, &loader, loader.getRootNode());
        }
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
