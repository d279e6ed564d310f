#pragma once

#include <cstdint>

#include "runtime/Vec2.h"

namespace talvik2d {
class Director;
namespace viewkit {

// Puts the windows on the game: drawn after the scene every frame, given touches before the game (a touch
// that begins where no window's view takes it goes on to the game), and the GL view's text input fed to
// the key window's first responder.
class ViewOverlay {
public:
    // Installs on the director and its GL view; again after the view changes.
    static void install(Director* director);
    static void uninstall(Director* director);
    // A touch in design points, y down (the interceptor's entry points, callable from tests).
    static bool touchBegan(intptr_t id, const Vec2& point);
    static void touchMoved(intptr_t id, const Vec2& point);
    static void touchEnded(intptr_t id, const Vec2& point, bool cancelled);
    // A tap: a touch that begins and ends at the point; true when a window took it.
    static bool tap(const Vec2& point);
    // A drag from one point to another in steps; true when a window took it.
    static bool drag(const Vec2& from, const Vec2& to, int steps = 8);
    // Attaches or detaches the text input after a first responder changed.
    static void textInputChanged();
    // Text typed into the GL view (also the text input's path).
    static void typeText(const char* utf8);
    static void deleteBackward();
};

} // namespace viewkit
} // namespace talvik2d
