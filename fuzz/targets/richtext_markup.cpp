// Rich-text markup, which may come from a server: the entity rewrite, the parse and the walk into elements, then
// the layout, whose labels render their text (on an offscreen context when one can be had).
#include <cstddef>
#include <cstdint>
#include <string>

#include "OffscreenGL.h"
#include "runtime/AutoreleasePool.h"
#include "widgets/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string markup(reinterpret_cast<const char*>(data), size);
    if (talvik2d::ui::RichText* rich = talvik2d::ui::RichText::createWithXML(markup)) {
        size_t characters = 0;
        for (talvik2d::ui::RichElement* element : rich->getElements()) {
            if (element->getType() == talvik2d::ui::RichElement::Type::TextElement)
                characters += static_cast<talvik2d::ui::RichElementText*>(element)->getText().size();
        }
        if (characters > size) __builtin_trap();
        if (fuzzgl::makeContextCurrent()) rich->formatText();
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
