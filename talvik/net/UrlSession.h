#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/CurlTransfer.h"

namespace talvik2d {
namespace network {

class UrlSession;

// One transfer of a UrlSession: a data task hands its bytes over as they come, a download task writes
// them to a file of its own and can stop with resume data (the bytes so far).
class UrlSessionTask : public std::enable_shared_from_this<UrlSessionTask> {
public:
    enum class Kind { DATA, DOWNLOAD };

    Kind getKind() const { return _kind; }
    const std::string& getOriginalUrl() const { return _url; }
    // Status of the last response, 0 before one arrived. Engine thread, after the task's events.
    long getStatusCode() const { return _statusCode; }
    int64_t getCountOfBytesExpectedToReceive() const { return _expected; }

    void resume();
    void cancel();
    // Stops the download and hands the bytes received so far (with any it resumed from) to the handler on
    // the engine thread; an empty vector when there are none.
    void cancelByProducingResumeData(const std::function<void(const std::vector<unsigned char>&)>& handler);

private:
    friend class UrlSession;
    UrlSessionTask(const std::shared_ptr<UrlSession>& session, Kind kind, const std::string& url,
                   unsigned timeoutSeconds)
        : _session(session), _kind(kind), _url(url), _timeoutSeconds(timeoutSeconds) {}

    std::weak_ptr<UrlSession> _session;
    Kind _kind;
    std::string _url;
    unsigned _timeoutSeconds;
    std::vector<unsigned char> _resumeData;
    // Worker thread only while running:
    void* _handle = nullptr;
    std::shared_ptr<CurlHopGuard> _hopGuard; // the transfer's check of each redirect
    FILE* _file = nullptr;
    std::string _filePath;
    int64_t _written = 0;
    bool _resuming = false;
    std::string _range;
    HeaderLineBound _headerBound; // header and trailer lines of the transfer
    // Handed to the engine thread with the events:
    std::atomic<long> _statusCode{0};
    std::atomic<int64_t> _expected{-1}; // read by the engine thread while the transfer runs
    std::function<void(const std::vector<unsigned char>&)> _resumeHandler;
    bool _cancelled = false; // guarded by the session's mutex
};

// A small URL-session layer on libcurl: tasks run on one worker thread; every delegate call arrives on
// the engine thread, in order.
class UrlSession : public std::enable_shared_from_this<UrlSession> {
public:
    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void didReceiveData(UrlSessionTask* task, const std::vector<unsigned char>& data) = 0;
        virtual void didWriteData(UrlSessionTask* task, int64_t bytesWritten, int64_t totalBytesWritten,
                                  int64_t totalBytesExpected) = 0;
        virtual void didResumeAtOffset(UrlSessionTask* task, int64_t offset, int64_t expectedTotalBytes) = 0;
        // The downloaded file; the delegate moves or copies it before returning (it is removed afterwards).
        virtual void didFinishDownloadingToFile(UrlSessionTask* task, const std::string& path) = 0;
        // errorCode 0: completed (whatever the status); otherwise libcurl's code and text.
        virtual void didComplete(UrlSessionTask* task, int errorCode, const std::string& errorText) = 0;
    };

    static std::shared_ptr<UrlSession> create(Delegate* delegate);
    ~UrlSession();

    std::shared_ptr<UrlSessionTask> dataTask(const std::string& url, unsigned timeoutSeconds);
    std::shared_ptr<UrlSessionTask> downloadTask(const std::string& url, unsigned timeoutSeconds,
                                                 const std::vector<unsigned char>& resumeData = {});
    // Cancels every task and drops the delegate: nothing more is delivered.
    void invalidateAndCancel();
    // Before the first task: a transfer slower than bytesPerSecond for seconds fails as stalled (unset: below
    // 1 byte a second for the task's timeout, or 60 s).
    void setStallBound(unsigned seconds, unsigned bytesPerSecond) {
        _stallSeconds = seconds;
        _stallBytesPerSecond = bytesPerSecond;
        _stallBoundSet = true;
    }

private:
    friend class UrlSessionTask;
    explicit UrlSession(Delegate* delegate) : _delegate(delegate) {}

    void start(const std::shared_ptr<UrlSessionTask>& task);
    void workerLoop();
    void begin(const std::shared_ptr<UrlSessionTask>& task);
    void end(const std::shared_ptr<UrlSessionTask>& task, int result);
    void post(const std::function<void(Delegate&)>& event);
    void wake();
    static size_t onHeader(char* data, size_t size, size_t count, void* task);
    static size_t onBody(char* data, size_t size, size_t count, void* task);

    Delegate* _delegate; // engine thread only
    std::mutex _mutex;
    std::deque<std::shared_ptr<UrlSessionTask>> _toStart;
    std::vector<std::shared_ptr<UrlSessionTask>> _running; // worker thread only
    bool _workerStarted = false;                           // guarded by _mutex
    std::atomic<bool> _invalidated{false};
    void* _loop = nullptr; // the worker's CurlMultiLoop, guarded by _mutex
    bool _stallBoundSet = false;
    unsigned _stallSeconds = 0;
    unsigned _stallBytesPerSecond = 1;
};

} // namespace network
} // namespace talvik2d
