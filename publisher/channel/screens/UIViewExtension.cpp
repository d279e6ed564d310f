#include "publisher/channel/screens/UIViewExtension.h"

#include <cctype>
#include <filesystem>
#include <map>

#include "device/linux/AppBundle.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/screens/WebImage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace frame {
namespace {
void change(UIView& v, const std::function<void(Rect&)>& edit) {
    Rect f = v.frame();
    edit(f);
    v.setFrame(f);
}
} // namespace
void setX(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.x = value; });
}
void setY(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.y = value; });
}
void setWidth(UIView& v, float value) {
    change(v, [value](Rect& f) { f.size.width = value; });
}
void setHeight(UIView& v, float value) {
    change(v, [value](Rect& f) { f.size.height = value; });
}
void setSize(UIView& v, const Size& value) {
    change(v, [value](Rect& f) { f.size = value; });
}
void setOrigin(UIView& v, const Vec2& value) {
    change(v, [value](Rect& f) { f.origin = value; });
}
void setCenterX(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.x = value - f.size.width / 2; });
}
void setCenterY(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.y = value - f.size.height / 2; });
}
void setRight(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.x = value - f.size.width; });
}
void setBottom(UIView& v, float value) {
    change(v, [value](Rect& f) { f.origin.y = value - f.size.height; });
}
} // namespace frame

void setShadowWithCornerRadius(UIView& v, float cornerRadius, float shadowRadius, const Size& offset) {
    v.shadow.color = UIColor{0.9f, 0.9f, 0.9f, 1};
    v.setClipsToBounds(false);
    v.setCornerRadius(cornerRadius);
    v.shadow.radius = shadowRadius;
    v.shadow.offset = Vec2(offset.width, offset.height);
    v.shadow.opacity = 0.9f;
}

void setShadowWithRadius(UIView& v, float cornerRadius) { setShadowWithCornerRadius(v, cornerRadius, 3, Size(0, 0)); }

void setCornerRadius(UIView& v, float radius, unsigned corners) {
    v.setCornerRadius(radius);
    v.setRoundedCorners(corners);
    v.setClipsToBounds(true);
}

std::shared_ptr<UIButton> outlinedButton(const Rect& frame, const char* title, float fontSize, float radius) {
    auto button = UIButton::make(frame);
    button->setTitle(title);
    button->setTitleFont(UIFont::system(fontSize));
    button->setTitleColor(colorWithHexString("#6036E7"));
    button->setBorderColor(colorWithHexString("#6036E7"));
    button->setBorderWidth(1);
    button->setCornerRadius(radius);
    return button;
}

namespace {
std::map<std::string, ViewFactory>& xibFactories() {
    static auto* factories = new std::map<std::string, ViewFactory>();
    return *factories;
}
} // namespace

void registerViewFromXib(const std::string& className, const ViewFactory& factory) {
    xibFactories()[className] = factory;
}

ViewPtr ViewFromXib(const std::string& className) {
    const auto found = xibFactories().find(className);
    return found == xibFactories().end() || !found->second ? nullptr : found->second();
}

ImagePtr imageWithColor(const UIColor& color) { return UIImage::imageWithColor(color.r, color.g, color.b, color.a); }

ImagePtr sdkImageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    const std::string root = AppBundle::getInstance()->getRoot();
    for (const std::string& candidate : {name, name + ".png"}) {
        const std::string relative = URLEncode::getImagePath(candidate);
        if (!AppBundle::getInstance()->exists(relative)) continue;
        if (ImagePtr image = UIImage::imageWithContentsOfFile(root + relative)) return image;
    }
    // The game's own pictures come first; the SDK's drawn ones stand in for those it does not ship.
    for (const std::string& candidate : {name, name + ".png"}) {
        const std::string path = std::string(TALVIK_PUBLISHER_IMAGES) + candidate;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        if (ImagePtr image = UIImage::imageWithContentsOfFile(path)) return image;
    }
    return nullptr;
}

void setGameIconWithUrlStr(UIImageView& view, const std::string& url, const std::string& placeIcon) {
    if (URLEncode::isURL(url)) {
        WebImage::load(view, url, placeIcon.empty() ? nullptr : sdkImageNamed(placeIcon));
        return;
    }
    view.imageURL.clear();
    if (!placeIcon.empty()) view.setImage(sdkImageNamed(placeIcon));
}

namespace {
// Reads hexadecimal digits until the first other character; none read gives 0.
unsigned hexPair(const std::string& pair) {
    unsigned value = 0;
    for (char c : pair) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        value =
            value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
    }
    return value;
}
} // namespace

UIColor colorWithHexString(const std::string& text) {
    std::string s = URLEncode::trimmedWhitespaceAndNewlineString(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() < 6) return UIColor::clear();
    if (s.rfind("0X", 0) == 0) s = s.substr(2);
    if (s.rfind("#", 0) == 0) s = s.substr(1);
    if (s.size() != 6) return UIColor::clear();
    return UIColor{static_cast<float>(hexPair(s.substr(0, 2))) / 255.0f,
                   static_cast<float>(hexPair(s.substr(2, 2))) / 255.0f,
                   static_cast<float>(hexPair(s.substr(4, 2))) / 255.0f, 1};
}

namespace {
void setInsets(float* target, float top, float left, float bottom, float right) {
    target[0] = top;
    target[1] = left;
    target[2] = bottom;
    target[3] = right;
}
} // namespace

void layoutImageOverTitle(UIButton& button) {
    button.layoutSubviews();
    const Size image = button.imageView()->frame().size;
    const Size title = button.titleLabel()->sizeThatFits(Size());
    setInsets(button.titleInsets, 0, -image.width, -5 - image.height, 0);
    setInsets(button.imageInsets, -5 - title.height, 0, 0, -title.width);
}

void layoutButtonWithEdgeInsetsStyle(UIButton& button, int style, float space) {
    button.layoutSubviews();
    const float iw = button.imageView()->frame().size.width, ih = button.imageView()->frame().size.height;
    const Size label = button.titleLabel()->sizeThatFits(Size());
    const float lw = label.width, lh = label.height, h = space / 2;
    switch (style) {
    case 0:
        setInsets(button.titleInsets, 0, -iw, -ih - h, 0);
        setInsets(button.imageInsets, -lh - h, 0, 0, -lw);
        break;
    case 1:
        setInsets(button.titleInsets, 0, h, 0, -h);
        setInsets(button.imageInsets, 0, -h, 0, h);
        break;
    case 2:
        setInsets(button.titleInsets, -ih - h, -iw, 0, 0);
        setInsets(button.imageInsets, 0, 0, -lh - h, -lw);
        break;
    case 3:
        setInsets(button.titleInsets, 0, -iw - h, 0, iw + h);
        setInsets(button.imageInsets, 0, lw + h, 0, -lw - h);
        break;
    default:
        setInsets(button.titleInsets, 0, 0, 0, 0);
        setInsets(button.imageInsets, 0, 0, 0, 0);
    }
}

} // namespace publisher
} // namespace talvik2d
