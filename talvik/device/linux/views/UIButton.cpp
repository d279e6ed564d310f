#include "device/linux/views/UIButton.h"

#include "device/linux/views/UIImageView.h"

namespace talvik2d {
namespace viewkit {

UIButton::UIButton(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
    _titleLabel = UILabel::make();
    _titleLabel->setTextAlignment(TextAlignment::CENTER);
    _titleLabel->setFont(UIFont::system(15));
    _titleLabel->setUserInteractionEnabled(false);
    _imageView = UIImageView::make();
    // Made in the constructor: the children are attached on the first layout (no shared owner yet).
}

std::string UIButton::currentTitle() const { return _selected && !_selectedTitle.empty() ? _selectedTitle : _title; }

ImagePtr UIButton::currentImage() const { return _selected && _selectedImage ? _selectedImage : _image; }

void UIButton::sendTap() {
    if (!_enabled) return;
    // The callback may release the last owner of the button.
    const std::shared_ptr<UIView> keep = shared_from_this();
    if (onTap) {
        const std::function<void(UIButton*)> action = onTap;
        action(this);
    }
}

void UIButton::layoutSubviews() {
    if (!_imageView->superview()) addSubview(_imageView);
    if (!_titleLabel->superview()) addSubview(_titleLabel);
    UIColor color = _titleColor;
    if (_selected && _selectedTitleColor.r >= 0) color = _selectedTitleColor;
    if (!_enabled && _disabledTitleColor.r >= 0) color = _disabledTitleColor;
    _titleLabel->setTextColor(color);
    _titleLabel->setText(currentTitle());
    const ImagePtr image = currentImage();
    _imageView->setImage(image);
    _imageView->setHidden(!image);
    const Size bounds = frame().size;
    const Size titleSize = _titleLabel->text().empty() ? Size() : _titleLabel->sizeThatFits(Size());
    const Size imageSize = image ? image->size() : Size();
    // Image and title side by side, centred together.
    const float total = titleSize.width + imageSize.width;
    const float left = (bounds.width - total) / 2;
    _imageView->setFrame(Rect(left + (imageInsets[1] - imageInsets[3]) / 2,
                              (bounds.height - imageSize.height) / 2 + (imageInsets[0] - imageInsets[2]) / 2,
                              imageSize.width, imageSize.height));
    _titleLabel->setFrame(Rect(left + imageSize.width + (titleInsets[1] - titleInsets[3]) / 2,
                               (bounds.height - titleSize.height) / 2 + (titleInsets[0] - titleInsets[2]) / 2,
                               titleSize.width, titleSize.height));
}

void UIButton::touchesBegan(const Vec2&) {
    _tracking = true;
    _highlighted = _enabled;
}

void UIButton::touchesMoved(const Vec2& point) {
    if (_tracking) _highlighted = _enabled && pointInside(convertFromScreen(point));
}

void UIButton::touchesEnded(const Vec2& point) {
    const bool inside = _tracking && pointInside(convertFromScreen(point));
    _tracking = _highlighted = false;
    if (inside) sendTap();
}

bool UIButton::pointInside(const Vec2& point) const {
    const Rect b = bounds();
    return point.x >= b.getMinX() + touchInsets[1] && point.x < b.getMaxX() - touchInsets[3] &&
           point.y >= b.getMinY() + touchInsets[0] && point.y < b.getMaxY() - touchInsets[2];
}

void UIButton::touchesCancelled() { _tracking = _highlighted = false; }

} // namespace viewkit
} // namespace talvik2d
