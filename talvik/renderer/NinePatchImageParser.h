#pragma once

#include <string>

#include "runtime/Rect.h"

namespace talvik2d {

class Image;

// Reads the stretch markers of a ".9.png" image (a run of opaque pixels in the top row and in the left
// column of the frame) into cap insets in points.
class NinePatchImageParser {
public:
    NinePatchImageParser() = default;
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated);
    virtual ~NinePatchImageParser() {}

    // Lets one parser serve many frames of one sheet.
    void setFrameSource(Image* image, const Rect& frameRectInPixels, bool rotated);

    static bool isNinePatchImage(const std::string& name);

    // Zero for a missing image or one whose pixels are not RGBA8888.
    Rect parseCapInset() const;

private:
    struct Run {
        int start = 0;
        int end = 0;
    };
    Run scanTopRow() const;
    Run scanLeftColumn() const;
    // The run along count pixels from (x, y), a step of (dx, dy) pixels at a time; the walk stops at the
    // image's edge so a frame at the border never reads past the pixels.
    Run scan(int x, int y, int dx, int dy, int count) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace talvik2d
