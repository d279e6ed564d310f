#include "device/linux/DisplayConnection.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <vector>

namespace talvik2d {

namespace {

std::atomic<bool> s_lost{false};
std::atomic<bool> s_installed{false};
std::mutex s_mutex; // the reason and the windows: the handlers run on whichever thread read the connection
std::string s_reason;
std::vector<unsigned long> s_windows;
std::vector<Display*> s_displays; // those whose exit handler is onIOErrorExit
// Where this thread's connect leaves open when the display it is connecting goes.
thread_local std::jmp_buf* t_connecting = nullptr;
std::atomic<int> s_reported{0};
constexpr int kMostReported = 5;

void markLost(const char* reason) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_reason.empty()) s_reason = reason;
    s_lost = true;
}

bool watched(Display* display) {
    std::lock_guard<std::mutex> lock(s_mutex);
    return std::find(s_displays.begin(), s_displays.end(), display) != s_displays.end();
}

// Called first; Xlib calls the display's exit handler after it.
int onIOError(Display* display) {
    markLost("the connection to the display was closed");
    // A display still being connected has Xlib's own exit handler, which would end the process here (it was
    // read before this handler was called): the connecting call is left instead. Only C frames lie between.
    if (t_connecting && !watched(display)) std::longjmp(*t_connecting, 1);
    return 0;
}

// Returns instead of exiting: the connection is marked broken and its calls return at once from now on.
void onIOErrorExit(Display*, void*) { markLost("the connection to the display was closed"); }

// Xlib's default prints the error and exits. Here an error on a watched window (destroyed beneath the
// process) loses the display; any other is reported and the run goes on.
int onProtocolError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        bool watched = false;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            watched = std::find(s_windows.begin(), s_windows.end(), error->resourceid) != s_windows.end();
        }
        if (watched) {
            markLost("the window was destroyed");
            return 0;
        }
    }
    // stderr, not the engine's log: this may run on the present thread, which must not make a director.
    if (s_reported.fetch_add(1) < kMostReported) {
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
                     error->minor_code, error->resourceid);
    }
    return 0;
}

// A write to a connection the display closed must fail, so that Xlib reads the loss and calls the handler
// above, not end the process with SIGPIPE. Left as it is when the process chose its own way.
void ignoreBrokenPipes() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void installHandlers() {
    if (!s_installed.exchange(true)) {
        ignoreBrokenPipes();
        XSetIOErrorHandler(onIOError);
    }
    XSetErrorHandler(onProtocolError);
}

// Where this thread's survive leaves make on a fault, and the connection that must have closed for that.
thread_local sigjmp_buf* t_surviving = nullptr;
thread_local int t_survivingConnection = -1;
struct sigaction s_previousSegv;
struct sigaction s_previousBus;

// Only calls safe in a signal handler: the peer's end of the socket is looked at, nothing read.
bool connectionClosed(int fd) {
    pollfd connection{fd, POLLRDHUP, 0};
    return fd >= 0 && ::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void onFault(int signal, siginfo_t*, void*) {
    if (t_surviving && connectionClosed(t_survivingConnection)) siglongjmp(*t_surviving, 1);
    // Not a loss: the previous action takes the fault again when the instruction runs again.
    sigaction(signal, signal == SIGSEGV ? &s_previousSegv : &s_previousBus, nullptr);
}

} // namespace

void DisplayConnection::watch(void* display) {
    if (!display) return;
    installHandlers();
    auto* dpy = static_cast<Display*>(display);
    XSetIOErrorExitHandler(dpy, onIOErrorExit, nullptr);
    std::lock_guard<std::mutex> lock(s_mutex);
    if (std::find(s_displays.begin(), s_displays.end(), dpy) == s_displays.end()) s_displays.push_back(dpy);
}

bool DisplayConnection::connect(bool (*open)(void*), void* context) {
    installHandlers();
    std::jmp_buf leave;
    std::jmp_buf* const outer = t_connecting;
    t_connecting = &leave;
    volatile bool opened = false;
    if (setjmp(leave) == 0) opened = open(context);
    t_connecting = outer;
    if (!s_lost) return opened;
    // Left where the window library had its own protocol error handler in place, maybe.
    XSetErrorHandler(onProtocolError);
    return false;
}

void* DisplayConnection::open(const char* name) {
    struct Opening {
        const char* name;
        Display* display;
    } opening{name, nullptr};
    const bool opened = connect(
        [](void* context) {
            auto* o = static_cast<Opening*>(context);
            o->display = XOpenDisplay(o->name);
            if (o->display) watch(o->display);
            return o->display != nullptr;
        },
        &opening);
    // One that went meanwhile is left as it is: no call on it returns for sure.
    return opened ? opening.display : nullptr;
}

bool DisplayConnection::survive(void* display, bool (*make)(void*), void* context) {
    if (!display || s_lost) return false;
    struct sigaction fault {};
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, &s_previousSegv);
    sigaction(SIGBUS, &fault, &s_previousBus);
    sigjmp_buf leave;
    t_survivingConnection = ConnectionNumber(static_cast<Display*>(display));
    t_surviving = &leave;
    volatile bool made = false;
    // The mask too: the fault's signal is blocked while its handler runs.
    const bool faulted = sigsetjmp(leave, 1) != 0;
    if (!faulted) made = make(context);
    t_surviving = nullptr;
    sigaction(SIGSEGV, &s_previousSegv, nullptr);
    sigaction(SIGBUS, &s_previousBus, nullptr);
    if (faulted) {
        markLost("the connection to the display was closed");
        XSetErrorHandler(onProtocolError); // left where the window library had its own in place, maybe
    }
    return made && !s_lost;
}

void DisplayConnection::forget(void* display) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_displays.erase(std::remove(s_displays.begin(), s_displays.end(), static_cast<Display*>(display)),
                     s_displays.end());
}

void DisplayConnection::watchWindow(unsigned long window) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (window && std::find(s_windows.begin(), s_windows.end(), window) == s_windows.end()) s_windows.push_back(window);
}

void DisplayConnection::forgetWindow(unsigned long window) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_windows.erase(std::remove(s_windows.begin(), s_windows.end(), window), s_windows.end());
}

void DisplayConnection::keepHandlers() {
    if (s_installed) XSetErrorHandler(onProtocolError);
}

bool DisplayConnection::lost() { return s_lost; }

bool DisplayConnection::stillThere(void* display) {
    if (s_lost) return false;
    if (display) XSync(static_cast<Display*>(display), False);
    return !s_lost;
}

std::string DisplayConnection::reason() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_reason;
}

} // namespace talvik2d
