#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nettest {

// A test peer started by the tests: /usr/bin/python3 with a script of tests/net/peers, on 127.0.0.1.
// It prints its port on its first line and exits when its stdin closes (the destructor closes it).
class PeerProcess {
public:
    PeerProcess(const std::string& script, const std::vector<std::string>& args = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& path, const std::string& scheme = "http") const;
    // The next line the peer prints after its port (blocking, up to the timeout); empty on timeout.
    std::string readLine(int timeoutMs = 5000);

private:
    int _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    int _port = 0;
    std::string _pending;
};

// Runs the director's scheduler update until the predicate holds or the time runs out.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Waits, running nothing of the engine's, until the predicate holds or the time runs out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);
// An IPv4 address of this machine off the loopback (an interface that is up), empty when it has none: a
// listener there is reached by a connection that leaves the loopback addresses.
std::string nonLoopbackAddress();
// A fresh directory under the test output folder.
std::string freshTempDir(const std::string& name);
// A throwaway CA and a server certificate for 127.0.0.1 made with the openssl tool; false when that fails.
bool makeTestCertificates(const std::string& dir, std::string* caFile, std::string* certFile, std::string* keyFile);
std::string readFileText(const std::string& path);
// The bytes as lowercase hex, two digits a byte (how the peers take raw bytes in a path or an argument).
std::string hexOf(const std::string& bytes);
// The body of a GET sent at once through the engine's HTTP client, the scheduler run until it arrives.
std::string clientGet(const std::string& url);
// A GET of our own on 127.0.0.1, outside the engine's clients, so a test can act while no director exists.
std::string rawGet(int port, const std::string& path);
// One count of raw_http_peer.py's /stats ("open", "seen"), or -1 when the peer gave none.
int rawPeerCount(int port, const std::string& key);
// The process's threads (/proc/self/task) and open descriptors (/proc/self/fd).
size_t countThreads();
size_t countOpenDescriptors();
// Resets the process's resident high-water mark to its present resident size; false when the kernel refuses.
bool resetPeakResident();
// The resident high-water mark and the present resident size, in bytes.
size_t peakResident();
size_t presentResident();
// How far the high-water mark rose above `before`, a present size read after resetPeakResident. The kernel
// raises the mark lazily (at unmaps, not at each page), so memory taken and given back with madvise can leave it
// under `before`: that reads as no growth, not as a wrapped-around count.
size_t peakResidentGrowthSince(size_t before);
// Ends the current director at once (its next frame would); afterwards no director exists.
void endCurrentDirector();
// Waits until at least `count` completions of worker threads wait for the next director.
bool waitForCompletionsWaitingForADirector(size_t count, int timeoutMs = 10000);

} // namespace nettest
