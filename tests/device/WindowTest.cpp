#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GLES3/gl3.h>

#include "ViewTestSupport.h"
#include "device/CloseRequest.h"
#include "device/linux/DisplayConnection.h"
#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/GLFWWindow.h"
#include "device/linux/XShmPresentThread.h"
#include "device/linux/XShmPresenter.h"
#include "CuttingDisplay.h"
#include "XvfbServer.h"
#include "kit/KeyEventRecorder.h"
#include "kit/PlayerRun.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventMouse.h"

using talvik2d::AppLifecycle;
using talvik2d::GLFWWindow;
using talvik2d::GLViewImpl;
using talvik2d::Rect;
using talvik2d::ZQDirectorCaller;
using talvik2d::XShmPresentThread;
using talvik2d::ZQEAGLView;
using Code = talvik2d::EventTouch::EventCode;

namespace {

// The few Xlib calls the tests make, looked up in the Xlib that GLFW already loaded (so no X headers
// are needed), and the XTest extension's calls when its library is on the machine.
struct XCalls {
    using Display = void;
    using Window = unsigned long;
    using KeySym = unsigned long;
    using Image = void;
    static constexpr unsigned long kAllPlanes = ~0ul;
    static constexpr int kZPixmap = 2;

    Display* (*display)() = nullptr;
    Window (*window)(GLFWwindow*) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    Image* (*getImage)(Display*, Window, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*getPixel)(Image*, int, int) = nullptr;
    int (*destroyImage)(Image*) = nullptr;
    KeySym (*stringToKeysym)(const char*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, KeySym) = nullptr;
    int (*queryExtension)(Display*, int*, int*, int*, int*) = nullptr;
    int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    unsigned long (*internAtom)(Display*, const char*, int) = nullptr;
    int (*sendEvent)(Display*, Window, int, long, void*) = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*grabServer)(Display*) = nullptr;
    int (*ungrabServer)(Display*) = nullptr;

    static const XCalls& get() {
        static XCalls calls = load();
        return calls;
    }
    bool hasXlib() const {
        return display && window && sync && getImage && getPixel && destroyImage && stringToKeysym && keysymToKeycode;
    }
    bool hasXTest() const { return queryExtension && fakeKey && fakeButton && fakeMotion; }

private:
    template <class F> static void find(void* lib, const char* name, F* out) {
        *out = reinterpret_cast<F>(dlsym(lib, name));
    }
    static XCalls load() {
        XCalls c;
        find(RTLD_DEFAULT, "glfwGetX11Display", &c.display);
        find(RTLD_DEFAULT, "glfwGetX11Window", &c.window);
        find(RTLD_DEFAULT, "XSync", &c.sync);
        find(RTLD_DEFAULT, "XGetImage", &c.getImage);
        find(RTLD_DEFAULT, "XGetPixel", &c.getPixel);
        find(RTLD_DEFAULT, "XDestroyImage", &c.destroyImage);
        find(RTLD_DEFAULT, "XStringToKeysym", &c.stringToKeysym);
        find(RTLD_DEFAULT, "XKeysymToKeycode", &c.keysymToKeycode);
        find(RTLD_DEFAULT, "XInternAtom", &c.internAtom);
        find(RTLD_DEFAULT, "XSendEvent", &c.sendEvent);
        find(RTLD_DEFAULT, "XOpenDisplay", &c.openDisplay);
        find(RTLD_DEFAULT, "XCloseDisplay", &c.closeDisplay);
        find(RTLD_DEFAULT, "XGrabServer", &c.grabServer);
        find(RTLD_DEFAULT, "XUngrabServer", &c.ungrabServer);
        if (void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
            find(xtst, "XTestQueryExtension", &c.queryExtension);
            find(xtst, "XTestFakeKeyEvent", &c.fakeKey);
            find(xtst, "XTestFakeButtonEvent", &c.fakeButton);
            find(xtst, "XTestFakeMotionEvent", &c.fakeMotion);
        }
        return c;
    }
};

// Calls the callback that the window has installed for one kind of event, as GLFW itself would.
template <class Callback, class... Args>
void callInstalled(Callback (*setter)(GLFWwindow*, Callback), GLFWwindow* window, Args... args) {
    Callback installed = setter(window, nullptr);
    setter(window, installed);
    ASSERT_NE(installed, nullptr);
    installed(window, args...);
}

class WindowTest : public testkit::PlatformTest {
public:
    static void SetUpTestSuite() {
        server = testkit::XvfbServer::startForSuite(skipReason);
    }
    static void TearDownTestSuite() {
        delete server; // the windows are gone by now, so no client is left on it
        server = nullptr;
    }

protected:
    void SetUp() override {
        if (!server) GTEST_SKIP() << skipReason;
        testkit::PlatformTest::SetUp();
        ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::WINDOW);
        view = installView(Rect(0, 0, 200, 150));
        ASSERT_NE(view, nullptr);
        eagl = view->getZQEAGLView();
        ASSERT_TRUE(eagl->isWindow()) << "no window on " << server->display();
        window = static_cast<GLFWwindow*>(eagl->nativeWindowHandle());
        const XCalls& x = XCalls::get();
        if (x.hasXlib()) {
            display = x.display();
            xwindow = x.window(window);
        }
        // TALVIK_WINDOW_INPUT=callbacks takes the other path where XTest is there too.
        const char* forced = std::getenv("TALVIK_WINDOW_INPUT");
        useXTest = x.hasXlib() && x.hasXTest() && !(forced && std::string(forced) == "callbacks");
        if (useXTest) {
            int event, error, major, minor;
            useXTest = x.queryExtension(display, &event, &error, &major, &minor);
        }
        std::cout << "[ input    ] " << (useXTest ? "synthetic X events through XTest" : "installed GLFW callbacks")
                  << std::endl;
        RecordProperty("input", useXTest ? "xtest" : "glfw-callbacks");
    }

    // Handles window events until the condition holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (useXTest) XCalls::get().sync(display, 0);
            ZQEAGLView::processPlatformEvents();
        }
        return true;
    }

    // The window's pixels once every frame swapped is on the screen (the caller destroys the image).
    XCalls::Image* screen(int width, int height) {
        const XCalls& xc = XCalls::get();
        eagl->context()->getWindow()->finishFrames();
        xc.sync(display, 0);
        return xc.getImage(display, xwindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           XCalls::kAllPlanes, XCalls::kZPixmap);
    }

    // Whether the window comes to show that red at its centre within a generous deadline, with nothing here
    // handing frames over meanwhile.
    bool windowComesToShowRed(unsigned long red) {
        const XCalls& xc = XCalls::get();
        const auto shows = [&] {
            xc.sync(display, 0);
            XCalls::Image* image = xc.getImage(display, xwindow, 0, 0, 200, 150, XCalls::kAllPlanes, XCalls::kZPixmap);
            if (!image) return false;
            const bool same = ((xc.getPixel(image, 100, 75) >> 16) & 0xff) == red;
            xc.destroyImage(image);
            return same;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shows()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void pointerTo(int x, int y) {
        int wx = 0, wy = 0;
        glfwGetWindowPos(window, &wx, &wy);
        XCalls::get().fakeMotion(display, -1, wx + x, wy + y, 0);
    }

    // A key by its X name ("a", "BackSpace"), pressed and released.
    void typeKey(const char* name, bool shifted = false) {
        const XCalls& x = XCalls::get();
        const unsigned shift = x.keysymToKeycode(display, x.stringToKeysym("Shift_L"));
        const unsigned key = x.keysymToKeycode(display, x.stringToKeysym(name));
        if (shifted) x.fakeKey(display, shift, 1, 0);
        x.fakeKey(display, key, 1, 0);
        x.fakeKey(display, key, 0, 0);
        if (shifted) x.fakeKey(display, shift, 0, 0);
        x.sync(display, 0);
    }

    static testkit::XvfbServer* server;
    static std::string skipReason;
    GLViewImpl* view = nullptr;
    ZQEAGLView* eagl = nullptr;
    GLFWwindow* window = nullptr;
    XCalls::Display* display = nullptr;
    XCalls::Window xwindow = 0;
    bool useXTest = false;
};

testkit::XvfbServer* WindowTest::server = nullptr;
std::string WindowTest::skipReason;

TEST_F(WindowTest, PresentsFramesOnTheScreen) {
    EXPECT_EQ(eagl->getWidth(), 200);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 150);
    auto* node = testkit::ClearNode::create();
    talvik2d::Scene* scene = talvik2d::Scene::create();
    scene->addChild(node);
    director->runWithScene(scene);
    EXPECT_EQ(ZQDirectorCaller::run(3), 3); // real-time, polling the window
    ASSERT_EQ(node->draws, 3);

    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to read the screen";
    const XCalls& xc = XCalls::get();
    XCalls::Image* image = screen(200, 150);
    ASSERT_NE(image, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 75}, std::pair{199, 149}}) {
        const unsigned long pixel = xc.getPixel(image, x, y);
        EXPECT_EQ((pixel >> 16) & 0xff, 30u) << x << "," << y; // the third frame's red
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xff), 128, 1);
        EXPECT_EQ(pixel & 0xff, 255u);
    }
    xc.destroyImage(image);
}

// A window made each way: through shared memory, with the display's own GL context, with an EGL context.
class WindowPresentationTest : public WindowTest, public ::testing::WithParamInterface<GLFWWindow::Presentation> {
protected:
    void SetUp() override {
        GLFWWindow::setFirstPresentation(GetParam());
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(eagl->context()->getWindow()->presentation(), GetParam());
    }
    void TearDown() override {
        WindowTest::TearDown();
        GLFWWindow::setFirstPresentation(GLFWWindow::Presentation::SHARED_MEMORY);
    }
};

// Clears the frame to a colour and its bottom rows (GL's first) to another.
class BandsNode : public talvik2d::Node {
public:
    static BandsNode* create() {
        auto* node = new BandsNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4&, uint32_t) override {
        _bands.init(_globalZOrder);
        _bands.func = [] {
            glClearColor(30 / 255.0f, 128 / 255.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 4096, kBottomRows); // every width the test gives the window
            glClearColor(200 / 255.0f, 20 / 255.0f, 10 / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
        renderer->addCommand(&_bands);
        ++draws;
    }
    static constexpr int kBottomRows = 20;
    int draws = 0;

private:
    talvik2d::CustomCommand _bands;
};

// Frames reach the screen the right way up, also after the window changes size, and the game's own pack
// state is left as it was.
TEST_P(WindowPresentationTest, ShowsFramesTheRightWayUpAtEverySize) {
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to read the screen";
    const XCalls& xc = XCalls::get();
    auto* node = BandsNode::create();
    talvik2d::Scene* scene = talvik2d::Scene::create();
    scene->addChild(node);
    director->runWithScene(scene);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);

    struct Size {
        int width, height;
    };
    for (Size size : {Size{200, 150}, Size{320, 240}}) {
        const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4;
        if (size.width != eagl->getWidth()) {
            glfwSetWindowSize(window, size.width, size.height);
            ASSERT_TRUE(pumpUntil([&] { return eagl->surfaceSize().width == size.width; }));
            // Read back (as --screenshot does) before any frame at the new size: the surfaces of the old size,
            // the newest frame's among them, are gone.
            EXPECT_EQ(eagl->readPixels().size(), bytes) << size.width << "x" << size.height;
        }
        const int drawn = node->draws;
        for (int frame = 0; frame < 2; ++frame) director->mainLoop();
        ASSERT_EQ(node->draws, drawn + 2);
        const int w = size.width, h = size.height, band = BandsNode::kBottomRows;
        // The newest frame read back, top row first.
        const std::vector<uint8_t> read = eagl->readPixels();
        ASSERT_EQ(read.size(), bytes) << w << "x" << h;
        EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 3), (std::vector<uint8_t>{0x1e, 0x80, 0xff}));
        EXPECT_EQ(std::vector<uint8_t>(read.end() - 4, read.end() - 1), (std::vector<uint8_t>{0xc8, 0x14, 0x0a}));
        XCalls::Image* image = screen(size.width, size.height);
        ASSERT_NE(image, nullptr);
        struct Probe {
            int x, y;
            unsigned long rgb;
        };
        for (Probe p : {Probe{0, 0, 0x1e80ff}, Probe{w - 1, h - band - 1, 0x1e80ff}, Probe{0, h - band, 0xc8140a},
                        Probe{w - 1, h - 1, 0xc8140a}})
            EXPECT_EQ(xc.getPixel(image, p.x, p.y) & 0xffffff, p.rgb) << w << "x" << h << " at " << p.x << "," << p.y;
        xc.destroyImage(image);
    }
    ASSERT_TRUE(eagl->makeContextCurrent());
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Clears as ClearNode does and reads the frame buffer the game draws into back at once.
class ReadBackNode : public testkit::ClearNode {
public:
    static ReadBackNode* create() {
        auto* node = new ReadBackNode();
        node->init();
        node->autorelease();
        return node;
    }
    void cleared() override {
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        readBack = talvik2d::EGLOffscreenContext::readCurrentFramebuffer(5, 5, 1, 1)[0];
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    int readBack = -1;
};

// Each frame shown is the one just swapped, never one before it (frames through shared memory take turns among
// several surfaces, each drawn into again here, and are read on another thread), and frame buffer 0 within a
// frame is that frame.
TEST_P(WindowPresentationTest, EachFrameShownIsTheOneJustSwapped) {
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to read the screen";
    const XCalls& xc = XCalls::get();
    auto* node = ReadBackNode::create();
    talvik2d::Scene* scene = talvik2d::Scene::create();
    scene->addChild(node);
    director->runWithScene(scene);
    for (int frame = 1; frame <= 9; ++frame) {
        director->mainLoop();
        ASSERT_EQ(node->draws, frame);
        const unsigned red = static_cast<unsigned>(frame * 10);
        EXPECT_EQ(node->readBack, static_cast<int>(red)) << "read back within frame " << frame;
        XCalls::Image* image = screen(200, 150);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ((xc.getPixel(image, 100, 75) >> 16) & 0xff, red) << "shown after frame " << frame;
        xc.destroyImage(image);
    }
}

// The window's context takes turns with an offscreen EGL context (which the display's own cannot be
// current together with) without either losing its pixels.
TEST_P(WindowPresentationTest, TheWindowsContextTakesTurnsWithAnOffscreenOne) {
    auto offscreen = talvik2d::EGLOffscreenContext::create(4, 4);
    ASSERT_NE(offscreen, nullptr) << talvik2d::EGLOffscreenContext::lastError();
    const auto clearTo = [](float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    clearTo(1, 0, 0);
    ASSERT_TRUE(eagl->makeContextCurrent());
    glViewport(0, 0, eagl->getWidth(), eagl->getHeight());
    clearTo(0, 1, 0);
    for (int turn = 0; turn < 2; ++turn) {
        ASSERT_TRUE(offscreen->makeCurrent());
        EXPECT_EQ(offscreen->readPixels(1, 1, 1, 1), (std::vector<uint8_t>{255, 0, 0, 255})) << turn;
        ASSERT_TRUE(eagl->makeContextCurrent());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(talvik2d::EGLOffscreenContext::readCurrentFramebuffer(100, 75, 1, 1),
                  (std::vector<uint8_t>{0, 255, 0, 255}))
            << turn;
    }
    offscreen.reset();
    EXPECT_TRUE(eagl->makeContextCurrent());
}

INSTANTIATE_TEST_SUITE_P(Presentations, WindowPresentationTest,
                         ::testing::Values(GLFWWindow::Presentation::SHARED_MEMORY,
                                           GLFWWindow::Presentation::NATIVE_CONTEXT,
                                           GLFWWindow::Presentation::EGL_CONTEXT),
                         [](const ::testing::TestParamInfo<GLFWWindow::Presentation>& info) {
                             switch (info.param) {
                             case GLFWWindow::Presentation::SHARED_MEMORY:
                                 return "SharedMemory";
                             case GLFWWindow::Presentation::NATIVE_CONTEXT:
                                 return "NativeContext";
                             case GLFWWindow::Presentation::EGL_CONTEXT:
                                 break;
                             }
                             return "EGLContext";
                         });

TEST_F(WindowTest, KeysTypedIntoTheWindowReachTheInputMethod) {
    testkit::RecordingIMEDelegate field;
    ASSERT_TRUE(field.attachWithIME());

    // Until the view takes the keyboard, typing goes nowhere.
    if (useXTest) {
        pointerTo(100, 75);
        glfwFocusWindow(window);
        typeKey("z");
        pumpUntil([] { return false; }, std::chrono::milliseconds(300)); // time for the event to arrive
    } else {
        callInstalled(glfwSetCharCallback, window, static_cast<unsigned>('z'));
    }
    EXPECT_TRUE(field.texts.empty());

    view->setIMEKeyboardState(true);
    if (useXTest) {
        typeKey("a");
        typeKey("b", true);
        typeKey("BackSpace");
        typeKey("Return");
    } else {
        callInstalled(glfwSetCharCallback, window, static_cast<unsigned>('a'));
        callInstalled(glfwSetCharCallback, window, static_cast<unsigned>('B'));
        callInstalled(glfwSetKeyCallback, window, GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
        callInstalled(glfwSetKeyCallback, window, GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
    }
    EXPECT_TRUE(pumpUntil([&] { return field.texts.size() >= 3 && field.deletions >= 1; }));
    EXPECT_EQ(field.texts, (std::vector<std::string>{"a", "B", "\n"}));
    EXPECT_EQ(field.deletions, 1);

    // Non-ASCII text arrives as UTF-8.
    callInstalled(glfwSetCharCallback, window, 0x4F60u);
    EXPECT_EQ(field.texts.back(), "\xE4\xBD\xA0");
    view->setIMEKeyboardState(false);
}

TEST_F(WindowTest, KeysPressedInTheWindowReachKeyboardListeners) {
    testkit::KeyEventRecorder recorder;
    const struct {
        const char* name; // the X key
        int key;          // the window's key
    } keys[] = {{"Left", GLFW_KEY_LEFT}, {"a", GLFW_KEY_A}, {"space", GLFW_KEY_SPACE}, {"Escape", GLFW_KEY_ESCAPE}};
    if (useXTest) {
        pointerTo(100, 75);
        glfwFocusWindow(window);
    }
    for (const auto& k : keys) {
        if (useXTest) {
            typeKey(k.name);
        } else {
            callInstalled(glfwSetKeyCallback, window, k.key, 0, GLFW_PRESS, 0);
            callInstalled(glfwSetKeyCallback, window, k.key, 0, GLFW_RELEASE, 0);
        }
    }
    EXPECT_TRUE(pumpUntil([&] { return recorder.keys.size() >= 8; }));
    EXPECT_EQ(recorder.keys,
              (std::vector<std::string>{"down 26", "up 26", "down 65", "up 65", "down 32", "up 32", "down 6", "up 6"}));
}

TEST_F(WindowTest, MouseButtonsBecomeTouches) {
    testkit::TouchRecorder recorder;
    if (useXTest) {
        pointerTo(50, 40);
        XCalls::get().fakeButton(display, 1, 1, 0);
        XCalls::get().sync(display, 0);
        ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() >= 1; }));
        pointerTo(60, 45);
        XCalls::get().sync(display, 0);
        ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() >= 2; }));
        XCalls::get().fakeButton(display, 1, 0, 0);
        XCalls::get().sync(display, 0);
        ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() >= 3; }));
    } else {
        glfwSetCursorPos(window, 50, 40);
        callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        callInstalled(glfwSetCursorPosCallback, window, 60.0, 45.0);
        glfwSetCursorPos(window, 60, 45);
        callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    }
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0][0].code, Code::BEGAN);
    EXPECT_EQ(recorder.events[0][0].id, 0);
    EXPECT_FLOAT_EQ(recorder.events[0][0].x, 50);
    EXPECT_FLOAT_EQ(recorder.events[0][0].y, 40);
    EXPECT_EQ(recorder.events[1][0].code, Code::MOVED);
    EXPECT_FLOAT_EQ(recorder.events[1][0].x, 60);
    EXPECT_EQ(recorder.events[2][0].code, Code::ENDED);
    EXPECT_FLOAT_EQ(recorder.events[2][0].y, 45);
    EXPECT_EQ(talvik2d::GLView::getActiveTouchCount(), 0);
}

// The window's buttons, moves (with a button held and without) and wheel reach a mouse listener as mouse
// events, the cursor in the view's coordinates; the left button's press, drag and release are touches as well.
TEST_F(WindowTest, MouseListenersHearButtonsMovesAndTheWheel) {
    using talvik2d::EventMouse;
    // Each event as "type button x,y scrollX,scrollY".
    std::vector<std::string> heard;
    auto note = [&](EventMouse* e) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %d %g,%g %g,%g", static_cast<int>(e->getMouseEventType()),
                      e->getMouseButton(), e->getCursorX(), e->getCursorY(), e->getScrollX(), e->getScrollY());
        heard.emplace_back(line);
    };
    auto* mouse = talvik2d::EventListenerMouse::create();
    mouse->onMouseDown = note;
    mouse->onMouseUp = note;
    mouse->onMouseMove = note;
    mouse->onMouseScroll = note;
    talvik2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(mouse, 1);
    testkit::TouchRecorder touches;
    const auto button = [&](unsigned x11Button, bool down) {
        XCalls::get().fakeButton(display, x11Button, down ? 1 : 0, 0);
        XCalls::get().sync(display, 0);
    };
    if (useXTest) {
        // Each step is heard before the next: the window reads the pointer where it is when it handles a button.
        // The pointer goes by another point first, wherever an earlier test left it; what came before the move
        // to (30, 20) is dropped.
        const auto heardMove = [&](const std::string& move) {
            return std::find(heard.begin(), heard.end(), move) != heard.end();
        };
        pointerTo(10, 10);
        XCalls::get().sync(display, 0);
        pumpUntil([&] { return heardMove("3 -1 10,10 0,0"); }, std::chrono::seconds(2));
        pointerTo(30, 20);
        XCalls::get().sync(display, 0);
        ASSERT_TRUE(pumpUntil([&] { return heardMove("3 -1 30,20 0,0"); })) << testing::PrintToString(heard);
        heard = {"3 -1 30,20 0,0"};
        touches.events.clear();
        button(1, true);
        EXPECT_TRUE(pumpUntil([&] { return heard.size() >= 2; }));
        pointerTo(40, 25);
        XCalls::get().sync(display, 0);
        EXPECT_TRUE(pumpUntil([&] { return heard.size() >= 3; }));
        button(1, false);
        EXPECT_TRUE(pumpUntil([&] { return heard.size() >= 4; }));
        // The wheel: X's buttons 4 (away from the user) and 5 (towards).
        button(4, true);
        button(4, false);
        EXPECT_TRUE(pumpUntil([&] { return heard.size() >= 5; }));
        button(5, true);
        button(5, false);
        EXPECT_TRUE(pumpUntil([&] { return heard.size() >= 6; }));
    } else {
        callInstalled(glfwSetCursorPosCallback, window, 30.0, 20.0);
        glfwSetCursorPos(window, 30, 20);
        callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        callInstalled(glfwSetCursorPosCallback, window, 40.0, 25.0);
        glfwSetCursorPos(window, 40, 25);
        callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        callInstalled(glfwSetScrollCallback, window, 0.0, 1.0);
        callInstalled(glfwSetScrollCallback, window, 0.0, -1.0);
    }
    talvik2d::Director::getInstance()->getEventDispatcher()->removeEventListener(mouse);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "3 -1 30,20 0,0", // a move with no button down
                         "1 0 30,20 0,0",  // the left button down
                         "3 0 40,25 0,0",  // a move with it held
                         "2 0 40,25 0,0",  // and up
                         "4 -1 40,25 0,1", // a wheel step away from the user
                         "4 -1 40,25 0,-1",
                     }));
    ASSERT_EQ(touches.events.size(), 3u);
    EXPECT_EQ(touches.events[0][0].code, Code::BEGAN);
    EXPECT_FLOAT_EQ(touches.events[0][0].x, 30);
    EXPECT_EQ(touches.events[1][0].code, Code::MOVED);
    EXPECT_FLOAT_EQ(touches.events[1][0].x, 40);
    EXPECT_EQ(touches.events[2][0].code, Code::ENDED);
    EXPECT_FLOAT_EQ(touches.events[2][0].y, 25);
}

TEST_F(WindowTest, LosingFocusCancelsAHeldButton) {
    testkit::TouchRecorder recorder;
    glfwSetCursorPos(window, 10, 10);
    callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    // A second button while the first is held: multiple touch is on for views made from a rectangle.
    callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    callInstalled(glfwSetWindowFocusCallback, window, GLFW_FALSE);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[2].size(), 2u);
    EXPECT_EQ(recorder.events[2][0].code, Code::CANCELLED);
    EXPECT_EQ(talvik2d::GLView::getActiveTouchCount(), 0);
    // The release that follows elsewhere is no touch any more.
    callInstalled(glfwSetMouseButtonCallback, window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST_F(WindowTest, IconifyAndRestoreAreBackgroundAndForeground) {
    // Without a window manager nothing iconifies a window, so the window's own callback is called.
    callInstalled(glfwSetWindowIconifyCallback, window, GLFW_TRUE);
    EXPECT_EQ(AppLifecycle::getState(), AppLifecycle::State::BACKGROUND);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"background"}));
    EXPECT_FALSE(ZQDirectorCaller::sharedDirectorCaller()->isAppActive());
    callInstalled(glfwSetWindowIconifyCallback, window, GLFW_FALSE);
    EXPECT_EQ(AppLifecycle::getState(), AppLifecycle::State::ACTIVE);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_TRUE(ZQDirectorCaller::sharedDirectorCaller()->isAppActive());
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoopAndResizingLaysOut) {
    director->runWithScene(talvik2d::Scene::create());
    glfwSetWindowShouldClose(window, GLFW_TRUE);
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_EQ(ZQDirectorCaller::run(), 0);
    glfwSetWindowShouldClose(window, GLFW_FALSE);

    glfwSetWindowSize(window, 320, 240);
    EXPECT_TRUE(pumpUntil([&] { return eagl->surfaceSize().width == 320; }));
    EXPECT_EQ(eagl->getHeight(), 240);
    EXPECT_EQ(app->calls.back(), "size 320x240");
}

// The server answers every frame queued through shared memory with an event on the presenter's own connection:
// over a long run they must be read, not heaped up in the connection's queue (nor in the server's buffers).
TEST_F(WindowTest, SharedImagesLeaveNoEventsBehindOverManyFrames) {
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to reach the window";
    auto presenter = talvik2d::XShmPresenter::create(display, xwindow, 200, 150);
    if (!presenter) GTEST_SKIP() << "no shared memory with this display";
    ASSERT_TRUE(eagl->makeContextCurrent());
    glViewport(0, 0, 200, 150);
    int most = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        glClearColor(static_cast<float>(frame % 251) / 255.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(presenter->present()) << frame;
        if (frame % 50 == 0) most = std::max(most, presenter->unhandledEvents());
    }
    EXPECT_LE(most, 2); // the answers to the frames still in flight
    presenter->sync();
    EXPECT_EQ(presenter->unhandledEvents(), 0);
    // Every frame went out: the window shows the last one.
    const XCalls& xc = XCalls::get();
    xc.sync(display, 0);
    XCalls::Image* image = xc.getImage(display, xwindow, 0, 0, 200, 150, XCalls::kAllPlanes, XCalls::kZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((xc.getPixel(image, 100, 75) >> 16) & 0xff, 400u % 251);
    xc.destroyImage(image);
}

// The segments of shared memory this process has mapped of that many bytes (whole pages), by its mappings.
int sharedSegmentsOf(size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t mapped = (bytes + page - 1) / page * page;
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/SYSV") == std::string::npos) continue;
        const size_t dash = line.find('-');
        const size_t begin = std::stoull(line.substr(0, dash), nullptr, 16);
        const size_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
        if (end - begin == mapped) ++count;
    }
    return count;
}

// A window shows its frames through one shared image the size of the window (each frame's read waits for the
// server to have taken the one before, which it did long before): a resize replaces it, the presenter's end
// lets it go.
TEST_F(WindowTest, FramesGoThroughOneSharedImageTheSizeOfTheWindow) {
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to reach the window";
    // Sizes no other image of the test has.
    const size_t first = 123 * 77 * 4, second = 157 * 91 * 4;
    const int before = sharedSegmentsOf(first), beforeSecond = sharedSegmentsOf(second);
    auto presenter = talvik2d::XShmPresenter::create(display, xwindow, 123, 77);
    if (!presenter) GTEST_SKIP() << "no shared memory with this display";
    ASSERT_TRUE(eagl->makeContextCurrent());
    EXPECT_EQ(sharedSegmentsOf(first) - before, 1);
    ASSERT_TRUE(presenter->resize(157, 91));
    EXPECT_EQ(sharedSegmentsOf(first) - before, 0);
    EXPECT_EQ(sharedSegmentsOf(second) - beforeSecond, 1);
    // Frames one after the other through the one image each reach the window.
    glViewport(0, 0, 157, 91);
    const XCalls& xc = XCalls::get();
    for (int frame = 1; frame <= 20; ++frame) {
        glClearColor(static_cast<float>(frame * 10) / 255.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(presenter->present()) << frame;
        if (frame % 5 != 0) continue;
        presenter->sync();
        xc.sync(display, 0);
        XCalls::Image* image = xc.getImage(display, xwindow, 0, 0, 157, 91, XCalls::kAllPlanes, XCalls::kZPixmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ((xc.getPixel(image, 80, 45) >> 16) & 0xff, static_cast<unsigned long>(frame * 10)) << frame;
        xc.destroyImage(image);
    }
    presenter.reset();
    EXPECT_EQ(sharedSegmentsOf(second) - beforeSecond, 0);
}

// The game never waits for the window to take its frames: while another client holds the server, so that no
// frame reaches the window, frames still end at once (each covers the one before it that was not read yet), and
// once the server is let go the window shows the newest.
TEST_F(WindowTest, FramesEndWhileTheWindowTakesNone) {
    GLFWWindow* shown = eagl->context()->getWindow();
    if (shown->presentation() != GLFWWindow::Presentation::SHARED_MEMORY)
        GTEST_SKIP() << "frames are not shown by a thread of their own here";
    const XCalls& xc = XCalls::get();
    if (!xc.hasXlib() || !xc.openDisplay || !xc.closeDisplay || !xc.grabServer || !xc.ungrabServer)
        GTEST_SKIP() << "no Xlib calls to hold the server";
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, heldOn = false, framesEnded = false, letGoAtDeadline = false;
    // A connection of its own on a thread of its own: the holder lets go once the frames ended, or at a deadline
    // a game waiting for its window would reach.
    std::thread holder([&] {
        XCalls::Display* other = xc.openDisplay(server->display().c_str());
        if (other) {
            xc.grabServer(other);
            xc.sync(other, 0);
        }
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        heldOn = other != nullptr;
        changed.notify_all();
        letGoAtDeadline = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return framesEnded; });
        lock.unlock();
        if (other) {
            xc.ungrabServer(other);
            xc.closeDisplay(other);
        }
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    bool swapped = heldOn && shown->makeCurrent();
    glViewport(0, 0, 200, 150);
    constexpr int kFrames = 12;
    for (int frame = 1; swapped && frame <= kFrames; ++frame) {
        shown->beginFrame();
        glClearColor(static_cast<float>(frame * 10) / 255.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        swapped = shown->swapBuffers();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        framesEnded = true;
    }
    changed.notify_all();
    holder.join();
    ASSERT_TRUE(heldOn) << "no second connection to " << server->display();
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(letGoAtDeadline) << "a frame waited for the window to take the one before";
    XCalls::Image* image = screen(200, 150);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((xc.getPixel(image, 100, 75) >> 16) & 0xff, static_cast<unsigned long>(kFrames * 10));
    xc.destroyImage(image);
}

// Frames played faster than the screen refreshes cost no reads: the window takes at most one in three quarters
// of a refresh, the others are drawn over, and the newest is shown once the frames are finished. Frames a
// refresh apart (or more) all go to the window.
TEST_F(WindowTest, FramesFasterThanTheScreenAreDrawnOverAndTheNewestIsShown) {
    GLFWWindow* shown = eagl->context()->getWindow();
    const XShmPresentThread* thread = shown->presentThread();
    if (!thread) GTEST_SKIP() << "frames are not shown by a thread of their own here";
    const auto interval = thread->handOverInterval();
    ASSERT_GT(interval.count(), 0);
    ASSERT_TRUE(shown->makeCurrent());
    glViewport(0, 0, 200, 150);
    struct Case {
        const char* name;
        int frames;
        bool refreshApart;
    } cases[] = {{"back to back", 120, false}, {"two refreshes apart", 6, true}};
    for (const Case& c : cases) {
        shown->finishFrames();
        const unsigned long long before = thread->framesRead();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= c.frames; ++frame) {
            // Two refreshes of four thirds of the interval each.
            if (c.refreshApart) std::this_thread::sleep_for(interval * 8 / 3);
            shown->beginFrame();
            glClearColor(static_cast<float>(frame * 2) / 255.0f, 0.5f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(shown->swapBuffers()) << c.name;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        XCalls::Image* image = screen(200, 150); // finishes the frames
        const unsigned long long read = thread->framesRead() - before;
        if (c.refreshApart) {
            EXPECT_EQ(read, static_cast<unsigned long long>(c.frames)) << c.name;
        } else {
            // One in each interval, and the newest, handed over when the frames are finished.
            EXPECT_LE(read, static_cast<unsigned long long>(elapsed / interval) + 2) << c.name;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ((XCalls::get().getPixel(image, 100, 75) >> 16) & 0xff, static_cast<unsigned long>(c.frames * 2))
            << c.name;
        XCalls::get().destroyImage(image);
    }
}

// A paced game's frame is read once drawn, before the game waits for its next frame, also after a frame that had
// to wait for its turn until the next frame's start: otherwise each frame would be off the screen until the frame
// after it starts, an interval later.
TEST_F(WindowTest, APacedFrameIsShownBeforeTheWaitForTheNextFrame) {
    GLFWWindow* shown = eagl->context()->getWindow();
    const XShmPresentThread* thread = shown->presentThread();
    if (!thread || !shown->frames()->pacesWithFence())
        GTEST_SKIP() << "frames are not shown by a thread of their own here, or not drawn while they end";
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to read the screen";
    ZQDirectorCaller* caller = ZQDirectorCaller::sharedDirectorCaller();
    // Long enough that each wait below comes before the next frame is due, however slow the build.
    caller->setAnimationInterval(0.5);
    shown->frames()->setWaitsAtOnce(false);
    ASSERT_TRUE(shown->makeCurrent());
    glViewport(0, 0, 200, 150);
    const auto frame = [&](int red) {
        shown->beginFrame();
        glClearColor(static_cast<float>(red) / 255.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return shown->swapBuffers();
    };
    // A frame shown just now, and one right after it, whose turn has not come before the wait.
    std::this_thread::sleep_for(thread->handOverInterval() * 4 / 3);
    ASSERT_TRUE(frame(10));
    shown->finishFrames();
    caller->waitForNextFrame();
    ASSERT_TRUE(frame(20));
    caller->waitForNextFrame();
    ASSERT_TRUE(frame(30));
    caller->waitForNextFrame();
    EXPECT_TRUE(windowComesToShowRed(30)) << "the frame waited for the next one to start";
}

// The real-time loop an embedding program runs shows each frame before it waits for the next, its last one too.
TEST_F(WindowTest, TheRealTimeLoopShowsItsLastFrameBeforeItReturns) {
    GLFWWindow* shown = eagl->context()->getWindow();
    if (!shown->presentThread() || !shown->frames()->pacesWithFence())
        GTEST_SKIP() << "frames are not shown by a thread of their own here, or not drawn while they end";
    if (!XCalls::get().hasXlib()) GTEST_SKIP() << "no Xlib calls to read the screen";
    shown->frames()->setWaitsAtOnce(false);
    auto* node = testkit::ClearNode::create();
    talvik2d::Scene* scene = talvik2d::Scene::create();
    scene->addChild(node);
    director->runWithScene(scene);
    EXPECT_EQ(ZQDirectorCaller::run(3), 3);
    ASSERT_EQ(node->draws, 3);
    EXPECT_TRUE(windowComesToShowRed(30)) << "the last frame waited for one more to start"; // the third frame's red
}

// A frame is read for the window on the game's own context, from the default frame buffer, whether it goes at its
// end or is held until the frames are finished: a frame buffer and a pack buffer the game left bound are neither
// read from nor written into, and stay bound.
TEST_F(WindowTest, AFrameReadForTheWindowLeavesTheGamesBuffersAsTheyWere) {
    GLFWWindow* shown = eagl->context()->getWindow();
    const XShmPresentThread* thread = shown->presentThread();
    if (!thread) GTEST_SKIP() << "frames are not shown by a thread of their own here";
    ASSERT_TRUE(shown->makeCurrent());
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::string(version).rfind("OpenGL ES 3", 0) != 0) GTEST_SKIP() << "no pack buffers in " << version;
    GLuint texture = 0, framebuffer = 0, pack = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 200, 150, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 200, 150);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> packed(64, 0xab);
    glGenBuffers(1, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(packed.size()), packed.data(), GL_STATIC_READ);
    struct Case {
        const char* name;
        bool turnCome;
        int red;
    } cases[] = {{"ended after its turn came", true, 40}, {"held until the frames are finished", false, 80}};
    for (const Case& c : cases) {
        // A frame more than an interval after the one before goes at its end; one right after a frame that went
        // is held.
        shown->finishFrames();
        std::this_thread::sleep_for(thread->handOverInterval() * 4 / 3);
        if (!c.turnCome) {
            shown->beginFrame();
            ASSERT_TRUE(shown->swapBuffers()) << c.name;
        }
        shown->beginFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(static_cast<float>(c.red) / 255.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        ASSERT_TRUE(shown->swapBuffers()) << c.name;
        XCalls::Image* image = screen(200, 150);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(XCalls::get().getPixel(image, 100, 75) & 0xffffff,
                  (static_cast<unsigned long>(c.red) << 16) | 0x80ffu)
            << c.name;
        XCalls::get().destroyImage(image);
        ASSERT_TRUE(shown->makeCurrent());
        GLint boundFramebuffer = 0, boundPack = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &boundPack);
        EXPECT_EQ(boundFramebuffer, static_cast<GLint>(framebuffer)) << c.name;
        EXPECT_EQ(boundPack, static_cast<GLint>(pack)) << c.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
    }
    std::vector<uint8_t> inPack(packed.size());
    const void* mapped =
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(inPack.size()), GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(inPack.data(), mapped, inPack.size());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    EXPECT_EQ(inPack, packed);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &pack);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

using testkit::CloseRequest;

// The threads of this process that show window frames.
int presentThreads() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == talvik2d::XShmPresentThread::kThreadName) ++count;
    }
    return count;
}

// Registered before any window exists, so it runs after everything the windows register for the exit.
bool s_reportPresentThreadsAtExit = false;
const bool s_exitReportRegistered = std::atexit([] {
                                        if (s_reportPresentThreadsAtExit)
                                            std::fprintf(stderr, "present threads at exit: %d\n", presentThreads());
                                    }) == 0;

// A process may exit with its window still open (a script's close(), a host that keeps its view): the frames'
// thread must be stopped before GL and Xlib are unloaded beneath it.
TEST_F(WindowTest, ExitingWithTheWindowOpenStopsThePresentThreadFirst) {
    if (eagl->context()->getWindow()->presentation() != GLFWWindow::Presentation::SHARED_MEMORY)
        GTEST_SKIP() << "frames are not shown by a thread of their own here";
    ASSERT_TRUE(s_exitReportRegistered);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            director->runWithScene(talvik2d::Scene::create());
            for (int frame = 0; frame < 3; ++frame) director->mainLoop();
            if (presentThreads() != 1) std::_Exit(3);
            s_reportPresentThreadsAtExit = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "present threads at exit: 0");
    GTEST_FLAG_SET(death_test_style, style);
}

// The player drives frames with Director::mainLoop alone: the window's events must be handled there too.
TEST_F(WindowTest, FramesOfTheDirectorHandleTheWindowsEvents) {
    if (!useXTest) GTEST_SKIP() << "needs real X events (XTest)";
    const XCalls& x = XCalls::get();
    testkit::TouchRecorder recorder;
    testkit::RecordingIMEDelegate field;
    ASSERT_TRUE(field.attachWithIME());
    director->runWithScene(talvik2d::Scene::create());
    // The X server delivers the faked events when it gets to them: frames until they came, on the clock.
    auto framesUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            x.sync(display, 0);
            director->mainLoop();
        }
        return done();
    };

    pointerTo(30, 20);
    glfwFocusWindow(window);
    x.fakeButton(display, 1, 1, 0);
    x.fakeButton(display, 1, 0, 0);
    x.sync(display, 0);
    ASSERT_TRUE(framesUntil([&] { return recorder.events.size() >= 2; }));
    EXPECT_EQ(recorder.events[0][0].code, Code::BEGAN);
    EXPECT_FLOAT_EQ(recorder.events[0][0].x, 30);
    EXPECT_EQ(recorder.events.back()[0].code, Code::ENDED);

    view->setIMEKeyboardState(true);
    typeKey("q");
    EXPECT_TRUE(framesUntil([&] { return !field.texts.empty(); }));
    EXPECT_EQ(field.texts, (std::vector<std::string>{"q"}));
    view->setIMEKeyboardState(false);

    if (!x.internAtom || !x.sendEvent) GTEST_SKIP() << "no Xlib calls to send a close request";
    EXPECT_FALSE(view->windowShouldClose());
    CloseRequest close;
    close.display = display;
    close.window = xwindow;
    close.messageType = x.internAtom(display, "WM_PROTOCOLS", 0);
    close.data[0] = static_cast<long>(x.internAtom(display, "WM_DELETE_WINDOW", 0));
    ASSERT_NE(x.sendEvent(display, xwindow, 0, 0, &close), 0);
    x.sync(display, 0);
    EXPECT_TRUE(framesUntil([&] { return view->windowShouldClose(); }));
    glfwSetWindowShouldClose(window, GLFW_FALSE);
}

// A layout waiting when a frame starts is done inside that frame: it must not draw a second one.
TEST_F(WindowTest, ALayoutDuringAFrameDrawsNoSecondFrame) {
    director->runWithScene(talvik2d::Scene::create());
    director->mainLoop();
    const unsigned int before = director->getTotalFrames();
    eagl->setNeedsLayout();
    director->mainLoop();
    EXPECT_EQ(director->getTotalFrames(), before + 1);
}

TEST(WindowPresentationChoiceTest, WaysAreTriedFromTheFirstOnAndSamplesSkipSharedMemory) {
    using P = GLFWWindow::Presentation;
    const struct {
        int samples;
        P first;
        std::vector<P> tried;
    } cases[] = {
        {0, P::SHARED_MEMORY, {P::SHARED_MEMORY, P::NATIVE_CONTEXT, P::EGL_CONTEXT}},
        {-1, P::SHARED_MEMORY, {P::SHARED_MEMORY, P::NATIVE_CONTEXT, P::EGL_CONTEXT}},
        {4, P::SHARED_MEMORY, {P::NATIVE_CONTEXT, P::EGL_CONTEXT}}, // the offscreen surface has no samples
        {0, P::NATIVE_CONTEXT, {P::NATIVE_CONTEXT, P::EGL_CONTEXT}},
        {4, P::NATIVE_CONTEXT, {P::NATIVE_CONTEXT, P::EGL_CONTEXT}},
        {0, P::EGL_CONTEXT, {P::EGL_CONTEXT}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLFWWindow::presentationsToTry(c.samples, c.first), c.tried)
            << c.samples << " samples, first " << static_cast<int>(c.first);
}

TEST(WindowPresentationChoiceTest, SharedMemoryTakesOnlyWindowsWhosePixelsAreBGRARows) {
    using Layout = talvik2d::XShmPresenter::PixelLayout;
    const Layout bgrx{true, 32, 0xff0000, 0xff00, 0xff, true, 640 * 4, 640};
    const auto with = [&](auto change) {
        Layout layout = bgrx;
        change(layout);
        return layout;
    };
    const struct {
        const char* what;
        Layout layout;
        bool taken;
    } cases[] = {
        {"24-bit colour in 32-bit pixels, blue byte first", bgrx, true},
        {"not true colour", with([](Layout& l) { l.trueColor = false; }), false},
        {"16-bit pixels", with([](Layout& l) { l.bitsPerPixel = 16; }), false},
        {"red and blue swapped", with([](Layout& l) { std::swap(l.redMask, l.blueMask); }), false},
        {"most significant byte first", with([](Layout& l) { l.leastSignificantByteFirst = false; }), false},
        {"rows padded past the width", with([](Layout& l) { l.bytesPerLine += 64; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(talvik2d::XShmPresenter::takesBGRARows(c.layout), c.taken) << c.what;
}

TEST(WindowFallbackTest, NoDisplayMeansAnOffscreenView) {
    std::optional<std::string> saved;
    if (const char* d = std::getenv("DISPLAY")) saved = d;
    unsetenv("DISPLAY");
    ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::WINDOW);
    ZQEAGLView* view = ZQEAGLView::viewWithFrame(Rect(0, 0, 16, 16));
    ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::OFFSCREEN);
    if (saved) setenv("DISPLAY", saved->c_str(), 1);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isWindow());
    EXPECT_EQ(view->getWidth(), 16);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// A server of the test's own, which it may end: not the one in DISPLAY, which is left as it was.
bool startOwnServer(testkit::XvfbServer& server) {
    std::optional<std::string> saved;
    if (const char* d = std::getenv("DISPLAY")) saved = d;
    unsetenv("DISPLAY");
    const bool started = server.start();
    if (saved) setenv("DISPLAY", saved->c_str(), 1);
    return started;
}

// The part of ABrokenDisplayConnectionFailsItsWritesInsteadOfEndingTheProcess run in a process of its own: a
// display opened the engine's way, then, once the parent has ended the server, raw requests written to its
// socket, as the display's libraries write them.
constexpr const char* kPipeChildGate = "TALVIK_PIPE_CHILD_GATE";
constexpr int kWriteFailed = 21, kWritesTaken = 22, kNoConnection = 23;

TEST(DisplayPipeChild, WritesToTheSocketOfAnEndedDisplay) {
    const char* gate = std::getenv(kPipeChildGate);
    if (!gate) GTEST_SKIP() << "run by DisplayPipeTest in a process of its own";
    void* display = talvik2d::DisplayConnection::open(nullptr);
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    auto connectionNumber = xlib ? reinterpret_cast<int (*)(void*)>(::dlsym(xlib, "XConnectionNumber")) : nullptr;
    if (!display || !connectionNumber) std::_Exit(kNoConnection);
    const int fd = connectionNumber(display);
    std::ofstream(std::string(gate) + ".opened") << "opened\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(std::string(gate) + ".go") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const unsigned char noOperation[4] = {127, 0, 1, 0};
    for (int i = 0; i < 200; ++i) {
        if (::write(fd, noOperation, sizeof noOperation) < 0 && errno == EPIPE) std::_Exit(kWriteFailed);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::_Exit(kWritesTaken);
}

// A display whose server ended beneath an open connection: the next writes fail (and Xlib then reads the loss)
// instead of the process ending with SIGPIPE, which a window's player met when its client was killed.
TEST(DisplayPipeTest, ABrokenDisplayConnectionFailsItsWritesInsteadOfEndingTheProcess) {
    testkit::XvfbServer server;
    if (!startOwnServer(server)) GTEST_SKIP() << "no X display: " << server.error();
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string gate = (std::filesystem::temp_directory_path() / ("talvik-pipe-" + std::to_string(getpid()))).string();
    std::filesystem::remove(gate + ".opened");
    std::filesystem::remove(gate + ".go");
    testkit::PlayerRun run;
    std::thread child([&] {
        run = testkit::runCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX DISPLAY=" + server.display() + " " +
                                  kPipeChildGate + "=" + gate + " timeout 120 '" +
                                  std::string(self, static_cast<size_t>(n)) +
                                  "' --gtest_filter=DisplayPipeChild.* 2>&1");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(gate + ".opened") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    std::ofstream(gate + ".go") << "go\n";
    child.join();
    std::filesystem::remove(gate + ".opened");
    std::filesystem::remove(gate + ".go");
    EXPECT_EQ(run.exitCode, kWriteFailed) << run.output;
}

// The part of WindowDisplayLossTest run in a process of its own (a lost display stays lost for the process):
// a window made the way kLossChildWay names, on the display in DISPLAY, and three frames drawn on it. Its exit
// status says what became of the display; an exit of Xlib's own, a crash or an endless wait says the rest.
constexpr const char* kLossChildWay = "TALVIK_WINDOW_LOSS_WAY";
constexpr int kDisplayKept = 10, kDisplayLost = 11, kAnotherWay = 12;

TEST(WindowDisplayLossChild, MakesAWindowAndDrawsThreeFrames) {
    const char* way = std::getenv(kLossChildWay);
    if (!way) GTEST_SKIP() << "run by WindowDisplayLossTest in a process of its own";
    const auto wanted = static_cast<GLFWWindow::Presentation>(std::atoi(way));
    GLFWWindow::setFirstPresentation(wanted);
    {
        std::unique_ptr<GLFWWindow> window = GLFWWindow::create(64, 48, "display loss", 0, nullptr);
        if (window && window->presentation() != wanted) std::_Exit(kAnotherWay);
        for (int frame = 0; window && frame < 3 && !window->shouldClose(); ++frame) {
            window->makeCurrent();
            glClearColor(0.1f * frame, 0.5f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            window->swapBuffers();
            window->finishFrames();
            GLFWWindow::pollEvents();
        }
    } // and its teardown, which must return on a lost display too
    if (GLFWWindow::displayLost())
        std::printf("display lost: %s\n", talvik2d::DisplayConnection::reason().c_str());
    std::fflush(stdout);
    std::_Exit(GLFWWindow::displayLost() ? kDisplayLost : kDisplayKept);
}

// A window made with a context of its own (the display's own GL or EGL's, which the player takes when shared
// memory fails), whose display ends at any point between connecting and the first frames (GLFW's start, the
// window, the context's calls to the server, the first swaps): it is lost, every time, and the process goes
// on to say so (Mesa's EGL for X crashes on a connection that closes while it sets up its screen). The display ends at chosen points of the
// exchange, each the same every run.
class WindowDisplayLossTest : public ::testing::TestWithParam<GLFWWindow::Presentation> {
protected:
    testkit::PlayerRun makeWindowThrough(const testkit::CuttingDisplay& display) {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return {};
        // Not sharded: the one test must run there.
        return testkit::runCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX DISPLAY=" + display.display() +
                                   " " + kLossChildWay + "=" + std::to_string(static_cast<int>(GetParam())) +
                                   " timeout 120 '" + std::string(self, static_cast<size_t>(n)) +
                                   "' --gtest_filter=WindowDisplayLossChild.* 2>&1");
    }
};

TEST_P(WindowDisplayLossTest, ADisplayEndingWhileTheWindowIsMadeIsLostAndTheProcessGoesOn) {
    testkit::XvfbServer server;
    if (!startOwnServer(server)) GTEST_SKIP() << "no X display: " << server.error();
    size_t whole = 0;
    std::vector<size_t> setups;
    {
        testkit::CuttingDisplay display;
        ASSERT_TRUE(display.start(server.display(), testkit::CuttingDisplay::kNoCut));
        const testkit::PlayerRun run = makeWindowThrough(display);
        display.stop();
        if (run.exitCode == kAnotherWay) GTEST_SKIP() << "no such window on this display";
        ASSERT_EQ(run.exitCode, kDisplayKept) << run.output;
        whole = display.served();
        setups = display.setupEnds();
        ASSERT_FALSE(setups.empty());
        ASSERT_GT(whole, setups.back());
    }
    // Each connection's first replies after its set-up (inside XOpenDisplay), points spread over the rest (the
    // most of it GLFW's start or the display's GL configurations), and points closer and closer to the end: the
    // context, the window shown, the first frames.
    std::vector<size_t> cuts(setups);
    constexpr int kParts = 6;
    for (int part = 1; part < kParts; ++part) cuts.push_back(setups[0] + (whole - setups[0]) * part / kParts);
    for (size_t back = 16384; back >= 32; back /= 2)
        if (whole - back > setups[0]) cuts.push_back(whole - back);
    for (size_t cut : cuts) {
        testkit::CuttingDisplay display;
        ASSERT_TRUE(display.start(server.display(), cut));
        const testkit::PlayerRun run = makeWindowThrough(display);
        display.stop();
        EXPECT_EQ(run.exitCode, kDisplayLost) << "cut at " << cut << " of " << whole << "\n" << run.output;
        EXPECT_TRUE(run.contains("display lost: ")) << "cut at " << cut << " of " << whole << "\n" << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Presentations, WindowDisplayLossTest,
                         ::testing::Values(GLFWWindow::Presentation::NATIVE_CONTEXT,
                                           GLFWWindow::Presentation::EGL_CONTEXT),
                         [](const ::testing::TestParamInfo<GLFWWindow::Presentation>& info) {
                             return info.param == GLFWWindow::Presentation::NATIVE_CONTEXT ? "NativeContext"
                                                                                            : "EGLContext";
                         });

} // namespace
