#include "device/linux/views/UIImage.h"

#include "device/Image.h"

namespace talvik2d {
namespace viewkit {

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    if (path.empty()) return nullptr;
    Image* image = new Image();
    const bool ok = image->initWithImageFile(path);
    const Size size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    image->release();
    if (!ok || size.width <= 0 || size.height <= 0) return nullptr;
    auto result = std::make_shared<UIImage>();
    result->_path = path;
    result->_size = size;
    return result;
}

std::shared_ptr<UIImage> UIImage::imageWithColor(float r, float g, float b, float a) {
    auto result = std::make_shared<UIImage>();
    result->_size = Size(1, 1);
    result->color[0] = r;
    result->color[1] = g;
    result->color[2] = b;
    result->color[3] = a;
    return result;
}

} // namespace viewkit
} // namespace talvik2d
