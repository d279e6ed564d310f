#pragma once

#include <memory>

namespace talvik2d {

// Shows the frames of an offscreen GL context in an X window through shared memory, without waiting for the
// server: each frame is read into one of two shared images and queued to the window, and an image is only
// written again once the server has said that it took the frame queued from it. The display's own GL on a software
// rasterizer instead waits in every swap until the server has copied the frame, and asks for the window's
// geometry again before the next one.
class XShmPresenter {
public:
    // How the window's pixels lie in memory.
    struct PixelLayout {
        bool trueColor = false;
        int bitsPerPixel = 0;
        unsigned long redMask = 0;
        unsigned long greenMask = 0;
        unsigned long blueMask = 0;
        bool leastSignificantByteFirst = false;
        int bytesPerLine = 0;
        int width = 0;
    };
    // Whether rows read from GL as BGRA bytes are the window's pixels as they are.
    static bool takesBGRARows(const PixelLayout& layout);

    // Null when the display has no shared memory for this client or the window's pixels are laid out
    // otherwise. display and window are Xlib's; the presenter talks to the server on a connection of its own,
    // so it may run on another thread than the display's.
    static std::unique_ptr<XShmPresenter> create(void* display, unsigned long window, int width, int height);
    ~XShmPresenter();
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    // New images of the new size; false (the old ones kept) when they cannot be made.
    bool resize(int width, int height);
    // Reads the current context's default frame buffer and queues it to the window.
    bool present();
    // Returns once the server has taken every frame queued.
    void sync();
    // The fastest refresh of the screen's outputs, in frames a second; 0 when the server does not say.
    double refreshRate() const;
    // Events that came on the presenter's connection and were not handled yet (the server's word that it took
    // a frame, which the presenter reads before it writes the image again).
    int unhandledEvents();
    int width() const { return _width; }
    int height() const { return _height; }

private:
    struct Image;
    XShmPresenter() = default;
    bool makeImages(int width, int height);
    void releaseImages();
    static void freeImages(void* display, std::unique_ptr<Image> (&images)[2]);
    // The process's side only: the images' memory and the segments' mappings.
    static void forgetImages(std::unique_ptr<Image> (&images)[2]);
    // Handles the events that came so far: each frees the image whose frame the server took.
    void takeCompletions();

    void* _display = nullptr;
    unsigned long _window = 0;
    void* _gc = nullptr;
    void* _visual = nullptr;
    int _depth = 0;
    int _completionEvent = 0;
    std::unique_ptr<Image> _images[2];
    int _next = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace talvik2d
