#include "director/Console.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <random>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

#include "device/FileUtils.h"
#include "device/GLView.h"
#include "device/linux/AtomicFile.h"
#include "renderer/TextureCache.h"
#include "runtime/Base64.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char kTouchHelp[] = "available touch directives:\n"
                          "\ttap x y: simulate touch tap at (x,y)\n"
                          "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

const char kTouchInvalid[] = "touch: invalid arguments.\n";

// These two replies carry their terminating zero.
const char kUploadInvalidName[] = "upload: invalid file name!\n";
const char kUploadCannotCreate[] = "can't create file!\n";
const char kUploadTooLarge[] = "upload: file too large!\n";

// Moves past this many points would take the loop beyond what a float counts in steps of one (and
// flood the main thread with posted touches); such a swipe is refused.
constexpr float kMaxSwipeSpan = 65536.0f;

// Bytes that may not appear in an uploaded file's name.
bool isForbiddenNameByte(char c) {
    static const char kForbidden[] = ":/\\?%*<>\"|\r\n\t";
    // The zero byte too: the name would be cut there on its way to the file system.
    return c == '\0' || std::memchr(kForbidden, c, sizeof kForbidden - 1) != nullptr;
}

void sendBytes(int fd, const char* bytes, size_t count) { (void)::send(fd, bytes, count, MSG_NOSIGNAL); }

// One byte from the descriptor: 1, 0 at the end of the stream, -1 on an error. Interrupted reads are
// retried; counting them as reads would drop or shift the bytes of an upload.
ssize_t receiveByte(int fd, char* c) {
    for (;;) {
        const ssize_t n = ::recv(fd, c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// The writable path as the first upload found it; main thread only.
std::string& uploadDirectory() {
    static std::string directory;
    return directory;
}

// Main thread: a fresh file for the name directly inside the writable path, renamed over the name once the upload
// ends; false when it cannot be made. The name holds no separator (checked by the caller). What is at the name is
// never opened: a symbolic link, a folder or a pipe there refuses the upload, and a file (a hard link to one
// outside too) is replaced as a name, so nothing outside the writable path is written.
bool openUploadedFile(const std::string& name, FreshFile* out) {
    FileUtils* files = FileUtils::getInstance();
    std::string& directory = uploadDirectory();
    if (directory.empty() && files) directory = files->getWritablePath();
    if (directory.empty()) return false;
    std::string path = directory;
    if (path.back() != '/') path += '/'; // else the name would extend the folder's own name
    path += name;
    if (files) path = files->getSuitableFOpen(path);
    return namesAFileOrNothing(path) && out->create(path, 0644);
}

bool writeUploadedBytes(FreshFile& out, const std::string& name, size_t already, const unsigned char* bytes,
                        size_t count) {
    if (out.write(bytes, count)) return true;
    log("Console: upload of \"%s\" cut after %zu bytes: %s", name.c_str(), already, std::strerror(errno));
    return false;
}

GLView* directorView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

} // namespace

Console::Console() : _mainThread(std::this_thread::get_id()) {
    FD_ZERO(&_read_set);
    using std::placeholders::_1;
    using std::placeholders::_2;
    const Command commands[] = {
        {"allocator", "Display allocator diagnostics for all allocators",
         std::bind(&Console::commandAllocator, this, _1, _2)},
        {"config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2)},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
         [this](int fd, const std::string& args) {
             if (args == "on" || args == "off") {
                 setForwarding(args == "on");
             } else {
                 sendFormatted(fd, "Debug message is: %s\n", isForwarding() ? "on" : "off");
             }
         }},
        {"exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2)},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
         std::bind(&Console::commandFileUtils, this, _1, _2)},
        {"fps", "Turn on / off the FPS. Args: [on | off] ",
         [](int, const std::string& args) {
             if (args != "on" && args != "off") return;
             const bool on = args == "on";
             postToMainThread([on] {
                 if (Director* director = Director::getInstance()) director->setDisplayStats(on);
             });
         }},
        {"help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2)},
        {"projection", "Change or print the current projection. Args: [2d | 3d]",
         std::bind(&Console::commandProjection, this, _1, _2)},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
         std::bind(&Console::commandResolution, this, _1, _2)},
        {"scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2)},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] ",
         std::bind(&Console::commandTextures, this, _1, _2)},
        {"director", "director commands, type -h or [director help] to list supported directives",
         std::bind(&Console::commandDirector, this, _1, _2)},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         std::bind(&Console::commandTouch, this, _1, _2)},
        {"upload", "upload file. Args: [filename base64_encoded_data]",
         std::bind(&Console::commandUpload, this, _1, _2)},
        {"version", "print version string ",
         [](int fd, const std::string&) { sendFormatted(fd, "%s\n", talvik2dVersion()); }},
    };
    for (const Command& command : commands) addCommand(command);
}

Console::~Console() {
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
}

void Console::log(const char* text) {
    if (!_sendDebugStrings.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.emplace_back(text);
}

std::vector<std::string> Console::takeQueuedLines() {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    std::vector<std::string> out;
    out.swap(_DebugStrings);
    return out;
}

size_t Console::queuedLineCount() {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    return _DebugStrings.size();
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buf[16386];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    sendBytes(fd, buf, len);
}

void Console::sendPrompt(int fd) { sendBytes(fd, "> ", 2); }

void Console::addCommand(const Command& cmd) { _commands[cmd.name] = cmd; }

bool Console::runCommand(const std::string& name, int fd, const std::string& args) {
    auto found = _commands.find(name);
    if (found == _commands.end() || !found->second.callback) return false;
    found->second.callback(fd, args);
    return true;
}

// ---- threads ----

void Console::postToMainThread(std::function<void()> work) {
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) {
        talvik2d::log("%s", "Console: no scheduler, command dropped");
        return;
    }
    scheduler->performFunctionInTalvikThread(work);
}

void Console::postLoopRequest(std::function<void()> request) {
    std::lock_guard<std::mutex> lock(_loopRequestsMutex);
    _loopRequests.push_back(std::move(request));
}

void Console::performLoopRequests() {
    std::vector<std::function<void()>> requests;
    {
        std::lock_guard<std::mutex> lock(_loopRequestsMutex);
        if (_loopRequests.empty()) return;
        requests.swap(_loopRequests);
    }
    for (auto& request : requests) request();
}

// ---- text helpers ----

std::vector<std::string> Console::splitText(const std::string& text) {
    std::vector<std::string> words;
    if (text.empty()) return words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

bool Console::isFloatText(const std::string& text) {
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.eof();
}

ssize_t Console::readSocketLine(int fd, char* buffer, size_t maxLength, bool* more) {
    *more = false;
    for (size_t count = 0; count < maxLength; ++count) {
        char c = 0;
        const ssize_t n = receiveByte(fd, &c);
        if (n == 0) return 0;
        if (n < 0) return -1;
        buffer[count] = c;
        if (c == '\n') return static_cast<ssize_t>(count);
    }
    *more = true;
    return static_cast<ssize_t>(maxLength);
}

// ---- handlers ----

void Console::commandAllocator(int fd, const std::string& /*args*/) {
    sendFormatted(fd, "%s",
                  "allocator diagnostics not available. ZQ_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in zqConfig");
}

void Console::commandConfig(int fd, const std::string& /*args*/) {
    postToMainThread([fd] {
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(fd);
    });
}

void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendBytes(fd, kDirectorHelp, sizeof kDirectorHelp - 1);
    } else if (args == "pause") {
        postToMainThread([] {
            if (Director* director = Director::getInstance()) director->pause();
        });
    } else if (args == "stop") {
        postToMainThread([] {
            if (Director* director = Director::getInstance()) director->stopAnimation();
        });
    } else if (args == "resume" || args == "start" || args == "end") {
        // A paused or stopped loop runs no scheduler update, so these reach it at the start of a tick.
        const std::string directive = args;
        postLoopRequest([directive] {
            Director* director = Director::getInstance();
            if (!director) return;
            if (directive == "resume") {
                director->resume();
            } else if (directive == "start") {
                director->startAnimation();
            } else {
                director->end();
            }
        });
    }
}

void Console::commandExit(int fd, const std::string& /*args*/) {
    if (fd >= 0 && fd < FD_SETSIZE) FD_CLR(fd, &_read_set);
    _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([] {
            if (FileUtils* files = FileUtils::getInstance()) files->purgeCachedEntries();
        });
    } else if (args.empty()) {
        postToMainThread([fd] { printFileUtilsReport(fd); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::printFileUtilsReport(int fd) {
    if (FileUtils* files = FileUtils::getInstance()) {
        sendFormatted(fd, "\nSearch Paths:\n");
        for (const std::string& path : files->getSearchPaths()) sendFormatted(fd, "%s\n", path.c_str());
        sendFormatted(fd, "\nResolution Order:\n");
        for (const std::string& order : files->getSearchResolutionsOrder()) sendFormatted(fd, "%s\n", order.c_str());
        sendFormatted(fd, "\nWritable Path:\n");
        sendFormatted(fd, "%s\n", files->getWritablePath().c_str());
        sendFormatted(fd, "\nFull Path Cache:\n");
        for (const auto& entry : files->getFullPathCache())
            sendFormatted(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    sendPrompt(fd);
}

void Console::commandHelp(int fd, const std::string& /*args*/) {
    const char header[] = "\nAvailable commands:\n";
    sendBytes(fd, header, sizeof header); // with its terminating zero
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        sendFormatted(fd, "\t%s", command.name.c_str());
        const size_t length = command.name.size();
        const int tabs = length < 8 ? 3 : length < 16 ? 2 : length < 24 ? 1 : 0;
        for (int i = 0; i < tabs; ++i) sendBytes(fd, "\t", 1);
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args.empty()) {
        postToMainThread([fd] {
            Director* director = Director::getInstance();
            const char* name = "unknown";
            switch (director ? static_cast<int>(director->getProjection()) : -1) {
            case 0:
                name = "2d";
                break;
            case 1:
                name = "3d";
                break;
            case 2:
                name = "custom";
                break;
            default:
                break;
            }
            sendFormatted(fd, "Current projection: %s\n", name);
        });
    } else if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        postToMainThread([projection] {
            if (Director* director = Director::getInstance()) director->setProjection(projection);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    if (args.empty()) {
        postToMainThread([fd] { printWindowReport(fd); });
        return;
    }
    std::istringstream stream(args);
    int width = 0;
    int height = 0;
    int policy = 0;
    stream >> width >> height >> policy; // a number that cannot be read stays 0
    postToMainThread([width, height, policy] {
        if (GLView* view = directorView())
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
    });
}

void Console::printWindowReport(int fd) {
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    const Size points = director ? director->getWinSize() : Size::ZERO;
    const Size pixels = director ? director->getWinSizeInPixels() : Size::ZERO;
    const Size design = view ? view->getDesignResolutionSize() : Size::ZERO;
    const int policy = static_cast<int>(view ? view->getResolutionPolicy() : ResolutionPolicy::UNKNOWN);
    const Rect visible = view ? view->getVisibleRect() : Rect::ZERO;
    sendFormatted(fd,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string& /*args*/) {
    postToMainThread([fd] { printSceneGraphReport(fd); });
}

void Console::printSceneGraphReport(int fd) {
    sendBytes(fd, "\n", 1);
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    const int total = scene ? printSceneGraph(fd, scene, 0) : 0;
    sendFormatted(fd, "Total Nodes: %d\n", total);
    sendPrompt(fd);
}

int Console::printSceneGraph(int fd, Node* node, int level) {
    for (int i = 0; i < level; ++i) sendBytes(fd, "-", 1);
    sendFormatted(fd, " %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren()) total += printSceneGraph(fd, child, level + 1);
    return total;
}

void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([] {
            Director* director = Director::getInstance();
            if (TextureCache* cache = director ? director->getTextureCache() : nullptr) cache->removeAllTextures();
        });
    } else if (args.empty()) {
        postToMainThread([fd] {
            Director* director = Director::getInstance();
            TextureCache* cache = director ? director->getTextureCache() : nullptr;
            sendFormatted(fd, "%s", cache ? cache->getCachedTextureInfo().c_str() : "");
            sendPrompt(fd);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::postTouch(int phase, float x, float y) {
    postToMainThread([this, phase, x, y] {
        GLView* view = directorView();
        if (!view) return;
        const intptr_t id = getTouchId();
        if (phase == 0) {
            view->handleTouchesBegin(1, &id, &x, &y);
        } else if (phase == 1) {
            view->handleTouchesMove(1, &id, &x, &y);
        } else {
            view->handleTouchesEnd(1, &id, &x, &y);
        }
    });
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendBytes(fd, kTouchHelp, sizeof kTouchHelp - 1);
        return;
    }
    const std::vector<std::string> words = splitText(args);
    if (words.empty()) return;
    const bool tap = words[0] == "tap";
    if (!tap && words[0] != "swipe") return;

    const size_t needed = tap ? 3 : 5;
    bool valid = words.size() == needed;
    for (size_t i = 1; valid && i < needed; ++i) valid = isFloatText(words[i]);
    float p[4] = {};
    for (size_t i = 1; valid && i < needed; ++i) p[i - 1] = static_cast<float>(utils::stringToFloat(words[i].c_str()));
    if (valid && !tap) valid = std::fabs(p[0] - p[2]) <= kMaxSwipeSpan && std::fabs(p[1] - p[3]) <= kMaxSwipeSpan;
    if (!valid) {
        sendBytes(fd, kTouchInvalid, sizeof kTouchInvalid - 1);
        return;
    }

    // Ids of their own: reseeding the C library's generator here would undo the game's seed (and race the
    // main thread's draws from this thread).
    thread_local std::minstd_rand touchIds(static_cast<unsigned int>(std::time(nullptr)));
    setTouchId(static_cast<int>(touchIds() & 0x7FFFFFFF));

    if (tap) {
        const float x = p[0];
        const float y = p[1];
        postToMainThread([this, x, y] {
            GLView* view = directorView();
            if (!view) return;
            const intptr_t id = getTouchId();
            view->handleTouchesBegin(1, &id, &x, &y);
            view->handleTouchesEnd(1, &id, &x, &y);
        });
        return;
    }

    const float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    postTouch(0, x1, y1);
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    float x = x1;
    float y = y1;
    // Steps of one along the longer side; the shorter one follows in proportion.
    if (dx > dy) {
        while (dx > 1) {
            x += x1 < x2 ? 1.0f : x1 > x2 ? -1.0f : 0.0f;
            y += y1 < y2 ? dy / dx : y1 > y2 ? -dy / dx : 0.0f;
            postTouch(1, x, y);
            dx -= 1;
        }
    } else {
        while (dy > 1) {
            x += x1 < x2 ? dx / dy : x1 > x2 ? -dx / dy : 0.0f;
            y += y1 < y2 ? 1.0f : y1 > y2 ? -1.0f : 0.0f;
            postTouch(1, x, y);
            dy -= 1;
        }
    }
    postTouch(2, x2, y2);
}

void Console::commandUpload(int fd, const std::string& /*args*/) {
    std::string name;
    bool forbidden = false;
    for (int i = 0; i < 511; ++i) {
        char c = 0;
        if (receiveByte(fd, &c) != 1 || c == ' ') break;
        if (isForbiddenNameByte(c)) {
            forbidden = true;
            break;
        }
        name.push_back(c);
    }
    // Without a separator the only names that do not denote a file inside the folder are these.
    if (forbidden || name.empty() || name == "." || name == "..") {
        sendBytes(fd, kUploadInvalidName, sizeof kUploadInvalidName);
        return;
    }

    // The file is made before any data is read, so a refusal comes before the client sends it all.
    const size_t maxBytes = getMaxUploadBytes();
    FreshFile out;
    bool made = false;
    if (std::this_thread::get_id() == _mainThread) {
        made = openUploadedFile(name, &out);
    } else {
        // The writable path belongs to the file utilities, which live on the main thread. A loop request
        // runs at the next tick even while the loop is paused or stopped; a console destroyed first drops
        // it, which breaks the promise.
        auto opened = std::make_shared<std::promise<std::pair<bool, FreshFile>>>();
        std::future<std::pair<bool, FreshFile>> result = opened->get_future();
        postLoopRequest([opened, name] {
            FreshFile file;
            const bool ok = openUploadedFile(name, &file);
            opened->set_value({ok, std::move(file)});
        });
        try {
            std::pair<bool, FreshFile> got = result.get();
            made = got.first;
            out = std::move(got.second);
        } catch (const std::future_error&) {
            made = false;
        }
    }
    if (!made) {
        sendBytes(fd, kUploadCannotCreate, sizeof kUploadCannotCreate);
        return;
    }

    size_t written = 0;
    bool writing = true;
    for (;;) {
        char chunk[4] = {'=', '=', '=', '='};
        bool more = false;
        readSocketLine(fd, chunk, sizeof chunk, &more);
        if (!more) break;
        unsigned char* decoded = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(chunk), sizeof chunk, &decoded);
        if (decoded && length > 0 && writing) {
            if (written + static_cast<size_t>(length) > maxBytes) {
                // What follows stays unread; a partial file is not left behind.
                std::free(decoded);
                out.abandon();
                talvik2d::log("Console: upload of \"%s\" refused beyond %zu bytes", name.c_str(), maxBytes);
                sendBytes(fd, kUploadTooLarge, sizeof kUploadTooLarge);
                return;
            }
            writing = writeUploadedBytes(out, name, written, decoded, static_cast<size_t>(length));
            written += static_cast<size_t>(length);
        }
        std::free(decoded);
    }
    // What arrived replaces the file at the name, a cut stream's decoded part too.
    if (!out.commit(false)) talvik2d::log("Console: upload of \"%s\" cannot be stored", name.c_str());
    FileUtils::noteFilesChanged();
}

} // namespace talvik2d
