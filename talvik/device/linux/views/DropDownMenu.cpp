#include "device/linux/views/DropDownMenu.h"

#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace viewkit {

DropDownMenu::DropDownMenu(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
    _titleLabel = UILabel::make();
    _titleLabel->setFont(UIFont::boldSystem(12));
    _titleLabel->setTextColor(UIColor::rgb(51, 51, 51));
    _titleLabel->setTextAlignment(TextAlignment::LEFT);
    _arrow = UIImageView::make();
    addSubview(_titleLabel);
    addSubview(_arrow);
}

DropDownMenu::~DropDownMenu() {
    if (_list) _list->removeFromSuperview();
}

void DropDownMenu::setTitle(const std::string& title) { _titleLabel->setText(title); }

void DropDownMenu::setTitleLeftInset(float inset) { _inset = inset; }

void DropDownMenu::setArrowImage(const ImagePtr& image, const Size& size) {
    _arrow->setImage(image);
    _arrowSize = size;
}

void DropDownMenu::setOptionColors(const UIColor& text, const UIColor& background, const UIColor& separator) {
    _optionText = text;
    _optionBackground = background;
    _separator = separator;
}

void DropDownMenu::layoutSubviews() {
    const Size s = bounds().size;
    _arrow->setFrame(
        Rect(s.width - _arrowSize.width - 5, (s.height - _arrowSize.height) / 2, _arrowSize.width, _arrowSize.height));
    _titleLabel->setFrame(Rect(_inset, 0, s.width - _inset - _arrowSize.width - 5, s.height));
}

void DropDownMenu::touchesEnded(const Vec2& point) {
    const Vec2 local = convertFromScreen(point);
    if (pointInside(local)) toggle();
}

void DropDownMenu::toggle() {
    if (isOpen())
        close();
    else
        open();
}

void DropDownMenu::open() {
    if (isOpen() || hidden()) return;
    UIWindow* host = window();
    if (!host) return;
    const long count = numberOfOptions ? numberOfOptions() : 0;
    if (count <= 0) return;
    const Rect onScreen = frameOnScreen();
    const Vec2 topLeft = host->convertFromScreen(Vec2(onScreen.origin.x, onScreen.origin.y + onScreen.size.height));
    float y = 0;
    _list = UIView::make();
    _list->setBackgroundColor(_separator);
    _list->setClipsToBounds(true);
    std::weak_ptr<UIView> weak = shared_from_this();
    for (long i = 0; i < count; ++i) {
        const float h = heightForOption ? heightForOption(i) : 30;
        auto option = UIButton::make(Rect(0, y, onScreen.size.width, h - (i + 1 < count ? 1 : 0)));
        option->setBackgroundColor(_optionBackground);
        option->setTitle(titleForOption ? titleForOption(i) : std::string());
        option->setTitleColor(_optionText);
        option->setTitleFont(_optionFont);
        option->titleLabel()->setTextAlignment(TextAlignment::CENTER);
        option->onTap = [weak, i](UIButton*) {
            if (auto menu = std::static_pointer_cast<DropDownMenu>(weak.lock())) menu->choose(i);
        };
        _list->addSubview(option);
        _options.push_back(option);
        y += h;
    }
    _list->setFrame(Rect(topLeft.x, topLeft.y, onScreen.size.width, y));
    host->addSubview(_list);
}

void DropDownMenu::close() {
    if (!_list) return;
    _list->removeFromSuperview();
    _list.reset();
    _options.clear();
}

void DropDownMenu::choose(long index) {
    close();
    if (didSelectOption) {
        const auto chosen = didSelectOption;
        chosen(index);
    }
}

} // namespace viewkit
} // namespace talvik2d
