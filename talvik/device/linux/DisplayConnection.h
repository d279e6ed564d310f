#pragma once

#include <string>

namespace talvik2d {

// What becomes of the process's X connections when the display goes. Xlib's own handlers end the process
// with exit() on whichever thread noticed, often the present thread, beneath the game's thread in the
// middle of a frame. The handlers here only mark the display as lost: every call on a lost connection then
// returns at once, the present thread stops showing frames, and the game's thread ends the run (a window
// whose display is lost wants to close).
class DisplayConnection {
public:
    // Takes over Xlib's handlers (once per process) and keeps a lost display from exiting the process.
    // display is Xlib's Display.
    static void watch(void* display);
    // Runs open, which connects to a display and talks to it before it hands the display over (XOpenDisplay,
    // the window library's start), with the handlers in place. A display that goes meanwhile has no handler
    // of its own yet, and Xlib would exit the process: open is left at once instead, the display lost (and
    // left as it is). False when open failed or the display went.
    static bool connect(bool (*open)(void* context), void* context);
    // XOpenDisplay through connect, the display watched; null when there is none or it went meanwhile.
    static void* open(const char* name);
    // Before the display is closed: a display opened later at the same address is not watched yet.
    static void forget(void* display);
    // Runs make (a window's GL context being made and made current) on the watched display. The display's GL
    // may crash on a connection that closed meanwhile, reading replies it never got (Mesa's EGL for X does):
    // a fault while the connection is closed leaves make at once, the display lost. Any other fault is the
    // process's as before. False when make failed or the display went.
    static bool survive(void* display, bool (*make)(void* context), void* context);
    // Protocol errors on this window (it was destroyed beneath the process) lose the display too.
    static void watchWindow(unsigned long window);
    static void forgetWindow(unsigned long window);
    // Puts the protocol error handler back where a library reset it to Xlib's default.
    static void keepHandlers();

    static bool lost();
    // Asks the server for a round trip: a display that went without a call noticing (a window that could not
    // be made because the server had ended) is lost from then on. False when it is lost.
    static bool stillThere(void* display);
    // Why, for the message that ends the run; empty while the display is there.
    static std::string reason();
};

} // namespace talvik2d
