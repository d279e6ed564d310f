#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device/linux/views/UILabel.h"

namespace talvik2d {
namespace publisher {

// A label that measures its own text at a given width, so that its owner can tell how many lines it has
// and whether to offer an expand button.
class XWShowLabel : public viewkit::UILabel {
public:
    static std::shared_ptr<XWShowLabel> make() { return std::make_shared<XWShowLabel>(); }
    // The frame as set; also remembered, and the lines become unlimited.
    void setFrame(const Rect& frame);
    // The text, then the measures: one line high, maxHeight and rows of the whole text at width w.
    void setText(const std::string& text);

    float w = 0;
    int rows = 0;
    int maxHeight = 0;
    float boundingHeight = 0;

private:
    float _x = 0, _y = 0, _width = 0;
};

// Height of the text laid out at the width in the system font of the size (13 when not positive), rounded
// up; an empty text measures as "无".
float getHeightWithText(const std::string& text, float width, float fontSize);

// A text with its first character in a font of its own (a money amount's currency sign).
struct AttributedText {
    std::string text;
    // (byte offset, byte length, font) runs.
    struct Run {
        size_t offset, length;
        viewkit::UIFont font;
    };
    std::vector<Run> runs;
};
AttributedText getPriceAttribute(const std::string& text, const viewkit::UIFont& firstFont);

// The start-up splash of the scripts: the named bundle image over the last window, whose root view fades
// in after 2 s over 2 s, then the image goes.
void setAppSplash(const std::string& imageName);

} // namespace publisher
} // namespace talvik2d
