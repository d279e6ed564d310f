#include "scene/graph/UIHelper.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "device/Image.h"
#include "renderer/Texture2D.h"
#include "runtime/Base64.h"
#include "runtime/Log.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {
namespace ui {
namespace helper {

Sprite* spriteFromBase64Png(const char* base64Text) {
    if (!base64Text) return nullptr;
    unsigned char* bytes = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64Text),
                                    static_cast<unsigned int>(std::strlen(base64Text)), &bytes);
    auto* image = new (std::nothrow) Image();
    const bool decoded = image && length > 0 && image->initWithImageData(bytes, length);
    std::free(bytes);
    Texture2D* texture = decoded ? new (std::nothrow) Texture2D() : nullptr;
    const bool uploaded = texture && texture->initWithImage(image);
    safeRelease(image);
    if (!uploaded) {
        log("ui::helper::spriteFromBase64Png: the text is not an image that can become a texture");
        safeRelease(texture);
        return nullptr;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release(); // the sprite keeps it
    return sprite;
}

} // namespace helper
} // namespace ui
} // namespace talvik2d
