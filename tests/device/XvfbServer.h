#pragma once

#include <sys/types.h>

#include <string>

namespace testkit {

// A private X server for window tests. When DISPLAY is set, that display is used and nothing is
// started; otherwise Xvfb is started on a free display (it picks one itself and reports it once it
// accepts connections) and DISPLAY points at it until stop(), which ends exactly that process.
class XvfbServer {
public:
    ~XvfbServer() { stop(); }

    bool start();
    // A started server for a test suite's windows, or null with why none could be had.
    static XvfbServer* startForSuite(std::string& why);
    void stop();

    const std::string& display() const { return _display; }
    const std::string& error() const { return _error; }
    bool startedOwnServer() const { return _pid > 0; }

private:
    pid_t _pid = -1;
    std::string _display;
    std::string _error;
};

} // namespace testkit
