#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

// View animations and delayed work, both on the director's scheduler, so virtual time drives them. Inside
// an animation's changes, the frame, translation, alpha and background colour setters record where they
// started; the views then show values between the old and the new ones until the animation ends, while
// the views' own values are the new ones at once.
class ViewAnimation {
public:
    enum Property { FRAME, TRANSLATION, ALPHA, BACKGROUND, PROPERTY_COUNT };
    enum class Curve { LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT, SPRING };
    using Values = std::array<float, 4>;

    // Runs the changes now and animates them over the duration after the delay; the completion runs once at
    // the end (with true) or when the views' animations are replaced (with false).
    static void animate(float duration, float delay, const std::function<void()>& changes,
                        const std::function<void(bool)>& completion = nullptr, Curve curve = Curve::EASE_IN_OUT);
    // A spring that settles within the duration (damping ratio below 1 overshoots).
    static void spring(float duration, float delay, float damping, float velocity, const std::function<void()>& changes,
                       const std::function<void(bool)>& completion = nullptr);

    // Runs the work once after the delay in virtual seconds; the id cancels it.
    static uint64_t after(float seconds, const std::function<void()>& work);
    static void cancel(uint64_t id);
    // Cancels every animation and delayed work (tests, a relaunch).
    static void resetAll();
    // The number of running animations (tests).
    static size_t runningCount();

    // The value to draw.
    static Rect presentedFrame(const UIView* view, const Rect& model);
    static Vec2 presentedTranslation(const UIView* view, const Vec2& model);
    static float presentedAlpha(const UIView* view, float model);
    static UIColor presentedColor(const UIView* view, const UIColor& model);

    // Called by the setters and the destructor of views.
    static void willChange(UIView* view, Property property, const Values& old);
    static void forget(const UIView* view);
};

} // namespace viewkit
} // namespace talvik2d
