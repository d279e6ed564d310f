#include "publisher/channel/screens/XWShowLabel.h"

#include <cfloat>
#include <cmath>

#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UIViewController.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void XWShowLabel::setFrame(const Rect& frame) {
    UILabel::setFrame(frame);
    _x = frame.origin.x;
    _y = frame.origin.y;
    _width = frame.size.width;
    setNumberOfLines(0);
}

void XWShowLabel::setText(const std::string& text) {
    UILabel::setText(text);
    boundingHeight = measureText(text, font(), w).height;
    const float line = font().lineHeight();
    UILabel::setFrame(Rect(_x, _y, _width, line));
    const float fitted = sizeThatFits(Size(w, FLT_MAX)).height;
    maxHeight = static_cast<int>(std::ceil(fitted));
    rows = line > 0 ? static_cast<int>(fitted / line) : 0;
}

float getHeightWithText(const std::string& text, float width, float fontSize) {
    const UIFont font = UIFont::system(fontSize > 0 ? fontSize : 13);
    return std::ceil(measureText(text.empty() ? "无" : text, font, width > 0 ? width : 0).height);
}

AttributedText getPriceAttribute(const std::string& text, const UIFont& firstFont) {
    AttributedText result;
    result.text = text;
    if (text.empty()) return result;
    size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    result.runs.push_back({0, length, firstFont});
    return result;
}

void setAppSplash(const std::string& imageName) {
    if (imageName.empty()) return;
    const auto& windows = UIApplication::sharedApplication()->windows();
    if (windows.empty()) return;
    const WindowPtr window = windows.back();
    const ControllerPtr root = window->rootViewController();
    const ViewPtr rootView = root ? root->view() : nullptr;
    if (rootView) rootView->setAlpha(0);
    auto splash = UIImageView::make(UIScreen::mainScreen()->bounds());
    splash->setImage(sdkImageNamed(imageName));
    window->addSubview(splash);
    std::weak_ptr<UIView> weakRoot = rootView, weakSplash = splash;
    ViewAnimation::after(2, [weakRoot, weakSplash] {
        ViewAnimation::animate(
            2, 0,
            [weakRoot] {
                if (auto v = weakRoot.lock()) v->setAlpha(1);
            },
            [weakSplash](bool) {
                if (auto s = weakSplash.lock()) s->removeFromSuperview();
            });
    });
}

} // namespace publisher
} // namespace talvik2d
