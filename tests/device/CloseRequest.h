#pragma once

namespace testkit {

// The X client message a window manager sends when the user closes a window (the layout of Xlib's
// XClientMessageEvent inside its 24-long XEvent union), for tests that use no X headers.
struct CloseRequest {
    int type = 33; // ClientMessage
    unsigned long serial = 0;
    int sendEvent = 1;
    void* display = nullptr;
    unsigned long window = 0;
    unsigned long messageType = 0;
    int format = 32;
    long data[5] = {};
    long padding[24 - 12] = {};
};
static_assert(sizeof(CloseRequest) >= 24 * sizeof(long), "an XEvent is 24 longs");

} // namespace testkit
