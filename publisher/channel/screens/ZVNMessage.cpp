#include "publisher/channel/screens/ZVNMessage.h"

#include <sys/utsname.h>

#include "device/linux/views/UILabel.h"
#include "device/linux/views/ViewAnimation.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

float ZVNMessage::getWidthWithText(const std::string& text, float /*height*/, float fontSize) {
    const UIFont font = UIFont::system(fontSize > 0 ? fontSize : 13);
    return measureText(text.empty() ? "无" : text, font).width;
}

void ZVNMessage::showMessage(const std::optional<std::string>& text, const ViewPtr& superView) {
    if (!text || !superView) return;
    const UIFont font = UIFont::boldSystem(16);
    auto box = UIView::make();
    box->setBackgroundColor(UIColor::black(1));
    box->setAlpha(1);
    box->setCornerRadius(5);
    box->setClipsToBounds(true);
    superView->addSubview(box);

    const Size parent = superView->bounds().size;
    const float measured = getWidthWithText(*text, font.lineHeight(), 16);
    auto label = UILabel::make();
    float labelWidth = measured;
    if (measured > parent.width - 40) {
        labelWidth = parent.width - 40;
        label->setNumberOfLines(0);
    }
    label->setFrame(Rect(10, 10, labelWidth, 0));
    label->setText(*text);
    label->setTextColor(UIColor::white());
    label->setTextAlignment(TextAlignment::CENTER);
    label->setBackgroundColor(UIColor::clear());
    label->setFont(font);
    // Fitted to the text: one line at its natural width, or wrapped inside the width.
    Size fitted = label->numberOfLines() == 1 ? measureText(*text, font) : measureText(*text, font, labelWidth);
    if (text->empty()) fitted = Size(0, 0);
    label->setFrame(Rect(10, 10, fitted.width, fitted.height));
    box->addSubview(label);

    const float lw = label->frame().size.width, lh = label->frame().size.height;
    box->setFrame(Rect((parent.width - lw - 20) * 0.5f, (parent.height - lh - 20) / 3 * 2, lw + 20, lh + 20));
    std::weak_ptr<UIView> weakBox = box;
    ViewAnimation::animate(
        2, 0.3f, [box] { box->setAlpha(0); },
        [weakBox](bool) {
            if (auto b = weakBox.lock()) b->removeFromSuperview();
        },
        ViewAnimation::Curve::EASE_IN_OUT);
}

void ZVNMessage::showMessage(const std::optional<std::string>& text) {
    showMessage(text, ZVNWindowManager::topWindow());
}

WindowPtr ZVNWindowManager::topWindow() {
    UIApplication* app = UIApplication::sharedApplication();
    const WindowPtr key = app->keyWindow();
    const Rect screen = UIScreen::mainScreen()->bounds();
    const auto covers = [&screen](const WindowPtr& w) {
        return w && !w->hidden() && w->isVisible() && w->opaque() && w->bounds().equals(screen);
    };
    if (covers(key)) {
        log("keyWindow = %p", static_cast<void*>(key.get()));
        return key;
    }
    const auto& windows = app->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (covers(*it)) return *it;
    }
    return key;
}

std::string DeveicePlatform::platformForMachine(const std::string& m) {
    const auto starts = [&m](const char* prefix) { return m.rfind(prefix, 0) == 0; };
    if (starts("iPhone3")) return "iPhone 4";
    if (m == "iPhone4,1") return "iPhone 4S";
    if (m == "iPhone5,1" || m == "iPhone5,2") return "iPhone 5";
    if (m == "iPhone5,3" || m == "iPhone5,4") return "iPhone 5C";
    if (starts("iPhone6")) return "iPhone 5S";
    if (m == "iPhone7,1") return "iPhone 6 Plus";
    if (m == "iPhone7,2") return "iPhone 6";
    if (m == "i386" || m == "x86_64") return "Simulator";
    return m;
}

std::string DeveicePlatform::platform() {
    struct utsname name {};
    if (uname(&name) != 0) return std::string();
    return platformForMachine(name.machine);
}

} // namespace publisher
} // namespace talvik2d
