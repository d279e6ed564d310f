#pragma once

#include <functional>

#include "device/linux/views/UIImage.h"
#include "device/linux/views/UILabel.h"

namespace talvik2d {
namespace viewkit {

class UIImageView;

// A control with a title and an image per state (normal, selected), tapped when a touch that began on it
// ends on it. A disabled button takes touches (they reach no one behind it) but does nothing.
class UIButton : public UIView {
public:
    static std::shared_ptr<UIButton> make(const Rect& frame = Rect()) { return std::make_shared<UIButton>(frame); }
    explicit UIButton(const Rect& frame = Rect());

    void setTitle(const std::string& title) { _title = title; }
    void setSelectedTitle(const std::string& title) { _selectedTitle = title; }
    std::string currentTitle() const;
    void setTitleColor(const UIColor& color) { _titleColor = color; }
    void setSelectedTitleColor(const UIColor& color) { _selectedTitleColor = color; }
    void setDisabledTitleColor(const UIColor& color) { _disabledTitleColor = color; }
    void setTitleFont(const UIFont& font) { _titleLabel->setFont(font); }
    void setImage(const ImagePtr& image) { _image = image; }
    void setSelectedImage(const ImagePtr& image) { _selectedImage = image; }
    ImagePtr currentImage() const;
    std::shared_ptr<UILabel> titleLabel() const { return _titleLabel; }
    std::shared_ptr<UIImageView> imageView() const { return _imageView; }
    // Offsets of the title and the image from their centred places (top, left, bottom, right as the
    // platform's insets: a place moves by (left - right) / 2 and (top - bottom) / 2).
    float titleInsets[4] = {0, 0, 0, 0};
    float imageInsets[4] = {0, 0, 0, 0};
    // The touch area's edges moved inwards by (top, left, bottom, right); negative values enlarge it.
    float touchInsets[4] = {0, 0, 0, 0};
    bool pointInside(const Vec2& point) const override;

    bool isSelected() const { return _selected; }
    void setSelected(bool selected) { _selected = selected; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isHighlighted() const { return _highlighted; }

    // Runs on a tap with the button.
    std::function<void(UIButton*)> onTap;
    // What a tap does (the action), callable from tests and screens alike.
    void sendTap();

    void layoutSubviews() override;
    void touchesBegan(const Vec2& point) override;
    void touchesMoved(const Vec2& point) override;
    void touchesEnded(const Vec2& point) override;
    void touchesCancelled() override;

private:
    std::string _title, _selectedTitle;
    UIColor _titleColor = UIColor::white();
    UIColor _selectedTitleColor{-1, 0, 0, 0};
    UIColor _disabledTitleColor{-1, 0, 0, 0};
    ImagePtr _image, _selectedImage;
    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UIImageView> _imageView;
    bool _selected = false, _enabled = true, _highlighted = false, _tracking = false;
};

} // namespace viewkit
} // namespace talvik2d
