#pragma once

#include <functional>
#include <string>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"

namespace talvik2d {
namespace publisher {

// Frame accessors by edge and size: each setter changes one part of the frame and keeps the rest.
namespace frame {
inline float x(const viewkit::UIView& v) { return v.frame().origin.x; }
inline float y(const viewkit::UIView& v) { return v.frame().origin.y; }
inline float width(const viewkit::UIView& v) { return v.frame().size.width; }
inline float height(const viewkit::UIView& v) { return v.frame().size.height; }
inline float right(const viewkit::UIView& v) { return x(v) + width(v); }
inline float bottom(const viewkit::UIView& v) { return y(v) + height(v); }
inline float centerX(const viewkit::UIView& v) { return v.center().x; }
inline float centerY(const viewkit::UIView& v) { return v.center().y; }
void setX(viewkit::UIView& v, float value);
void setY(viewkit::UIView& v, float value);
void setWidth(viewkit::UIView& v, float value);
void setHeight(viewkit::UIView& v, float value);
void setSize(viewkit::UIView& v, const Size& value);
void setOrigin(viewkit::UIView& v, const Vec2& value);
void setCenterX(viewkit::UIView& v, float value);
void setCenterY(viewkit::UIView& v, float value);
void setRight(viewkit::UIView& v, float value);
void setBottom(viewkit::UIView& v, float value);
} // namespace frame

// Decoration.
void setShadowWithCornerRadius(viewkit::UIView& v, float cornerRadius, float shadowRadius, const Size& offset);
void setShadowWithRadius(viewkit::UIView& v, float cornerRadius);
// Corner bits as the view layer's (1 top left, 2 top right, 4 bottom left, 8 bottom right).
void setCornerRadius(viewkit::UIView& v, float radius, unsigned corners);
// A small action: purple title in a purple outline, no fill.
std::shared_ptr<viewkit::UIButton> outlinedButton(const Rect& frame, const char* title, float fontSize, float radius);

// The SDK bundle's interface files are factories registered under their class names.
using ViewFactory = std::function<viewkit::ViewPtr()>;
void registerViewFromXib(const std::string& className, const ViewFactory& factory);
// None when no interface of that name exists.
viewkit::ViewPtr ViewFromXib(const std::string& className);
template <class T> std::shared_ptr<T> ViewFromXibAs(const std::string& className) {
    return std::dynamic_pointer_cast<T>(ViewFromXib(className));
}

// Images.
viewkit::ImagePtr imageWithColor(const viewkit::UIColor& color);
// The named image of the SDK bundle (".png" is tried after the bare name); none when it is missing.
viewkit::ImagePtr sdkImageNamed(const std::string& name);
// A URL shows the placeholder while its picture loads (WebImage); otherwise the placeholder when it is
// named; otherwise the view is unchanged.
void setGameIconWithUrlStr(viewkit::UIImageView& view, const std::string& url, const std::string& placeIcon);

// "#RRGGBB", "0XRRGGBB" or "RRGGBB" in any case, blanks around; anything else is the clear colour.
viewkit::UIColor colorWithHexString(const std::string& text);

// The image above the title (the image-over-title button of the interface files).
void layoutImageOverTitle(viewkit::UIButton& button);
// Image above (0), left of (1), below (2) or right of (3) the title, space between; other styles reset.
void layoutButtonWithEdgeInsetsStyle(viewkit::UIButton& button, int style, float space);

} // namespace publisher
} // namespace talvik2d
