#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "device/linux/views/UIButton.h"
#include "publisher/channel/ResultModels.h"

namespace talvik2d {
namespace publisher {

// The floating helper button on the top window: dragged anywhere, docked half hidden at the nearest edge
// when released, a tap opens the user centre. It also owns the online-time timer: every 120 seconds of a
// sign-in the platform is told the player is still playing; when it refuses more, a notice covers the game.
class ZVNHelperBtn : public viewkit::UIButton {
public:
    static std::shared_ptr<ZVNHelperBtn> shared();
    static void show();
    static void hide();
    // Forgets the button and stops its timer (tests, a relaunch).
    static void resetShared();

    ZVNHelperBtn();
    void setUp();
    void startTimer();
    void cancelTimer();
    void doShowHelperVC();
    int checkingDirection() const;
    void startAnimation(int code);
    void endDo();

    void touchesBegan(const Vec2& point) override;
    void touchesMoved(const Vec2& point) override;
    void touchesEnded(const Vec2& point) override;

    // Fields as the drag and dock rules use them.
    double keyWindowWidth = 0, keyWindowHeight = 0;
    bool isMoving = false;
    int status = 0, btnAnimations = 2, screenFlag = 0, touchCount = 0;
    // The running timer's id, 0 when none.
    uint64_t timer = 0;
    std::function<void(const std::string& message, const std::string& code)> FailedBlock;
    LoginResult loginData;
    // In place of the user centre a tap opens (none: the user centre itself).
    std::function<void()> openUserCentre;

private:
    void recordScreenStatus();
    void setStatus(int value);
    void moveWhenTouchToChangesStatus();
    void starMoveToCenter(const Vec2& point);
    void scheduleTick();
    uint64_t _ticks = 0;
};

// The play-time notice that covers the game when the platform refuses more time.
class XWGameOverView : public viewkit::UIView {
public:
    explicit XWGameOverView(const Rect& frame);
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2&) override {}
};

} // namespace publisher
} // namespace talvik2d
