#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UILabel.h"

namespace talvik2d {
namespace viewkit {

// A control showing the current choice with an arrow; a tap opens the list of options right under it (in
// the window, above the rest), a tap on an option chooses it and closes the list, a second tap on the
// control closes it. The options come from the data source functions each time the list opens.
class DropDownMenu : public UIView {
public:
    static std::shared_ptr<DropDownMenu> make(const Rect& frame) { return std::make_shared<DropDownMenu>(frame); }
    explicit DropDownMenu(const Rect& frame);
    ~DropDownMenu() override;

    void setTitle(const std::string& title);
    std::string title() const { return _titleLabel->text(); }
    void setTitleFont(const UIFont& font) { _titleLabel->setFont(font); }
    void setTitleColor(const UIColor& color) { _titleLabel->setTextColor(color); }
    void setTitleLeftInset(float inset);
    void setArrowImage(const ImagePtr& image, const Size& size);
    void setOptionFont(const UIFont& font) { _optionFont = font; }
    void setOptionColors(const UIColor& text, const UIColor& background, const UIColor& separator);

    // Data source and delegate.
    std::function<long()> numberOfOptions;
    std::function<std::string(long index)> titleForOption;
    std::function<float(long index)> heightForOption;
    std::function<void(long index)> didSelectOption;

    void open();
    void close();
    void toggle();
    bool isOpen() const { return static_cast<bool>(_list); }
    // The open list's option buttons, top to bottom (none while closed).
    std::vector<std::shared_ptr<UIButton>> optionButtons() const { return _options; }
    // The arrow is turned (upside down) while the list is open.
    bool arrowTurned() const { return isOpen(); }
    std::shared_ptr<UILabel> titleLabel() const { return _titleLabel; }
    std::shared_ptr<UIImageView> arrowView() const { return _arrow; }

    void layoutSubviews() override;
    void touchesEnded(const Vec2& point) override;
    void touchesBegan(const Vec2&) override {}

private:
    void choose(long index);

    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UIImageView> _arrow;
    Size _arrowSize = Size(15, 15);
    float _inset = 15;
    UIFont _optionFont = UIFont::system(12);
    UIColor _optionText = UIColor::rgb(51, 51, 51), _optionBackground = UIColor::white(),
            _separator = UIColor::rgb(240, 240, 240);
    std::shared_ptr<UIView> _list;
    std::vector<std::shared_ptr<UIButton>> _options;
};

} // namespace viewkit
} // namespace talvik2d
