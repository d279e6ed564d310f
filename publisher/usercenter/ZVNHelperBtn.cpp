#include "publisher/usercenter/ZVNHelperBtn.h"

#include <cmath>

#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWSuTabBarVC.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
std::shared_ptr<ZVNHelperBtn>& sharedButton() {
    static auto* button = new std::shared_ptr<ZVNHelperBtn>();
    return *button;
}
} // namespace

std::shared_ptr<ZVNHelperBtn> ZVNHelperBtn::shared() {
    auto& button = sharedButton();
    if (!button) {
        button = std::make_shared<ZVNHelperBtn>();
        button->setUp();
        // On the window in front when it is made (the game's, before any SDK window opens).
        if (const WindowPtr top = ZVNWindowManager::topWindow()) top->addSubview(button);
    }
    return button;
}

void ZVNHelperBtn::show() {
    auto button = shared();
    if (!button->superview()) {
        if (const WindowPtr top = ZVNWindowManager::topWindow()) top->addSubview(button);
    }
    if (auto parent = button->superview()) parent->bringSubviewToFront(button);
    button->setHidden(false);
}

void ZVNHelperBtn::hide() { shared()->setHidden(true); }

void ZVNHelperBtn::resetShared() {
    auto& button = sharedButton();
    if (button) {
        button->cancelTimer();
        button->removeFromSuperview();
    }
    button.reset();
}

ZVNHelperBtn::ZVNHelperBtn() : UIButton(Rect(0, 0, 60, 90)) {}

void ZVNHelperBtn::setUp() {
    const WindowPtr top = ZVNWindowManager::topWindow();
    const Rect bounds = top ? top->bounds() : UIScreen::mainScreen()->bounds();
    keyWindowWidth = bounds.size.width;
    keyWindowHeight = bounds.size.height;
    setFrame(Rect(static_cast<float>(keyWindowWidth) - 30, 30, 60, 90));
    setImage(sdkImageNamed("xw_suIcon_right.png"));
    imageInsets[3] = 30;
    setAlpha(0.5f);
    setHidden(true);
    recordScreenStatus();
}

void ZVNHelperBtn::recordScreenStatus() {
    screenFlag = keyWindowHeight > keyWindowWidth ? 1 : 0;
    moveWhenTouchToChangesStatus();
}

void ZVNHelperBtn::setStatus(int value) {
    status = value;
    moveWhenTouchToChangesStatus();
}

void ZVNHelperBtn::moveWhenTouchToChangesStatus() {
    if (status != 1) return;
    const float W = static_cast<float>(keyWindowWidth), H = static_cast<float>(keyWindowHeight);
    Vec2 c = center();
    if (c.x == 0)
        c = Vec2(60, c.y);
    else if (c.x == W)
        c = Vec2(W - 60, c.y);
    else if (c.y == H)
        c = Vec2(c.x, H - 60);
    else if (c.y == 0)
        c = Vec2(c.x, 60);
    else
        return;
    setCenter(c);
}

void ZVNHelperBtn::touchesBegan(const Vec2&) {}

void ZVNHelperBtn::touchesMoved(const Vec2& screenPoint) {
    const ViewPtr parent = superview();
    const Vec2 p = parent ? parent->convertFromScreen(screenPoint) : screenPoint;
    if (touchCount == 0) {
        touchCount = 1;
        return;
    }
    if (touchCount == 1) {
        const Vec2 c = center();
        const float distance = std::hypot(c.x - p.x, c.y - p.y);
        if (distance < 30) return;
        touchCount = 2;
    }
    if (alpha() == 0.5f) {
        setAlpha(0.51f);
        setImage(sdkImageNamed("xw_suIcon_center.png"));
        for (float& inset : imageInsets) inset = 0;
    }
    isMoving = true;
    btnAnimations = 4;
    starMoveToCenter(p);
}

void ZVNHelperBtn::touchesEnded(const Vec2& screenPoint) {
    // Touch up inside; the button follows the finger, so a drag ends inside too.
    if (pointInside(convertFromScreen(screenPoint)) || isMoving)
        endDo();
    else
        touchCount = 0;
}

void ZVNHelperBtn::endDo() {
    touchCount = 0;
    recordScreenStatus();
    if (!isMoving) {
        doShowHelperVC();
        return;
    }
    isMoving = false;
    btnAnimations = checkingDirection();
    startAnimation(btnAnimations);
}

int ZVNHelperBtn::checkingDirection() const {
    const Vec2 c = center();
    const float x = c.x, y = c.y;
    const float r = static_cast<float>(keyWindowWidth) - x, b = static_cast<float>(keyWindowHeight) - y;
    if (r <= 60) return b < r ? 3 : (y < r ? 1 : 2);
    if (x <= 60) return y < x ? 1 : (x > b ? 3 : 0);
    if (b < 60) return 3;
    if (y < 60) return 1;
    return 4;
}

void ZVNHelperBtn::startAnimation(int code) {
    if (code == 4) {
        setStatus(1);
        return;
    }
    setStatus(0);
    const float W = static_cast<float>(keyWindowWidth), H = static_cast<float>(keyWindowHeight);
    const Vec2 c = center();
    std::weak_ptr<UIView> self = weak_from_this();
    ViewAnimation::animate(0.1f, 0, [this, code, c, W, H] {
        switch (code) {
        case 0:
            if (UIScreen::mainScreen()->bottomSafeAreaInset() > 0 && screenFlag == 0) {
                setCenter(Vec2(60, c.y));
                setStatus(1);
            } else {
                setCenter(Vec2(0, c.y));
                for (float& inset : imageInsets) inset = 0;
                imageInsets[1] = 30;
                setImage(sdkImageNamed("xw_suIcon_left.png"));
                setAlpha(0.5f);
            }
            break;
        case 1:
            if (screenFlag == 1) {
                setCenter(Vec2(c.x, 60));
                btnAnimations = 4;
                setStatus(1);
            } else {
                setCenter(Vec2(c.x, 0));
            }
            break;
        case 2:
            setCenter(Vec2(W, c.y));
            setAlpha(0.5f);
            setImage(sdkImageNamed("xw_suIcon_right.png"));
            for (float& inset : imageInsets) inset = 0;
            imageInsets[3] = 30;
            break;
        default:
            setCenter(Vec2(c.x, H));
            break;
        }
    });
}

void ZVNHelperBtn::starMoveToCenter(const Vec2& point) {
    const Vec2 c = center();
    const float duration = static_cast<float>(std::hypot(static_cast<double>(c.x - point.x), c.y - point.y) / 600);
    ViewAnimation::animate(duration, 0, [this, point] { setCenter(point); });
}

void ZVNHelperBtn::doShowHelperVC() {
    hide();
    if (openUserCentre) {
        openUserCentre();
        return;
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    presentUserCentre([weak] {
        auto button = std::static_pointer_cast<ZVNHelperBtn>(weak.lock());
        if (!button) return;
        if (button->FailedBlock) button->FailedBlock("注销", "-9");
        button->cancelTimer();
    });
}

void ZVNHelperBtn::cancelTimer() {
    if (timer) ViewAnimation::cancel(timer);
    timer = 0;
}

void ZVNHelperBtn::startTimer() {
    log("开启定时器");
    cancelTimer();
    _ticks = 0;
    // The first tick (now) sends nothing; then one upload every 120 seconds.
    ++_ticks;
    scheduleTick();
}

void ZVNHelperBtn::scheduleTick() {
    std::weak_ptr<UIView> self = weak_from_this();
    const uint64_t id = ViewAnimation::after(120, [self] {
        auto button = std::static_pointer_cast<ZVNHelperBtn>(self.lock());
        if (!button) return;
        ++button->_ticks;
        button->scheduleTick();
        const uint64_t next = button->timer;
        XWLoginAPI::doUploadUserOlineTimeBlock([next](const Value&) {
            // The timer that issued the tick stops; its id stays until the next sign-out clears it.
            ViewAnimation::cancel(next);
            const WindowPtr top = ZVNWindowManager::topWindow();
            if (top) top->addSubview(std::make_shared<XWGameOverView>(UIScreen::mainScreen()->bounds()));
        });
    });
    timer = id;
}

XWGameOverView::XWGameOverView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::black(0.2f));
    auto box = UIView::make(Rect((frame.size.width - 300) / 2, (frame.size.height - 300) / 2, 300, 300));
    box->setBackgroundColor(UIColor::white());
    box->setCornerRadius(8);
    box->setClipsToBounds(true);
    auto title = UILabel::make();
    title->setText("防沉迷提示");
    title->setFont(UIFont::system(18));
    title->setTextColor(UIColor::black());
    title->sizeToFit();
    title->setFrame(
        Rect(150 - title->frame().size.width / 2, 15, title->frame().size.width, title->frame().size.height));
    box->addSubview(title);
    auto message = UILabel::make(Rect(25, 100, 250, 100));
    message->setNumberOfLines(0);
    message->setTextAlignment(TextAlignment::CENTER);
    message->setFont(UIFont::system(16));
    message->setTextColor(UIColor::rgb(255, 0, 0));
    message->setText("根据国家规定，未成年玩家每日在线时间受限。您今天的游戏时间已经到达上限。");
    box->addSubview(message);
    addSubview(box);
}

} // namespace publisher
} // namespace talvik2d
