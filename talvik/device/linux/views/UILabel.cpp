#include "device/linux/views/UILabel.h"

#include "device/linux/views/ViewPainter.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace viewkit {

UILabel::UILabel(const Rect& frame) : UIView(frame) { setBackgroundColor(UIColor::clear()); }

UILabel::~UILabel() {
    if (_node) _node->release();
}

Size UILabel::sizeThatFits(const Size& limit) const {
    const float maxWidth = _lines == 1 ? 0 : (limit.width > 0 ? limit.width : frame().size.width);
    return measureText(_text, _font, maxWidth);
}

void UILabel::drawContent(ViewPainter& painter, const Rect& rect, float alpha) {
    UIView::drawContent(painter, rect, alpha);
    if (_text.empty() || _textColor.a <= 0) return;
    const float wrap = _lines == 1 ? 0 : rect.size.width;
    const std::string key = _text + '\x1f' + _font.faceName() + std::to_string(_font.size) + '\x1f' +
                            std::to_string(wrap) + std::to_string(static_cast<int>(_alignment)) +
                            std::to_string(rect.size.width);
    if (!_node || key != _nodeKey) {
        if (_node) _node->release();
        const TextHAlignment h = _alignment == TextAlignment::CENTER  ? TextHAlignment::CENTER
                                 : _alignment == TextAlignment::RIGHT ? TextHAlignment::RIGHT
                                                                      : TextHAlignment::LEFT;
        _node = Label::createWithSystemFont(_text, _font.faceName(), _font.size, Size(wrap, 0), h, TextVAlignment::TOP);
        if (_node) _node->retain();
        _nodeKey = key;
        if (!_node) return;
        _node->setAnchorPoint(Vec2(0, 1));
    }
    painter.drawLabel(_node, rect, _textColor, alpha, static_cast<int>(_alignment));
}

} // namespace viewkit
} // namespace talvik2d
