#pragma once

#include "runtime/Json.h"

namespace talvik2d {
class BinaryJsonLoader;
struct BinaryJsonNode;
namespace ui {
class Widget;
}
} // namespace talvik2d

namespace talvikstudio {

// The two older forms of a widget's options: one "options" object of a JSON file, and one options node of
// a binary JSON container, whose values are all texts.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void applyJsonProperties(talvik2d::ui::Widget* widget, const talvik2d::JsonValue& options) = 0;
    virtual void applyBinaryJsonProperties(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                                           const talvik2d::BinaryJsonNode* options) = 0;
};

} // namespace talvikstudio
