#include "device/linux/XShmPresenter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include "device/linux/DisplayConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace talvik2d {

namespace {

// X errors are asynchronous: a refused attach shows up in the handler during the sync that follows it.
bool s_attachFailed = false;

int onAttachError(Display*, XErrorEvent*) {
    s_attachFailed = true;
    return 0;
}

// The pack state a frame is read with, the game's own put back afterwards (its reads and its errors are its own).
class FrameRead {
public:
    FrameRead() {
        for (size_t i = 0; i < kNames.size(); ++i) glGetIntegerv(kNames[i], &_saved[i]);
        for (size_t i = 0; i < kNames.size(); ++i)
            if (_saved[i] != kFrame[i]) glPixelStorei(kNames[i], kFrame[i]);
    }
    ~FrameRead() {
        for (size_t i = 0; i < kNames.size(); ++i)
            if (_saved[i] != kFrame[i]) glPixelStorei(kNames[i], _saved[i]);
    }

private:
    // The pack-subimage extension's row length and skips (no names in the ES 2 headers) would move the rows
    // within the image or past its end.
    static constexpr GLenum kPackRowLength = 0x0D02, kPackSkipRows = 0x0D03, kPackSkipPixels = 0x0D04;
    static constexpr std::array<GLenum, 5> kNames = {GL_PACK_ALIGNMENT, GL_PACK_REVERSE_ROW_ORDER_ANGLE, kPackRowLength,
                                                     kPackSkipRows, kPackSkipPixels};
    // Rows are whole words; the top row first, as X lays out an image.
    static constexpr std::array<GLint, 5> kFrame = {4, GL_TRUE, 0, 0, 0};
    std::array<GLint, 5> _saved{};
};

// A pack buffer bound (scripts can bind one on an ES 3 context) would take the pixels in place of the image.
constexpr GLenum kPixelPackBuffer = 0x88EB, kPixelPackBufferBinding = 0x88ED;

bool hasPackBuffers() {
    // Asked only of ES 3 or later: an ES 2 context would note the unknown name as the game's error.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3' && version[10] <= '9';
}

// The default frame buffer's pixels, top row first, as BGRA bytes: the window's own pixels. The game's frame
// buffer and pack buffer are put back afterwards.
void readFrame(void* pixels, int width, int height) {
    GLint bound = 0, packBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (hasPackBuffers()) glGetIntegerv(kPixelPackBufferBinding, &packBuffer);
    if (packBuffer != 0) glBindBuffer(kPixelPackBuffer, 0);
    {
        FrameRead state;
        glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    }
    if (packBuffer != 0) glBindBuffer(kPixelPackBuffer, static_cast<GLuint>(packBuffer));
    if (bound != 0) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

} // namespace

struct XShmPresenter::Image {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
};

bool XShmPresenter::takesBGRARows(const PixelLayout& layout) {
    return layout.trueColor && layout.bitsPerPixel == 32 && layout.redMask == 0xff0000 && layout.greenMask == 0xff00 &&
           layout.blueMask == 0xff && layout.leastSignificantByteFirst && layout.bytesPerLine == layout.width * 4;
}

std::unique_ptr<XShmPresenter> XShmPresenter::create(void* display, unsigned long window, int width, int height) {
    auto* shown = static_cast<Display*>(display);
    if (!shown || !window || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<XShmPresenter> presenter(new XShmPresenter());
    auto* dpy = static_cast<Display*>(DisplayConnection::open(DisplayString(shown)));
    if (!dpy) return nullptr;
    presenter->_display = dpy;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(dpy) || !XGetWindowAttributes(dpy, window, &attributes) || !attributes.visual)
        return nullptr;
    presenter->_window = window;
    presenter->_visual = attributes.visual;
    presenter->_depth = attributes.depth;
    if (!presenter->makeImage(width, height)) return nullptr;
    presenter->_gc = XCreateGC(dpy, window, 0, nullptr);
    if (!presenter->_gc) return nullptr;
    return presenter;
}

XShmPresenter::~XShmPresenter() {
    if (!_display) return;
    if (DisplayConnection::lost()) {
        // No call on a lost connection returns for sure (one made on another thread may have left it locked):
        // only this process's side of the image goes.
        forgetImage(_image);
        return;
    }
    releaseImage();
    if (_gc) XFreeGC(static_cast<Display*>(_display), static_cast<GC>(_gc));
    DisplayConnection::forget(_display);
    XCloseDisplay(static_cast<Display*>(_display));
}

void XShmPresenter::sync() {
    if (DisplayConnection::lost()) return;
    XSync(static_cast<Display*>(_display), False);
    takeCompletions();
}

int XShmPresenter::unhandledEvents() { return XEventsQueued(static_cast<Display*>(_display), QueuedAfterReading); }

void XShmPresenter::takeCompletions() {
    if (DisplayConnection::lost()) return;
    auto* dpy = static_cast<Display*>(_display);
    // Nothing else comes on this connection: it selects no events of the window.
    while (XEventsQueued(dpy, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
    }
}

bool XShmPresenter::makeImage(int width, int height) {
    auto* dpy = static_cast<Display*>(_display);
    auto* visual = static_cast<Visual*>(_visual);
    auto made = std::make_unique<Image>();
    Image& image = *made;
    const auto attach = [&]() -> bool {
        image.image = XShmCreateImage(dpy, visual, static_cast<unsigned>(_depth), ZPixmap, nullptr, &image.segment,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image.image) return false;
        PixelLayout layout;
        layout.trueColor = visual->c_class == TrueColor;
        layout.bitsPerPixel = image.image->bits_per_pixel;
        layout.redMask = visual->red_mask;
        layout.greenMask = visual->green_mask;
        layout.blueMask = visual->blue_mask;
        layout.leastSignificantByteFirst = image.image->byte_order == LSBFirst;
        layout.bytesPerLine = image.image->bytes_per_line;
        layout.width = width;
        if (!takesBGRARows(layout)) return false;
        const size_t bytes = static_cast<size_t>(image.image->bytes_per_line) * static_cast<size_t>(height);
        image.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (image.segment.shmid < 0) return false;
        image.segment.shmaddr = static_cast<char*>(shmat(image.segment.shmid, nullptr, 0));
        // Marked for removal at once: it goes when this process and the server have both let go of it.
        shmctl(image.segment.shmid, IPC_RMID, nullptr);
        if (image.segment.shmaddr == reinterpret_cast<char*>(-1)) {
            image.segment.shmaddr = nullptr;
            return false;
        }
        image.image->data = image.segment.shmaddr;
        image.segment.readOnly = True;
        XSync(dpy, False);
        s_attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(onAttachError);
        const bool requested = XShmAttach(dpy, &image.segment);
        XSync(dpy, False); // a server that cannot map the segment (another machine) refuses here
        XSetErrorHandler(previous);
        image.attached = requested && !s_attachFailed;
        return image.attached;
    };
    if (!attach()) {
        freeImage(dpy, made);
        return false;
    }
    releaseImage();
    _image = std::move(made);
    _width = width;
    _height = height;
    return true;
}

void XShmPresenter::releaseImage() { freeImage(static_cast<Display*>(_display), _image); }

void XShmPresenter::freeImage(void* display, std::unique_ptr<Image>& image) {
    if (image && image->attached) {
        XShmDetach(static_cast<Display*>(display), &image->segment);
        // The server lets go of the segment (and is done with any frame queued from it) before it is unmapped.
        XSync(static_cast<Display*>(display), False);
    }
    forgetImage(image);
}

void XShmPresenter::forgetImage(std::unique_ptr<Image>& image) {
    if (!image) return;
    if (image->image) {
        image->image->data = nullptr;
        XDestroyImage(image->image);
    }
    if (image->segment.shmaddr) shmdt(image->segment.shmaddr);
    image.reset();
}

bool XShmPresenter::resize(int width, int height) {
    if (width <= 0 || height <= 0 || DisplayConnection::lost()) return false;
    if (width == _width && height == _height) return true;
    return makeImage(width, height);
}

double XShmPresenter::refreshRate() const {
    auto* dpy = static_cast<Display*>(_display);
    int events = 0, errors = 0;
    if (!dpy || DisplayConnection::lost() || !XRRQueryExtension(dpy, &events, &errors)) return 0;
    // Every reply is checked: on a connection that went, each call returns at once with none.
    XRRScreenResources* screen = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (!screen) return 0;
    double fastest = 0;
    for (int i = 0; i < screen->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, screen, screen->crtcs[i]);
        if (!crtc) continue;
        for (int m = 0; m < screen->nmode; ++m) {
            const XRRModeInfo& mode = screen->modes[m];
            if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0) continue;
            double lines = mode.vTotal;
            if (mode.modeFlags & RR_DoubleScan) lines *= 2;
            if (mode.modeFlags & RR_Interlace) lines /= 2;
            fastest = std::max(fastest, static_cast<double>(mode.dotClock) / (mode.hTotal * lines));
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(screen);
    return fastest;
}

bool XShmPresenter::present() {
    readFrame();
    return put();
}

void XShmPresenter::readFrame() {
    if (_image) talvik2d::readFrame(_image->image->data, _width, _height);
}

bool XShmPresenter::put() {
    if (!_image || DisplayConnection::lost()) return false;
    auto* dpy = static_cast<Display*>(_display);
    XShmPutImage(dpy, _window, static_cast<GC>(_gc), _image->image, 0, 0, 0, 0, static_cast<unsigned>(_width),
                 static_cast<unsigned>(_height), True);
    // Past a round trip the server has handled the put and copied the frame (a put it refused sends no word).
    XSync(dpy, False);
    takeCompletions();
    return !DisplayConnection::lost();
}

} // namespace talvik2d
