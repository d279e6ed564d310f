// Plays a game folder: boots the engine and the game's scripts, then runs frames offscreen (or in a window).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <chipmunk/chipmunk.h>

#include <GLES2/gl2.h>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/OffscreenGLView.h"
#include "device/DriverPacing.h"
#include "device/FileUtils.h"
#include "device/linux/DisplayConnection.h"
#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/FrameHeap.h"
#include "device/linux/GLFWWindow.h"
#include "device/linux/TextInputUnits.h"
#include "device/linux/GLViewImpl.h"
#include "device/linux/ZQDirectorCaller.h"
#include "device/linux/ZQEAGLView.h"
#include "device/linux/ZQES2Renderer.h"
#include "scripting/js-bindings/manual/host/ScriptInterrupt.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/ScriptLogEcho.h"
#include "renderer/GLDispatch.h"
#include "renderer/Renderer.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/RandomSource.h"

namespace {

// A key of --type: a character (UTF-8), or the backspace or return key when the text is empty.
struct TypedKey {
    enum class Kind { TEXT, BACKSPACE, RETURN } kind = Kind::TEXT;
    std::string text;
};

// --type's text as keys: \n (a backslash, then n) is the return key, \b the backspace key, \\ a backslash.
// False for another escape or for text that is not UTF-8.
bool typedKeys(const std::string& text, std::vector<TypedKey>& keys) {
    if (!talvik2d::textunits::isValidUtf8(text)) return false;
    for (size_t i = 0; i < text.size();) {
        TypedKey key;
        if (text[i] == '\\') {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (next == 'n')
                key.kind = TypedKey::Kind::RETURN;
            else if (next == 'b')
                key.kind = TypedKey::Kind::BACKSPACE;
            else if (next == '\\')
                key.text = "\\";
            else
                return false;
            i += 2;
        } else {
            // A whole character: its lead byte and the continuation bytes after it.
            size_t end = i + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            key.text = text.substr(i, end - i);
            i = end;
        }
        keys.push_back(key);
    }
    return true;
}

struct Options {
    std::string gameFolder;
    long frames = -1; // not given: a window runs until closed, an offscreen run for kOffscreenFrames
    std::string screenshot;
    bool window = false;
    int width = 640;
    int height = 960;
    float fixedStep = 1.0f / 60;
    bool fixedStepGiven = false; // a window run steps by the clock unless told otherwise
    long seed = -1;              // the C library's own start when not given
    bool stats = false;
    bool finishFrames = false;   // each frame's GL work waited for before the next frame starts
    bool unpaced = false;        // a window's frames back to back, as offscreen, not at the animation interval
    bool driverHeap = false;     // the heap GL calls take, counted and printed with the stats
    std::vector<TypedKey> typed; // --type's keys
    double scriptWarning = 3;    // seconds one call into the scripts runs before it is told of (0: never)
    double scriptLimit = 0;      // seconds one call may run (0: no bound)
};

// The most seconds --script-warning and --script-limit take.
constexpr double kMostScriptSeconds = 86400;

// An offscreen run nobody watches stops by itself: ten seconds of game time at the default step.
constexpr long kOffscreenFrames = 600;

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: talvik-player GAME_FOLDER [options]\n"
                 "  --frames N            stop after N frames (offscreen runs default to 600; a window\n"
                 "                        runs until it is closed)\n"
                 "  --screenshot FILE     write the last frame as a PNG\n"
                 "  --window              play in a window (offscreen when there is no display)\n"
                 "  --size WxH            size of the view in pixels (default 640x960)\n"
                 "  --fixed-step SECONDS  time step of every frame (offscreen the default is 1/60, in a window\n"
                 "                        the time that passed; 0 for the wall clock)\n"
                 "  --seed N              seed of the engine's random numbers (particle emission and the like)\n"
                 "  --type TEXT           type TEXT, a key a frame, into the edit box or text field that holds\n"
                 "                        the keyboard (from the frame after it takes it); \\n is the return key,\n"
                 "                        \\b the backspace key, \\\\ a backslash\n"
                 "  --stats               print ms per frame (median, 95th percentile, slowest) and draw calls\n"
                 "                        per frame at the end, leaving out the first frames as a warm-up, and\n"
                 "                        the resident memory (all, and its anonymous part) after a tenth of\n"
                 "                        the frames and at the end,\n"
                 "                        and when the first frame ended on the monotonic clock\n"
                 "  --finish-frames       wait for each frame's drawing to end before the next frame (for\n"
                 "                        timing frames against a loop that does the same)\n"
                 "  --frame-end WAY       end every frame one way, at-once or handed-over, instead of the way\n"
                 "                        the frames' own measure chooses (for benchmarks)\n"
                 "  --driver-heap         with --stats: also print the heap the GL driver took inside GL calls\n"
                 "                        (at the end and at its most); every GL call is slower for it\n"
                 "  --script-warning SECONDS  say so on stderr, with the script's stack, when one call into the\n"
                 "                        game's scripts has run SECONDS without returning (default 3; 0 never)\n"
                 "  --script-limit SECONDS    end the run when one call into the game's scripts runs longer than\n"
                 "                        SECONDS: its stack, then exit status 1 (default: no bound)\n"
                 "  --unpaced             a window plays its frames back to back, as an offscreen run does,\n"
                 "                        not one an animation interval (for benchmarks and tests)\n"
                 "  --help                this text\n"
                 "exit status: 0 when the game ran (or called close(), or its window was closed), 1 for a bad\n"
                 "command line, a game that cannot run (no main.js, one that cannot be read or does not\n"
                 "compile), a main.js that threw while it was evaluated, a call past --script-limit, a size\n"
                 "past what the GL context can draw, a screenshot not written or a window whose display went\n"
                 "away; SIGINT and SIGTERM end the run as they end any program (a shell shows 130 and 143)\n");
}

// A whole number of digits only, at most `most`.
bool wholeNumber(const char* text, unsigned long long most, unsigned long long& value) {
    if (!text || !*text) return false;
    value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        const unsigned digit = static_cast<unsigned>(*c - '0');
        // Checked before it is added: a number past the type's range would wrap around under the bound.
        if (digit > most || value > (most - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A number of seconds from 0 to `most`.
bool seconds(const char* text, double most, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && end && !*end && std::isfinite(value) && value >= 0 && value <= most;
}

// The largest side --size takes before the GL context is asked; the context's own limit is checked then.
constexpr unsigned long long kMostSizeParsed = 1ULL << 30;

// What parse() found: the options, or why the command line is wrong (the message names the culprit).
enum class Parsed { RUN, HELP, BAD };

Parsed parse(int argc, char** argv, Options& options, std::string& problem) {
    auto bad = [&](const std::string& message) {
        problem = message;
        return Parsed::BAD;
    };
    auto quoted = [](const char* text) { return "'" + std::string(text) + "'"; };
    static const char* const kTakesValue[] = {"--frames", "--screenshot", "--size",           "--fixed-step",
                                              "--type",   "--seed",       "--script-warning", "--script-limit"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Parsed::HELP;
        if (arg == "--window") {
            options.window = true;
            continue;
        }
        if (arg == "--stats") {
            options.stats = true;
            continue;
        }
        if (arg == "--finish-frames") {
            options.finishFrames = true;
            continue;
        }
        if (arg == "--frame-end" && i + 1 < argc &&
            (std::strcmp(argv[i + 1], "at-once") == 0 || std::strcmp(argv[i + 1], "handed-over") == 0)) {
            // Read where the view's context is made.
            ::setenv("TALVIK_FRAME_END", argv[++i], 1);
            continue;
        }
        if (arg == "--driver-heap") {
            options.driverHeap = true;
            continue;
        }
        if (arg == "--unpaced") {
            options.unpaced = true;
            continue;
        }
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), arg) != std::end(kTakesValue)) {
            if (i + 1 >= argc) return bad(arg + " wants a value");
            const char* value = argv[++i];
            unsigned long long number = 0;
            if (arg == "--frames") {
                if (!wholeNumber(value, static_cast<unsigned long long>(LONG_MAX), number))
                    return bad("--frames wants a whole number of frames, not " + quoted(value));
                options.frames = static_cast<long>(number);
            } else if (arg == "--screenshot") {
                if (!*value) return bad("--screenshot wants a file name");
                options.screenshot = value;
            } else if (arg == "--size") {
                const char* x = std::strchr(value, 'x');
                const std::string width = x ? std::string(value, x) : std::string(value);
                unsigned long long w = 0, h = 0;
                if (!x || !wholeNumber(width.c_str(), kMostSizeParsed, w) || !wholeNumber(x + 1, kMostSizeParsed, h) ||
                    w == 0 || h == 0)
                    return bad("--size wants WIDTHxHEIGHT in pixels, each at least 1, not " + quoted(value));
                options.width = static_cast<int>(w);
                options.height = static_cast<int>(h);
            } else if (arg == "--fixed-step") {
                char* end = nullptr;
                const float step = std::strtof(value, &end);
                if (!*value || !end || *end || !std::isfinite(step) || step < 0)
                    return bad("--fixed-step wants a number of seconds, 0 or more, not " + quoted(value));
                options.fixedStep = step;
                options.fixedStepGiven = true;
            } else if (arg == "--type") {
                options.typed.clear();
                if (!typedKeys(value, options.typed))
                    return bad("--type wants UTF-8 text whose only escapes are \\n, \\b and \\\\, not " +
                               quoted(value));
            } else if (arg == "--seed") {
                if (!wholeNumber(value, 0xFFFFFFFFULL, number))
                    return bad("--seed wants a whole number from 0 to 4294967295, not " + quoted(value));
                options.seed = static_cast<long>(number);
            } else if (arg == "--script-warning" || arg == "--script-limit") {
                double& into = arg == "--script-warning" ? options.scriptWarning : options.scriptLimit;
                if (!seconds(value, kMostScriptSeconds, into))
                    return bad(arg + " wants a number of seconds from 0 to 86400, not " + quoted(value));
            }
            continue;
        }
        if (!arg.empty() && arg[0] == '-') return bad("no such option: " + quoted(argv[i]));
        if (!options.gameFolder.empty())
            return bad("one game folder only: " + quoted(argv[i]) + " comes after " +
                       quoted(options.gameFolder.c_str()));
        if (arg.empty()) return bad("the game folder's name is empty");
        options.gameFolder = arg;
    }
    if (options.gameFolder.empty()) return bad("no game folder given");
    return Parsed::RUN;
}

std::string withSlash(std::string path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal().string();
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The runtime's reference scripts ("script/jsb_boot.js" and the like) lie under this folder.
std::string runtimeScriptRoot() {
    const char* fromEnvironment = std::getenv("TALVIK_RUNTIME_SCRIPTS");
    if (fromEnvironment && *fromEnvironment) return withSlash(fromEnvironment);
    return withSlash(TALVIK_RUNTIME_SCRIPT_ROOT);
}

// Resident memory of this process in KB, all of it and its anonymous part (what the process itself wrote: not
// the pages of its files, which the system drops under another program's load and reads back at their next use,
// so that they swing with the machine); 0 when it cannot be read.
struct Resident {
    long all = 0;
    long anonymous = 0;
};

Resident residentKilobytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return {};
    long size = 0, resident = 0, fileBacked = 0;
    const bool read = std::fscanf(statm, "%ld %ld %ld", &size, &resident, &fileBacked) == 3;
    std::fclose(statm);
    if (!read) return {};
    const long page = sysconf(_SC_PAGESIZE) / 1024;
    return {resident * page, (resident - fileBacked) * page};
}

// The most the process has held resident so far (VmHWM), 0 when it cannot be read.
long peakResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    long peak = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    std::fclose(status);
    return peak;
}

// Frame times and draw calls of a run; the first frames (loading, first compiles) are left out. The
// resident memory is taken after a tenth of the frames (once the game has settled) and at the end.
class FrameStats {
public:
    // The run's length when known (-1 when not): the records are made and touched here, so that they add
    // nothing to the memory the run grows by.
    explicit FrameStats(long frames) {
        const size_t known = frames > 0 ? static_cast<size_t>(std::min(frames, kMostFramesKeptAhead)) : 0;
        _frames.resize(known);
        _memoryAt = frames > 0
                        ? std::max<size_t>({1, warmUpOf(static_cast<size_t>(frames)), static_cast<size_t>(frames / 10)})
                        : kMostWarmUp;
    }

    void add(double milliseconds, uint64_t drawCalls) {
        const Frame frame{milliseconds, drawCalls};
        if (_count < _frames.size())
            _frames[_count] = frame;
        else
            _frames.push_back(frame);
        if (++_count == _memoryAt) _memoryAtMark = residentKilobytes();
    }

    void print() const {
        const Resident residentAtTheEnd = residentKilobytes(); // before this report allocates anything
        const long peak = peakResidentKilobytes();
        const size_t warmUp = warmUpOf(_count);
        std::vector<double> times;
        times.reserve(_count - warmUp);
        double drawCalls = 0;
        for (size_t i = warmUp; i < _count; ++i) {
            times.push_back(_frames[i].milliseconds);
            drawCalls += static_cast<double>(_frames[i].drawCalls);
        }
        if (times.empty()) {
            std::printf("talvik-player: stats: no frames\n");
            return;
        }
        drawCalls /= static_cast<double>(times.size());
        std::sort(times.begin(), times.end());
        std::printf("talvik-player: stats: %zu frames after a warm-up of %zu: median %.3f ms, 95th percentile "
                    "%.3f ms, slowest %.3f ms, %.1f draw calls a frame\n",
                    times.size(), warmUp, rank(times, 0.5), rank(times, 0.95), times.back(), drawCalls);
        if (_count >= _memoryAt) {
            std::printf("talvik-player: memory: resident %ld KB after %zu frames, %ld KB after %zu\n",
                        _memoryAtMark.all, _memoryAt, residentAtTheEnd.all, _count);
            std::printf("talvik-player: anonymous memory: resident %ld KB after %zu frames, %ld KB after %zu\n",
                        _memoryAtMark.anonymous, _memoryAt, residentAtTheEnd.anonymous, _count);
            std::printf("talvik-player: peak resident memory: %ld KB\n", peak);
        }
        if (talvik2d::GLHeapProbe::isRunning())
            std::printf("talvik-player: memory: the GL driver holds %lld KB of the heap at the end, %lld KB at its most\n",
                        talvik2d::GLHeapProbe::heldBytes() / 1024, talvik2d::GLHeapProbe::mostHeldBytes() / 1024);
    }

private:
    struct Frame {
        double milliseconds;
        uint64_t drawCalls;
    };
    static constexpr size_t kMostWarmUp = 30;
    static constexpr long kMostFramesKeptAhead = 1L << 22;

    // A quarter of a short run, at most 30 frames.
    static size_t warmUpOf(size_t frames) { return std::min(kMostWarmUp, frames / 4); }

    // The nearest-rank percentile of sorted values.
    static double rank(const std::vector<double>& sorted, double fraction) {
        size_t index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
        index = std::clamp<size_t>(index, 1, sorted.size());
        return sorted[index - 1];
    }

    std::vector<Frame> _frames;
    size_t _count = 0;
    size_t _memoryAt = 0;
    Resident _memoryAtMark;
};

// --type's keys, a key a frame, into whatever holds the platform view's keyboard. Typing starts in the frame
// after the keyboard was taken, as a person's would: the control has shown itself by then.
class Typist {
public:
    explicit Typist(std::vector<TypedKey> keys) : _keys(std::move(keys)) {}

    void beforeFrame(talvik2d::GLView* view) {
        auto* platform = static_cast<talvik2d::ZQEAGLView*>(view->getEAGLView());
        const bool held = platform && platform->holdsKeyboard();
        const bool types = held && _heldBefore && _next < _keys.size();
        _heldBefore = held;
        if (!types) return;
        const TypedKey& key = _keys[_next++];
        if (key.kind == TypedKey::Kind::RETURN)
            platform->typeReturn();
        else if (key.kind == TypedKey::Kind::BACKSPACE)
            platform->typeBackspace();
        else
            platform->typeText(key.text);
    }
    size_t keysLeft() const { return _keys.size() - _next; }

private:
    std::vector<TypedKey> _keys;
    size_t _next = 0;
    bool _heldBefore = false;
};

// Why the game folder's main.js did not compile: there is none, it cannot be read, or its text is no script.
std::string mainScriptProblem(const std::string& gameFolder) {
    using talvik2d::FileUtils;
    FileUtils* files = FileUtils::getInstance();
    const std::string source = files->fullPathForFilename("main.js");
    const std::string compiled = files->fullPathForFilename("main.jsc");
    if (source.empty() && compiled.empty()) return gameFolder + " has no main.js: there is no game to play";
    const std::string found = source.empty() ? compiled : source;
    std::error_code ec;
    if (std::filesystem::is_directory(found, ec) || access(found.c_str(), R_OK) != 0)
        return "cannot read " + found + ": there is no game to play";
    return found + " does not compile (the error is above): there is no game to play";
}

// Debian's build of the 2D physics library has its debug checks on, and prints a banner on standard output with
// the first space of a process, once; a game maker can do nothing about it. So the player makes that first space
// itself before any other thread runs, with descriptor 1 on /dev/null for that moment, then puts descriptor 1
// back as it was (the same open file, the same flags).
void makeThePhysicsLibrarysFirstSpaceQuietly() {
    flockfile(stdout);
    // The stream picks its buffering at its first output, which is the banner: picked here for the real
    // descriptor as it would pick it (lines for a terminal, blocks otherwise), not for /dev/null.
    setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fflush(stdout);
    const int flags = fcntl(STDOUT_FILENO, F_GETFD);
    const int kept = flags >= 0 ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    const int null = kept >= 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const bool redirected = null >= 0 && dup2(null, STDOUT_FILENO) >= 0;
    cpSpaceFree(cpSpaceNew());
    std::fflush(stdout);
    if (redirected) {
        dup2(kept, STDOUT_FILENO);
        fcntl(STDOUT_FILENO, F_SETFD, flags);
    }
    if (null >= 0) close(null);
    if (kept >= 0) close(kept);
    funlockfile(stdout);
}

// What the watch on the scripts' calls tells, on stderr: the reason, then the script's frames.
void tellOfCall(const talvik2d::CallWatchdog::Event& event) {
    using Kind = talvik2d::CallWatchdog::Event::Kind;
    std::string what;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", event.seconds);
    switch (event.kind) {
    case Kind::SLOW:
        what = std::string("a call into the game's scripts has run for ") + seconds +
               " s and has not returned (it goes on)";
        break;
    case Kind::LIMIT:
        what = std::string("a call into the game's scripts ran past --script-limit ") + seconds +
               " s: it is ended, and the run ends with status 1";
        break;
    case Kind::ENDED:
        what = event.why + " while a script was running: it is ended, and so is the run";
        break;
    case Kind::SIGNAL:
        what = std::string(event.signal == SIGINT    ? "SIGINT"
                           : event.signal == SIGTERM ? "SIGTERM"
                                                     : "a signal") +
               " came while a script was running: the run ends";
        break;
    }
    const std::string stack = event.stack.empty() ? "    (no script frame could be read)\n" : event.stack;
    std::fprintf(stderr, "talvik-player: %s; the script's stack:\n%s", what.c_str(), stack.c_str());
}

} // namespace

int main(int argc, char** argv) {
    makeThePhysicsLibrarysFirstSpaceQuietly();
    talvik2d::keepHeapBetweenFrames();
    Options options;
    std::string problem;
    const Parsed parsed = parse(argc, argv, options, problem);
    if (parsed == Parsed::HELP) {
        usage(stdout);
        return 0;
    }
    if (parsed == Parsed::BAD) {
        std::fprintf(stderr, "talvik-player: %s\n", problem.c_str());
        usage(stderr);
        return 1;
    }

    std::error_code folderError;
    if (!std::filesystem::is_directory(options.gameFolder, folderError)) {
        const char* why = std::filesystem::is_regular_file(options.gameFolder, folderError)
                              ? "it is a file; a game folder holds main.js and its assets"
                          : std::filesystem::exists(options.gameFolder, folderError) ? "it is not a folder"
                                                                                     : "no such folder";
        std::fprintf(stderr, "talvik-player: %s is not a game folder (%s)\n", options.gameFolder.c_str(), why);
        return 1;
    }

    using namespace talvik2d;
    if (options.seed >= 0) {
        // Every random source the engine owns: the C library's, the one of the 3D particles and the scripts'
        // Math.random.
        RandomSource::seed(static_cast<uint32_t>(options.seed));
        ScriptingCore::setRandomSeed(options.seed);
    }
    jsb_set_log_echo(true);
    if (options.driverHeap) GLHeapProbe::start(); // before the first GL call
    // The game's files first; the runtime's reference scripts only for what the game does not ship.
    FileUtils::setStartupSearchPaths({withSlash(options.gameFolder), runtimeScriptRoot()});
    FileUtils::getInstance();

    GLView* windowView = nullptr;
    ZQEAGLView* windowSurface = nullptr;
    if (options.window) {
        ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::WINDOW);
        Rect frame(0, 0, static_cast<float>(options.width), static_cast<float>(options.height));
        ZQEAGLView* eaglView = ZQEAGLView::viewWithFrame(frame);
        windowView = eaglView ? GLViewImpl::createWithEAGLView(eaglView) : nullptr;
        if (windowView) {
            windowView->retain();
            windowSurface = eaglView;
        } else if (GLFWWindow::displayLost()) {
            std::fprintf(stderr, "talvik-player: the window's display went away (%s) before the window came up\n",
                         DisplayConnection::reason().c_str());
            return 1;
        } else
            std::printf("talvik-player: a window is not available here; playing offscreen\n");
        ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::OFFSCREEN);
    }
    // Only without a window: making an offscreen surface would take the GL context away from it.
    OffscreenGLView* view = nullptr;
    if (!windowView) {
        view = OffscreenGLView::create("talvik-player", options.width, options.height);
        if (!view) {
            std::fprintf(stderr, "talvik-player: no offscreen GL surface: %s\n",
                         EGLOffscreenContext::lastError().c_str());
            return 1;
        }
        view->retain();
    }
    GLView* shown = windowView ? windowView : view;
    // A window's context (the display's own one among them) draws nothing past its limits either.
    const int largestSide = windowView ? EGLOffscreenContext::largestSideOfCurrentContext() : 0;
    if (largestSide > 0 && std::max(options.width, options.height) > largestSide) {
        std::fprintf(stderr, "talvik-player: --size %dx%d is past the largest surface this GL can make, %dx%d\n",
                     options.width, options.height, largestSide, largestSide);
        windowView->release();
        return 1;
    }
    if (options.frames < 0 && !windowView) {
        options.frames = kOffscreenFrames;
        std::fprintf(stderr, "talvik-player: playing %ld frames offscreen (--frames N for another length)\n",
                     options.frames);
    }

    // Before the game's first script: a call that does not return is told of, ended by --script-limit, by the
    // window's close button and by SIGINT and SIGTERM, all with its stack.
    CallWatchdog::Settings watchSettings;
    watchSettings.warnAfter = options.scriptWarning;
    watchSettings.limit = options.scriptLimit;
    CallWatchdog::Hooks watchHooks;
    watchHooks.requestInterrupt = &jsb_request_interrupt;
    watchHooks.report = &tellOfCall;
    if (windowSurface)
        watchHooks.endRequested = [windowSurface]() -> std::string {
            ZQES2Renderer* surface = windowSurface->context();
            GLFWWindow* window = surface ? surface->getWindow() : nullptr;
            if (!window || !window->takeCloseRequest()) return "";
            return GLFWWindow::displayLost() ? "the window's display went away" : "the window was closed";
        };
    CallWatchdog watch(watchSettings, watchHooks);
    watch.endOnSignals();

    // The game, from its start to the end of its teardown (the application and the script host go with the
    // lambda's scope): a call the bound ends at any point of it sets the status.
    const int played = [&]() -> int {
        AppDelegate application;
        bool closed = false;
        int exitCode = 0;
        application.setExitHandler([&](int code) {
            closed = true;
            exitCode = code;
        });
        application.setFallbackViewFactory([&](const std::string&, float, float) { return shown; });

        AppController::Settings settings;
        if (const char* key = std::getenv("TALVIK_CHANNEL_PRODUCT_KEY")) settings.productKey = key;
        if (const char* code = std::getenv("TALVIK_CHANNEL_PRODUCT_CODE")) settings.productCode = code;
        if (const char* channel = std::getenv("TALVIK_CHANNEL_CODE")) settings.channelCode = channel;
        AppController controller(settings);

        Director* director = Director::getInstance();
        director->setFixedDeltaTime(options.fixedStep);
        // A window keeps real time: frames at the director's animation interval (back to back with --unpaced),
        // each stepped by the time that passed unless --fixed-step says otherwise. Offscreen runs are the
        // frame-exact ones, at full speed.
        const bool realTime = windowView != nullptr;
        const bool paced = realTime && !options.unpaced;
        if (realTime && !options.fixedStepGiven) director->setFixedDeltaTime(0);
        FrameStats stats(options.stats ? options.frames : 0);
        Typist typist(options.typed);
        std::chrono::steady_clock::time_point firstFrameEnded{};
        bool launched = controller.launch(application, shown);
        if (launched && !application.mainScriptCompiled()) {
            // Nothing of the game can run: said on stderr (the script host said why on stdout).
            std::fprintf(stderr, "talvik-player: %s\n", mainScriptProblem(options.gameFolder).c_str());
            exitCode = 1;
            launched = false;
        }
        if (launched) {
            for (long frame = 0; (options.frames < 0 || frame < options.frames) && !closed && !watch.ending(); ++frame) {
                if (paced)
                    if (ZQDirectorCaller* caller = ZQDirectorCaller::existingDirectorCaller()) caller->waitForNextFrame();
                const auto start = std::chrono::steady_clock::now();
                typist.beforeFrame(shown);
                Director::getInstance()->mainLoop();
                // The game ended its director (director.end(), its last scene popped): the purge ended the view
                // too, and a fresh director would only draw nothing until the frames ran out.
                const bool ended = !directorExists();
                if (options.finishFrames) glFinish();
                if (frame == 0) firstFrameEnded = std::chrono::steady_clock::now();
                if (options.stats && !closed) {
                    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
                    Renderer* renderer = ended ? nullptr : Director::getInstance()->getRenderer();
                    stats.add(spent.count(), renderer ? renderer->getDrawnBatches() : 0);
                }
                if (ended || shown->windowShouldClose() || watch.ending()) break;
            }
        }
        if (watch.outcome() == CallWatchdog::Outcome::LIMIT) exitCode = 1;
        if (application.mainScriptFailed() && exitCode == 0) {
            std::fprintf(stderr, "talvik-player: main.js failed while it was evaluated (the error is above): the game did "
                                 "not start, and the run ends with status 1\n");
            exitCode = 1;
        }
        if (windowView && GLFWWindow::displayLost()) {
            // The window's frames thread is stopped with the window below; no frame is shown or read any more.
            std::fprintf(stderr, "talvik-player: the window's display went away (%s); the run ends\n",
                         DisplayConnection::reason().c_str());
            exitCode = 1;
            options.screenshot.clear();
        }
        if (options.stats) {
            stats.print();
            // How the frames ended on the software rasterizer (FrameEndAdapter).
            GLViewImpl* platformView = dynamic_cast<GLViewImpl*>(shown);
            ZQEAGLView* platform = platformView ? platformView->getZQEAGLView() : nullptr;
            ZQES2Renderer* surface = platform ? platform->context() : nullptr;
            if (EGLOffscreenContext* frames = surface ? surface->frames() : nullptr)
                std::printf("talvik-player: frame ends: %ld waited for at once, %ld handed over\n",
                            frames->framesWaitedAtOnce(), frames->framesHandedOver());
            if (DriverPacing::isInstalled())
                std::printf("talvik-player: driver chunks: %llu handed over, %llu waited for, at most %d in flight\n",
                            static_cast<unsigned long long>(DriverPacing::chunksHandedOver()),
                            static_cast<unsigned long long>(DriverPacing::chunkWaits()),
                            DriverPacing::mostChunksInFlight());
            // On the clock a parent process reads too (the monotonic one): start-up is timed up to here.
            if (firstFrameEnded != std::chrono::steady_clock::time_point{})
                std::printf("talvik-player: first frame ended at %.3f ms of the steady clock\n",
                            std::chrono::duration<double, std::milli>(firstFrameEnded.time_since_epoch()).count());
        }
        if (typist.keysLeft() > 0)
            std::fprintf(stderr,
                         "talvik-player: %zu keys of --type were not typed: nothing held the keyboard long enough\n",
                         typist.keysLeft());
        bool saved = true;
        if (!options.screenshot.empty()) {
            if (view) {
                saved = view->saveFrame(options.screenshot);
            } else {
                ZQES2Renderer* surface = windowSurface->context();
                saved = surface && OffscreenGLView::savePixels(surface->readPixels(), surface->getBackingWidth(),
                                                               surface->getBackingHeight(), options.screenshot);
            }
        }
        if (!saved) {
            std::fprintf(stderr, "talvik-player: cannot write %s\n", options.screenshot.c_str());
            exitCode = exitCode ? exitCode : 1;
        }
        // The director holds the view too: ending it lets go of the window, whose frames' thread is joined then.
        if (directorExists()) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        if (view) view->release();
        if (windowView) windowView->release();
        std::fflush(stdout);
        return exitCode;
    }();
    std::fflush(stdout);
    return watch.outcome() == CallWatchdog::Outcome::LIMIT ? 1 : played;
}
