#pragma once

#include "scene/text/Label.h"

namespace talvik2d {
namespace ui {

// Scales a text widget's label to the widget's content size unless the widget follows the label's size; a
// label that measures nothing keeps scale 1 and its place.
inline void fitLabelToSize(Label* label, bool ignoreSize, const Size& size) {
    if (ignoreSize) {
        label->setScale(1.0f);
    } else {
        const Size& textSize = label->getContentSize();
        if (textSize.width <= 0 || textSize.height <= 0) {
            label->setScale(1.0f);
            return;
        }
        label->setScaleX(size.width / textSize.width);
        label->setScaleY(size.height / textSize.height);
    }
    label->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
}

} // namespace ui
} // namespace talvik2d
