#pragma once

#include <memory>
#include <string>

#include "runtime/Size.h"

namespace talvik2d {
namespace viewkit {

// An image file (PNG, JPEG, ...) of the bundle or the disk, or a plain colour; its size is read on load.
class UIImage {
public:
    // None when the file is missing or not an image.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    static std::shared_ptr<UIImage> imageWithColor(float r, float g, float b, float a);
    const std::string& path() const { return _path; }
    Size size() const { return _size; }
    bool isColor() const { return _path.empty(); }
    float color[4] = {0, 0, 0, 0};

private:
    std::string _path;
    Size _size;
};

using ImagePtr = std::shared_ptr<UIImage>;

} // namespace viewkit
} // namespace talvik2d
