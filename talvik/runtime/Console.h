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

#include "runtime/Ref.h"

namespace talvik2d {

// The director's debug console: command handlers that reply on a client descriptor, and a queue of
// log lines for clients while forwarding is on. It has no network front end.
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int, const std::string&)> callback;
    };

    Console();
    ~Console() override;

    // Offers one finished log line (with its line feed); queued only while forwarding is on.
    void log(const char* text);

    void setForwarding(bool on) { _sendDebugStrings.store(on, std::memory_order_relaxed); }
    bool isForwarding() const { return _sendDebugStrings.load(std::memory_order_relaxed); }
    std::vector<std::string> takeQueuedLines();
    size_t queuedLineCount();

    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void sendPrompt(int fd);

    void addCommand(const Command& cmd);
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    std::vector<int>& getClients() { return _fds; }

    intptr_t getTouchId() const { return _touchId; }
    void setTouchId(intptr_t id) { _touchId = id; }

private:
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
    intptr_t _touchId = 0;
};

} // namespace talvik2d
