#pragma once

#include "device/linux/views/UIImage.h"
#include "device/linux/views/UIView.h"

namespace talvik2d {
class Sprite;
namespace viewkit {

// Shows an image stretched over its frame (a colour image fills it).
class UIImageView : public UIView {
public:
    static std::shared_ptr<UIImageView> make(const Rect& frame = Rect()) {
        return std::make_shared<UIImageView>(frame);
    }
    explicit UIImageView(const Rect& frame = Rect());
    ~UIImageView() override;
    ImagePtr image() const { return _image; }
    void setImage(const ImagePtr& image) { _image = image; }
    // The address whose picture the view waits for or shows ("" for none), so a late picture of an
    // address the view no longer wants is not shown.
    std::string imageURL;
    Size sizeThatFits(const Size& limit) const override;
    void drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) override;

private:
    ImagePtr _image;
    Sprite* _sprite = nullptr;
    std::string _spritePath;
    DrawNode* _colorNode = nullptr;
};

} // namespace viewkit
} // namespace talvik2d
