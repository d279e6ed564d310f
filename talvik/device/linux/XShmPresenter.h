#pragma once

#include <memory>

namespace talvik2d {

// Shows the frames of an offscreen GL context in an X window through shared memory: each frame is read into one
// shared image the size of the window and put on the window, and the image is written again only once the server
// has taken the frame put from it (the server copies a frame as it handles the put). The display's own GL on a
// software rasterizer instead waits in every swap until the server has copied the frame, and asks for the
// window's geometry again before the next one.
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

    // A new image of the new size; false (the old one kept) when it cannot be made.
    bool resize(int width, int height);
    // readFrame() and put().
    bool present();
    // Reads the current context's default frame buffer into the image. It touches no connection, so any thread
    // may, but only while no put() of the image is under way.
    void readFrame();
    // Puts the image on the window and returns once the server has taken it (the image may be written again).
    bool put();
    // Returns once the server has taken every frame put.
    void sync();
    // The fastest refresh of the screen's outputs, in frames a second; 0 when the server does not say.
    double refreshRate() const;
    // Events that came on the presenter's connection and were not handled yet (the server's word that it took
    // a frame, which put() reads).
    int unhandledEvents();
    int width() const { return _width; }
    int height() const { return _height; }

private:
    struct Image;
    XShmPresenter() = default;
    bool makeImage(int width, int height);
    void releaseImage();
    static void freeImage(void* display, std::unique_ptr<Image>& image);
    // The process's side only: the image's memory and the segment's mapping.
    static void forgetImage(std::unique_ptr<Image>& image);
    // Reads the events that came so far (the server's word for each frame put), so that none heap up.
    void takeCompletions();

    void* _display = nullptr;
    unsigned long _window = 0;
    void* _gc = nullptr;
    void* _visual = nullptr;
    int _depth = 0;
    std::unique_ptr<Image> _image;
    int _width = 0;
    int _height = 0;
};

} // namespace talvik2d
