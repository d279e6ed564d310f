#include "device/linux/views/UIImageView.h"

#include "device/linux/views/ViewPainter.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {
namespace viewkit {

UIImageView::UIImageView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
    setUserInteractionEnabled(false);
}

UIImageView::~UIImageView() {
    if (_sprite) _sprite->release();
    if (_colorNode) _colorNode->release();
}

Size UIImageView::sizeThatFits(const Size&) const { return _image ? _image->size() : frame().size; }

void UIImageView::drawContent(ViewPainter& painter, const Rect& rect, float alpha) {
    UIView::drawContent(painter, rect, alpha);
    if (!_image) return;
    if (_image->isColor()) {
        if (!_colorNode) {
            _colorNode = DrawNode::create();
            if (!_colorNode) return;
            _colorNode->retain();
        }
        const UIColor c{_image->color[0], _image->color[1], _image->color[2], _image->color[3]};
        painter.fillRect(_colorNode, rect, c, cornerRadius(), 0, UIColor(), alpha);
        return;
    }
    if (!_sprite || _spritePath != _image->path()) {
        if (_sprite) _sprite->release();
        _sprite = Sprite::create(_image->path());
        _spritePath = _image->path();
        if (!_sprite) return;
        _sprite->retain();
    }
    painter.drawSprite(_sprite, rect, alpha);
}

} // namespace viewkit
} // namespace talvik2d
