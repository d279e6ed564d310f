#include "widgets/TextureLoading.h"

#include "scene/graph/Sprite.h"
#include "widgets/Scale9Sprite.h"

namespace talvik2d {
namespace ui {

void loadRendererTexture(const Widget* owner, Scale9Sprite* renderer, const std::string& name,
                         Widget::TextureResType texType) {
    WidgetLoadReport report(owner);
    switch (texType) {
    case Widget::TextureResType::LOCAL:
        renderer->initWithFile(name);
        break;
    case Widget::TextureResType::PLIST:
        renderer->initWithSpriteFrameName(name);
        break;
    }
}

void loadSpriteTexture(const Widget* owner, Sprite* sprite, const std::string& name, Widget::TextureResType texType) {
    WidgetLoadReport report(owner);
    switch (texType) {
    case Widget::TextureResType::LOCAL:
        sprite->setTexture(name);
        break;
    case Widget::TextureResType::PLIST:
        sprite->setSpriteFrame(name);
        break;
    }
}

} // namespace ui
} // namespace talvik2d
