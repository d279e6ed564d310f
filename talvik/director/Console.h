#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/select.h>
#include <sys/types.h>

#include "runtime/Log.h"
#include "runtime/Ref.h"

namespace talvik2d {

class Node;

// The director's debug console: command handlers that reply on a client descriptor, and a queue of
// log lines for clients while forwarding is on. It has no network front end.
//
// Handlers may be called from any thread (a front end would run them on its own). Whatever touches the
// engine runs on the main thread: it is posted to the director's scheduler, and its reply is sent from
// there once it has run. The loop controls that must reach a paused or stopped loop (whose scheduler
// does not update) are queued for the start of the next tick instead (performLoopRequests).
class Console : public Ref, public LogSink {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int, const std::string&)> callback;
    };

    Console();
    ~Console() override;

    // Offers one finished log line (with its line feed); queued only while forwarding is on.
    void log(const char* text) override;

    void setForwarding(bool on) { _sendDebugStrings.store(on, std::memory_order_relaxed); }
    bool isForwarding() const { return _sendDebugStrings.load(std::memory_order_relaxed); }
    std::vector<std::string> takeQueuedLines();
    size_t queuedLineCount();

    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void sendPrompt(int fd);

    void addCommand(const Command& cmd);
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // Runs the named command's handler; false (and no reply) for a name the table does not have.
    bool runCommand(const std::string& name, int fd, const std::string& args);
    std::vector<int>& getClients() { return _fds; }

    intptr_t getTouchId() const { return _touchId.load(std::memory_order_relaxed); }
    void setTouchId(intptr_t id) { _touchId.store(id, std::memory_order_relaxed); }

    // Main thread: runs the loop requests queued since the last call. The director calls it at the start
    // of every tick, whether its loop runs, is paused or is stopped.
    void performLoopRequests();

    // The handlers of the command table.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    // Ignores args and reads "name data" from the descriptor itself: the name up to a blank, then base64
    // in groups of four up to a line feed. The file lands directly in the writable path, nowhere else: it
    // is created (on the main thread) before the data is read, and the decoded bytes stream into it. From
    // another thread the handler waits for the next tick to create it.
    void commandUpload(int fd, const std::string& args);
    // The most bytes one upload may write (64 MiB by default); a longer upload is refused and removed.
    void setMaxUploadBytes(size_t bytes) { _maxUploadBytes.store(bytes, std::memory_order_relaxed); }
    size_t getMaxUploadBytes() const { return _maxUploadBytes.load(std::memory_order_relaxed); }

    // Text helpers of the handlers.
    // The words between single blanks, in order: two blanks in a row give an empty word, "" gives none.
    static std::vector<std::string> splitText(const std::string& text);
    // The whole text reads as one floating-point number, with no white space around it.
    static bool isFloatText(const std::string& text);
    // Reads bytes one at a time, at most maxLength of them. A line feed is stored and ends the read: the
    // count before it is returned with *more false. maxLength bytes without a line feed: maxLength, *more
    // true. End of stream 0, an error -1, both with *more false. Interrupted reads are retried.
    static ssize_t readSocketLine(int fd, char* buffer, size_t maxLength, bool* more);

private:
    // Hands work to the main thread through the director's scheduler.
    static void postToMainThread(std::function<void()> work);
    void postLoopRequest(std::function<void()> request);

    static void printFileUtilsReport(int fd);
    static void printSceneGraphReport(int fd);
    static int printSceneGraph(int fd, Node* node, int level);
    static void printWindowReport(int fd);
    // One touch with the console's touch id at the time of the call; phase 0 begin, 1 move, 2 end.
    void postTouch(int phase, float x, float y);

    int _listenfd = -1;
    std::vector<int> _fds;
    std::thread _thread;
    fd_set _read_set;
    bool _running = false;
    bool _endThread = false;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;
    std::atomic<intptr_t> _touchId{0};
    std::atomic<size_t> _maxUploadBytes{64u << 20};
    // The thread that made the console, the engine's main thread.
    const std::thread::id _mainThread;

    std::mutex _loopRequestsMutex;
    std::vector<std::function<void()>> _loopRequests;
};

} // namespace talvik2d
