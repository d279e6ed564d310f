#include "renderer/NinePatchImageParser.h"

#include "device/Image.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated)
    : _image(image), _imageFrame(frameRect), _isRotated(rotated) {}

void NinePatchImageParser::setFrameSource(Image* image, const Rect& frameRectInPixels, bool rotated) {
    _image = image;
    _imageFrame = frameRectInPixels;
    _isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& name) {
    static const std::string suffix = ".9.png";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

NinePatchImageParser::Run NinePatchImageParser::scan(int x, int y, int dx, int dy, int count) const {
    Run run;
    const int width = _image->getWidth();
    const int height = _image->getHeight();
    const unsigned char* pixels = _image->getData();
    if (x < 0 || y < 0 || x >= width || y >= height || count <= 0) return run;
    // Only whole pixels inside the image are read.
    const long long available = static_cast<long long>(_image->getDataLen()) / 4;
    auto alphaAt = [&](int px, int py, bool* inside) -> unsigned char {
        const long long index = static_cast<long long>(py) * width + px;
        *inside = px >= 0 && py >= 0 && px < width && py < height && index < available;
        return *inside ? pixels[index * 4 + 3] : 0;
    };
    bool inside = false;
    unsigned char previous = alphaAt(x, y, &inside);
    if (!inside) return run;
    for (int i = 0; i < count; ++i) {
        const unsigned char alpha = alphaAt(x + i * dx, y + i * dy, &inside);
        if (!inside) break;
        if (alpha != previous) {
            if (alpha == 0) {
                run.end = i;
                return run;
            }
            run.start = i;
        }
        previous = alpha;
    }
    run.end = 0; // no transparent pixel closed the run
    return run;
}

NinePatchImageParser::Run NinePatchImageParser::scanTopRow() const {
    const int x0 = saturatedInt(_imageFrame.origin.x);
    const int y0 = saturatedInt(_imageFrame.origin.y);
    const int length = saturatedInt(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
    const int endIndex = saturatedInt(_imageFrame.origin.x + length);
    if (endIndex < x0) return Run();
    return scan(x0, y0, 1, 0, endIndex - x0 + 1);
}

NinePatchImageParser::Run NinePatchImageParser::scanLeftColumn() const {
    const int y0 = saturatedInt(_imageFrame.origin.y);
    const int length = saturatedInt(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
    const int count = saturatedInt(_imageFrame.origin.y + length) - y0 + 1;
    int x = saturatedInt(_imageFrame.origin.x);
    if (_isRotated) x += saturatedInt(_imageFrame.size.height) - 1;
    return scan(x, y0, 0, 1, count);
}

Rect NinePatchImageParser::parseCapInset() const {
    if (!_image || !_image->getData() || _image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888) {
        return Rect::ZERO;
    }
    const Run h = scanTopRow();
    const Run v = scanLeftColumn();
    Rect insets;
    if (_isRotated) {
        insets = Rect(static_cast<float>(v.end), _imageFrame.size.height - static_cast<float>(h.end),
                      static_cast<float>(v.end - v.start), static_cast<float>(h.end - h.start));
    } else {
        insets = Rect(static_cast<float>(h.start), static_cast<float>(v.start), static_cast<float>(h.end - h.start),
                      static_cast<float>(v.end - v.start));
    }
    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    if (scale > 0.0f) {
        insets.origin.x /= scale;
        insets.origin.y /= scale;
        insets.size.width /= scale;
        insets.size.height /= scale;
    }
    return insets;
}

} // namespace talvik2d
