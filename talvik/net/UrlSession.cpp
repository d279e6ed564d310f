#include "net/UrlSession.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "net/CurlLibrary.h"
#include "net/CurlMultiLoop.h"
#include "net/CurlTransfer.h"
#include "net/NetworkWork.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace network {

namespace {

// A delivered download's file, removed where the hand-over that carries it goes: after the delegate was told,
// or unheard with a game that ended.
class FileRemoval {
public:
    explicit FileRemoval(std::string path) : _path(std::move(path)) {}
    FileRemoval(FileRemoval&& other) noexcept : _path(std::move(other._path)) { other._path.clear(); }
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;
    FileRemoval& operator=(FileRemoval&&) = delete;
    ~FileRemoval() {
        if (!_path.empty()) std::remove(_path.c_str());
    }

private:
    std::string _path;
};

} // namespace

std::shared_ptr<UrlSession> UrlSession::create(Delegate* delegate) {
    CurlTransfer::globalInit();
    return std::shared_ptr<UrlSession>(new UrlSession(delegate));
}

UrlSession::~UrlSession() = default;

void UrlSessionTask::resume() {
    if (std::shared_ptr<UrlSession> session = _session.lock()) session->start(shared_from_this());
}

void UrlSessionTask::cancel() {
    if (std::shared_ptr<UrlSession> session = _session.lock()) {
        std::lock_guard<std::mutex> lock(session->_mutex);
        _cancelled = true;
        session->wake();
    }
}

void UrlSessionTask::cancelByProducingResumeData(
    const std::function<void(const std::vector<unsigned char>&)>& handler) {
    if (std::shared_ptr<UrlSession> session = _session.lock()) {
        std::lock_guard<std::mutex> lock(session->_mutex);
        _resumeHandler = handler;
        _cancelled = true;
        session->wake();
    }
}

std::shared_ptr<UrlSessionTask> UrlSession::dataTask(const std::string& url, unsigned timeoutSeconds) {
    return std::shared_ptr<UrlSessionTask>(
        new UrlSessionTask(shared_from_this(), UrlSessionTask::Kind::DATA, url, timeoutSeconds));
}

std::shared_ptr<UrlSessionTask> UrlSession::downloadTask(const std::string& url, unsigned timeoutSeconds,
                                                         const std::vector<unsigned char>& resumeData) {
    std::shared_ptr<UrlSessionTask> task(
        new UrlSessionTask(shared_from_this(), UrlSessionTask::Kind::DOWNLOAD, url, timeoutSeconds));
    task->_resumeData = resumeData;
    return task;
}

void UrlSession::wake() {
    if (_loop) static_cast<CurlMultiLoop*>(_loop)->wakeup();
}

void UrlSession::start(const std::shared_ptr<UrlSessionTask>& task) {
    if (_invalidated) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _toStart.push_back(task);
    if (!_workerStarted) {
        _workerStarted = true;
        std::shared_ptr<UrlSession> self = shared_from_this();
        // Detached: the worker keeps the session alive until the session is invalidated.
        std::thread([self, hold = NetworkWork::ThreadHold()]() mutable {
            self->workerLoop();
            self.reset();
            hold.release();
        }).detach();
    }
    wake();
}

void UrlSession::invalidateAndCancel() {
    _delegate = nullptr;
    _invalidated = true;
    std::lock_guard<std::mutex> lock(_mutex);
    wake();
}

void UrlSession::post(const std::function<void(Delegate&)>& event) {
    std::shared_ptr<UrlSession> self = shared_from_this();
    Director::performInEngineThread([self, event] {
        if (self->_delegate) event(*self->_delegate);
    });
}

size_t UrlSession::onHeader(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<UrlSessionTask*>(user);
    const size_t length = size * count;
    if (!task->_headerBound.take(data, length)) return 0; // ends the transfer
    if (length <= 5 || std::strncmp(data, "HTTP/", 5) != 0) return length;
    const std::string line(data, length);
    const size_t space = line.find(' ');
    task->_statusCode = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    if (task->_kind != UrlSessionTask::Kind::DOWNLOAD || !task->_file) return length;
    if (task->_resuming && task->_statusCode != 206 && task->_statusCode < 300) {
        // The server sends the whole content instead of the rest: start over.
        std::fflush(task->_file);
        if (ftruncate(fileno(task->_file), 0) != 0) return 0;
        std::fseek(task->_file, 0, SEEK_SET);
        task->_written = 0;
        task->_resuming = false;
    }
    return length;
}

size_t UrlSession::onBody(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<UrlSessionTask*>(user);
    const size_t length = size * count;
    std::shared_ptr<UrlSession> session = task->_session.lock();
    if (!session) return 0;
    curl_off_t expected = -1;
    curlLibrary().easy_getinfo(static_cast<CURL*>(task->_handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    std::shared_ptr<UrlSessionTask> shared = task->shared_from_this();
    if (task->_kind == UrlSessionTask::Kind::DATA) {
        task->_expected = expected;
        std::vector<unsigned char> chunk(data, data + length);
        session->post([shared, chunk](Delegate& delegate) { delegate.didReceiveData(shared.get(), chunk); });
        return length;
    }
    if (!task->_file || std::fwrite(data, 1, length, task->_file) != length) return 0;
    const int64_t offset = task->_resuming ? static_cast<int64_t>(task->_resumeData.size()) : 0;
    task->_written += static_cast<int64_t>(length);
    const int64_t total = task->_written;
    const int64_t expectedTotal = expected >= 0 ? expected + offset : -1;
    task->_expected = expectedTotal;
    session->post([shared, length, total, expectedTotal](Delegate& delegate) {
        delegate.didWriteData(shared.get(), static_cast<int64_t>(length), total, expectedTotal);
    });
    return length;
}

void UrlSession::begin(const std::shared_ptr<UrlSessionTask>& task) {
    CURL* handle = curlLibrary().easy_init();
    CurlTransferOptions options;
    options.url = task->_url;
    options.connectTimeout = static_cast<long>(task->_timeoutSeconds);
    options.lowSpeedTime = task->_timeoutSeconds ? static_cast<long>(task->_timeoutSeconds) : 60;
    if (_stallBoundSet) {
        options.lowSpeedTime = static_cast<long>(_stallSeconds);
        options.lowSpeedLimit = static_cast<long>(_stallBytesPerSecond);
    }
    options.maxRedirects = kMaxRedirects;
    if (!handle || !CurlTransfer::applyCommonOptions(handle, options)) {
        if (handle) curlLibrary().easy_cleanup(handle);
        std::shared_ptr<UrlSessionTask> shared = task;
        post(
            [shared](Delegate& delegate) { delegate.didComplete(shared.get(), CURLE_FAILED_INIT, "Could not start"); });
        return;
    }
    task->_handle = handle;
    task->_headerBound = HeaderLineBound();
    task->_hopGuard = std::make_shared<CurlHopGuard>();
    // The downloader's other road: its hops keep the first one's rule as the curl downloader's do.
    task->_hopGuard->keepFirstHopRule = true;
    task->_hopGuard->attach(handle);
    curlLibrary().easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curlLibrary().easy_setopt(handle, CURLOPT_HEADERDATA, task.get());
    curlLibrary().easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curlLibrary().easy_setopt(handle, CURLOPT_WRITEDATA, task.get());
    if (task->_kind == UrlSessionTask::Kind::DOWNLOAD) {
        std::string path = (std::filesystem::temp_directory_path() / "talvik-session-XXXXXX").string();
        const int fd = mkstemp(path.data());
        task->_file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
        task->_filePath = path;
        if (task->_file && !task->_resumeData.empty()) {
            std::fwrite(task->_resumeData.data(), 1, task->_resumeData.size(), task->_file);
            task->_written = static_cast<int64_t>(task->_resumeData.size());
            task->_resuming = true;
            // A range request, not a resume: a server that sends everything restarts the file (onHeader).
            task->_range = std::to_string(task->_resumeData.size()) + "-";
            curlLibrary().easy_setopt(handle, CURLOPT_RANGE, task->_range.c_str());
            std::shared_ptr<UrlSessionTask> shared = task;
            const int64_t offset = task->_written;
            post([shared, offset](Delegate& delegate) { delegate.didResumeAtOffset(shared.get(), offset, -1); });
        }
    }
    static_cast<CurlMultiLoop*>(_loop)->add(handle);
    _running.push_back(task);
}

static std::vector<unsigned char> urlSessionReadFile(FILE* file) {
    std::vector<unsigned char> bytes;
    if (!file) return bytes;
    std::fflush(file);
    std::fseek(file, 0, SEEK_SET);
    unsigned char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

void UrlSession::end(const std::shared_ptr<UrlSessionTask>& task, int result) {
    CurlMultiLoop* loop = static_cast<CurlMultiLoop*>(_loop);
    loop->remove(task->_handle);
    curlLibrary().easy_cleanup(static_cast<CURL*>(task->_handle));
    task->_handle = nullptr;
    _running.erase(std::find(_running.begin(), _running.end(), task));
    std::shared_ptr<UrlSessionTask> shared = task;
    std::function<void(const std::vector<unsigned char>&)> resumeHandler;
    bool cancelled;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        cancelled = task->_cancelled;
        resumeHandler = task->_resumeHandler;
    }
    const bool delivered = !cancelled && task->_kind == UrlSessionTask::Kind::DOWNLOAD && result == CURLE_OK;
    if (cancelled) {
        if (resumeHandler) {
            std::vector<unsigned char> resumeData = urlSessionReadFile(task->_file);
            // The handler runs even after the session was invalidated: it saves what was downloaded.
            Director::performInEngineThread([resumeHandler, resumeData] { resumeHandler(resumeData); });
        }
        post([shared](Delegate& delegate) {
            delegate.didComplete(shared.get(), CURLE_ABORTED_BY_CALLBACK, "cancelled");
        });
    } else if (delivered) {
        if (task->_file) std::fflush(task->_file);
        const std::string path = task->_filePath;
        post([shared, path](Delegate& delegate) { delegate.didFinishDownloadingToFile(shared.get(), path); });
        post([shared](Delegate& delegate) { delegate.didComplete(shared.get(), 0, ""); });
    } else {
        std::string text = result == CURLE_OK ? std::string() : CurlMultiLoop::easyErrorText(result);
        if (result != CURLE_OK && task->_hopGuard && !task->_hopGuard->refusal().empty())
            text = task->_hopGuard->refusal();
        if (result != CURLE_OK && task->_headerBound.exceeded()) text = task->_headerBound.refusal();
        post([shared, result, text](Delegate& delegate) { delegate.didComplete(shared.get(), result, text); });
    }
    if (task->_file) {
        std::fclose(task->_file);
        task->_file = nullptr;
        const std::string path = task->_filePath;
        // A delivered file is removed once the delegate had its chance to take it (or, the game having ended,
        // lost it); any other at once, so a game that ends with transfers running or failed leaves nothing
        // behind.
        if (delivered)
            Director::performInEngineThread([removal = FileRemoval(path)] {});
        else
            std::remove(path.c_str());
    }
}

void UrlSession::workerLoop() {
    CurlMultiLoop loop;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _loop = &loop;
    }
    for (;;) {
        std::deque<std::shared_ptr<UrlSessionTask>> starting;
        std::vector<std::shared_ptr<UrlSessionTask>> cancelled;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            starting.swap(_toStart);
            for (const auto& task : _running) {
                if (task->_cancelled || _invalidated) cancelled.push_back(task);
            }
        }
        for (const auto& task : cancelled) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                task->_cancelled = true;
            }
            end(task, CURLE_ABORTED_BY_CALLBACK);
        }
        if (_invalidated) break;
        for (const auto& task : starting) begin(task);
        if (!loop.wait() || !loop.perform()) break;
        std::vector<std::pair<std::shared_ptr<UrlSessionTask>, int>> done;
        loop.takeFinished([&](void* easy, int result) {
            for (const auto& task : _running) {
                if (task->_handle == easy) done.emplace_back(task, result);
            }
        });
        for (const auto& entry : done) end(entry.first, entry.second);
    }
    for (const auto& task : std::vector<std::shared_ptr<UrlSessionTask>>(_running))
        end(task, CURLE_ABORTED_BY_CALLBACK);
    std::lock_guard<std::mutex> lock(_mutex);
    _loop = nullptr;
}

} // namespace network
} // namespace talvik2d
