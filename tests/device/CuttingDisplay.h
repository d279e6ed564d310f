#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

// A display that ends at a chosen byte of what its server says: a server of the test's own (Xvfb) behind a
// port of 127.0.0.1, whose connections all close at once, and its port with them (as when the server ends),
// when the server's replies and events, counted over every connection in order, reach the cut. A cut is a
// point of a client's exchange with the display, the same each run: inside the window library's start, the
// window's set-up, the frames' own connection, the first frames.
class CuttingDisplay {
public:
    static constexpr size_t kNoCut = ~size_t{0};
    ~CuttingDisplay() { stop(); }

    // serverDisplay is a local server's ":N"; false for another.
    bool start(const std::string& serverDisplay, size_t cut);
    void stop();
    // "127.0.0.1:M", for DISPLAY.
    const std::string& display() const { return _display; }
    // The bytes the server sent, where each connection's first byte came among them and where its set-up
    // reply ended (read once stopped).
    size_t served() const { return _served; }
    const std::vector<size_t>& starts() const { return _starts; }
    const std::vector<size_t>& setupEnds() const { return _setupEnds; }
    bool wasCut() const { return _wasCut; }

private:
    struct Link {
        int client;
        int server;
        size_t start = 0;    // served when its first byte came
        size_t received = 0; // its bytes so far
        unsigned char header[8] = {};
    };

    void run();
    void accept();
    void noteSetup(Link& link, const char* bytes, size_t n);
    static void drop(Link& link);
    void closeAll();

    std::string _upstream;
    std::string _display;
    size_t _cut = kNoCut;
    int _listener = -1;
    std::vector<Link> _links;
    std::vector<size_t> _starts;
    std::vector<size_t> _setupEnds;
    std::atomic<size_t> _served{0};
    std::atomic<bool> _wasCut{false};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace testkit
