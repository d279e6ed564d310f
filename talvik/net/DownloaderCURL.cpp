#include "net/DownloaderCURL.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "device/FileUtils.h"
#include "net/CurlLibrary.h"
#include "net/CurlMultiLoop.h"
#include "net/CurlTransfer.h"
#include "net/DownloadTaskCURL.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace network {

using DownloadTaskPair = std::pair<std::shared_ptr<const DownloadTask>, DownloadTaskCURL*>;

class DownloaderCURL::Impl : public std::enable_shared_from_this<DownloaderCURL::Impl> {
public:
    explicit Impl(const DownloaderHints& hints)
        : hints(hints),
          tree(hints.confineToFolder.empty() ? nullptr : std::make_shared<const FolderTree>(hints.confineToFolder)) {}

    void addTask(const DownloadTaskPair& pair) {
        if (pair.second->errCode == 0) {
            std::lock_guard<std::mutex> lock(requestMutex);
            requestQueue.push_back(pair);
        } else {
            std::lock_guard<std::mutex> lock(finishedMutex);
            finishedQueue.push_back(pair);
        }
        std::lock_guard<std::mutex> lock(threadMutex);
        if (loop) loop->wakeup();
    }

    void startWorker() {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (!thread.joinable()) {
            std::shared_ptr<Impl> self = shared_from_this();
            thread = std::thread([self, hold = NetworkWork::ThreadHold()]() mutable {
                self->workerLoop();
                self.reset();
                hold.release();
            });
        }
    }

    void stopWorker() {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (thread.joinable()) thread.detach();
        if (loop) loop->wakeup();
    }

    bool isStopped() {
        std::lock_guard<std::mutex> lock(threadMutex);
        return !thread.joinable();
    }

    std::vector<DownloadTaskPair> runningTasks() {
        std::lock_guard<std::mutex> lock(runningMutex);
        return std::vector<DownloadTaskPair>(runningSet.begin(), runningSet.end());
    }

    std::deque<DownloadTaskPair> takeFinished() {
        std::lock_guard<std::mutex> lock(finishedMutex);
        std::deque<DownloadTaskPair> taken;
        taken.swap(finishedQueue);
        return taken;
    }

    DownloaderHints hints;
    std::shared_ptr<const FolderTree> tree; // from hints.confineToFolder
    std::thread thread;
    std::deque<DownloadTaskPair> requestQueue;
    std::set<DownloadTaskPair> runningSet;
    std::deque<DownloadTaskPair> finishedQueue;
    std::mutex threadMutex, requestMutex, runningMutex, finishedMutex;
    CurlMultiLoop* loop = nullptr; // the worker's, while it runs; guarded by threadMutex

private:
    void initHandle(CURL* handle, const DownloadTaskPair& pair, bool forContent) {
        DownloadTaskCURL* coTask = pair.second;
        CurlTransferOptions options;
        options.url = pair.first->url;
        options.connectTimeout = static_cast<long>(hints.timeoutInSeconds);
        options.caFile = hints.caFile;
        options.lowSpeedTime = static_cast<long>(hints.stallSeconds);
        options.lowSpeedLimit = static_cast<long>(hints.stallBytesPerSecond);
        options.maxRedirects = 2;
        CurlTransfer::applyCommonOptions(handle, options);
        // A download that began over https or on the loopback never goes on over plain http off this machine.
        coTask->hopGuard.keepFirstHopRule = true;
        coTask->hopGuard.attach(handle);
        // Each of the task's two requests (the header request, then the content) has a bound of its own.
        coTask->headerBound = HeaderLineBound();
        curlLibrary().easy_setopt(handle, CURLOPT_WRITEFUNCTION,
                                  forContent ? DownloadTaskCURL::writeData : DownloadTaskCURL::appendHeader);
        curlLibrary().easy_setopt(handle, CURLOPT_WRITEDATA, coTask);
        curlLibrary().easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        curlLibrary().easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        if (forContent) {
            curlLibrary().easy_setopt(handle, CURLOPT_HEADERFUNCTION, DownloadTaskCURL::countHeader);
            curlLibrary().easy_setopt(handle, CURLOPT_HEADERDATA, coTask);
        }
        if (!forContent) {
            curlLibrary().easy_setopt(handle, CURLOPT_HEADER, 1L);
            curlLibrary().easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else {
            if (coTask->acceptRanges && coTask->totalBytesReceived > 0) {
                curlLibrary().easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE,
                                          static_cast<curl_off_t>(coTask->totalBytesReceived));
            }
            // A declared length past the bound fails at once; one left out is counted as the bytes arrive.
            // (0 would be no limit to libcurl: an empty body's bound is held by the write function alone.)
            if (coTask->maxBytes > coTask->totalBytesReceived) {
                curlLibrary().easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                                          static_cast<curl_off_t>(coTask->maxBytes - coTask->totalBytesReceived));
            }
        }
    }

    static void failTooLarge(DownloadTaskCURL* coTask) {
        {
            std::lock_guard<std::mutex> lock(coTask->mutex);
            coTask->tooLarge = true;
            std::vector<unsigned char>().swap(coTask->buf);
        }
        coTask->setError(Downloader::ERROR_IMPL_INTERNAL, CURLE_FILESIZE_EXCEEDED,
                         "Download larger than " + std::to_string(coTask->maxBytes) + " bytes");
    }

    // A status the server refused the request with, named with the request: a server that answers GET but
    // not HEAD (the header request comes first) says so in the message.
    static std::string refusalText(CURL* handle, DownloadTaskCURL& coTask) {
        bool headerDone;
        {
            std::lock_guard<std::mutex> lock(coTask.mutex);
            headerDone = coTask.headerDone;
        }
        long status = 0;
        curlLibrary().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        const char* url = nullptr;
        curlLibrary().easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
        return std::string(headerDone ? "GET " : "HEAD ") + (url ? url : "") + " was answered with status " +
               std::to_string(status);
    }

    bool probeHeader(CURL* handle, const DownloadTaskPair& pair) {
        DownloadTaskCURL* coTask = pair.second;
        long httpCode = 0;
        CURLcode rc = curlLibrary().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &httpCode);
        if (rc != CURLE_OK) {
            coTask->setError(Downloader::ERROR_IMPL_INTERNAL, rc, curlLibrary().easy_strerror(rc));
            return false;
        }
        if (httpCode != 200) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "When crequest url(%s) header info, return unexcept http response code(%ld)",
                          pair.first->url.c_str(), httpCode);
            coTask->setError(Downloader::ERROR_IMPL_INTERNAL, 0, text);
        }
        curl_off_t length = -1;
        rc = curlLibrary().easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (rc != CURLE_OK) {
            coTask->setError(Downloader::ERROR_IMPL_INTERNAL, rc, curlLibrary().easy_strerror(rc));
            return false;
        }
        coTask->applyHeader(static_cast<int64_t>(length));
        if (coTask->maxBytes >= 0 && length > coTask->maxBytes) {
            failTooLarge(coTask);
            return false;
        }
        return true;
    }

    void finish(CURL* handle, const DownloadTaskPair& pair, std::map<CURL*, DownloadTaskPair>& handles) {
        curlLibrary().easy_cleanup(handle);
        pair.second->closeFile();
        pair.second->settle(*pair.first);
        handles.erase(handle);
        {
            std::lock_guard<std::mutex> lock(runningMutex);
            runningSet.erase(pair);
        }
        std::lock_guard<std::mutex> lock(finishedMutex);
        finishedQueue.push_back(pair);
    }

    void onTransferDone(CURL* handle, int result, std::map<CURL*, DownloadTaskPair>& handles, CurlMultiLoop& multi) {
        auto found = handles.find(handle);
        if (found == handles.end()) return;
        const DownloadTaskPair pair = found->second;
        DownloadTaskCURL* coTask = pair.second;
        if (result != CURLE_OK) {
            bool tooLarge, overBudget;
            {
                std::lock_guard<std::mutex> lock(coTask->mutex);
                tooLarge = coTask->tooLarge || result == CURLE_FILESIZE_EXCEEDED;
                overBudget = coTask->overBudget;
            }
            if (overBudget)
                coTask->setError(Downloader::ERROR_IMPL_INTERNAL, result, NetworkBudget::refusal("Download"));
            else if (tooLarge)
                failTooLarge(coTask);
            else if (coTask->headerBound.exceeded())
                coTask->setError(Downloader::ERROR_IMPL_INTERNAL, result, coTask->headerBound.refusal());
            else if (!coTask->hopGuard.refusal().empty())
                coTask->setError(Downloader::ERROR_IMPL_INTERNAL, result, coTask->hopGuard.refusal());
            else if (result == CURLE_HTTP_RETURNED_ERROR)
                coTask->setError(Downloader::ERROR_IMPL_INTERNAL, result, refusalText(handle, *coTask));
            else
                coTask->setError(Downloader::ERROR_IMPL_INTERNAL, result, CurlMultiLoop::easyErrorText(result));
            finish(handle, pair, handles);
            return;
        }
        bool headerDone;
        {
            std::lock_guard<std::mutex> lock(coTask->mutex);
            headerDone = coTask->headerDone;
        }
        if (headerDone || !probeHeader(handle, pair)) {
            finish(handle, pair, handles);
            return;
        }
        bool complete, resume;
        {
            std::lock_guard<std::mutex> lock(coTask->mutex);
            complete = coTask->totalBytesReceived > 0 && coTask->totalBytesReceived == coTask->totalBytesExpected;
            resume = coTask->acceptRanges && coTask->totalBytesReceived > 0;
        }
        if (complete) {
            finish(handle, pair, handles);
            return;
        }
        if (!resume) coTask->restartFile();
        curlLibrary().easy_reset(handle);
        initHandle(handle, pair, true);
        const int code = multi.add(handle);
        if (code != CURLM_OK) {
            coTask->setError(Downloader::ERROR_IMPL_INTERNAL, code, CurlMultiLoop::multiErrorText(code));
            finish(handle, pair, handles);
        }
    }

    bool stillCurrent(std::thread::id self) {
        std::lock_guard<std::mutex> lock(threadMutex);
        return thread.get_id() == self;
    }

    void workerLoop() {
        std::shared_ptr<Impl> keep = shared_from_this();
        const std::thread::id self = std::this_thread::get_id();
        const uint32_t maxTasks = hints.countOfMaxProcessingTasks;
        CurlMultiLoop multi;
        std::map<CURL*, DownloadTaskPair> handles;
        {
            std::lock_guard<std::mutex> lock(threadMutex);
            loop = &multi;
        }
        bool endedByItself = false;
        for (;;) {
            if (!stillCurrent(self)) break;
            if (!handles.empty()) {
                if (!multi.wait() || !multi.perform()) break;
                multi.takeFinished(
                    [&](void* easy, int result) { onTransferDone(static_cast<CURL*>(easy), result, handles, multi); });
            }
            while (maxTasks == 0 || handles.size() < maxTasks) {
                DownloadTaskPair pair;
                {
                    std::lock_guard<std::mutex> lock(requestMutex);
                    if (requestQueue.empty()) break;
                    pair = requestQueue.front();
                    requestQueue.pop_front();
                }
                pair.second->resetProgress();
                if (!pair.second->openFile()) {
                    std::lock_guard<std::mutex> lock(finishedMutex);
                    finishedQueue.push_back(pair);
                    continue;
                }
                CURL* handle = curlLibrary().easy_init();
                if (!handle) {
                    pair.second->setError(Downloader::ERROR_IMPL_INTERNAL, 0, "Alloc curl handle failed.");
                    pair.second->closeFile();
                    std::lock_guard<std::mutex> lock(finishedMutex);
                    finishedQueue.push_back(pair);
                    continue;
                }
                initHandle(handle, pair, false);
                const int code = multi.add(handle);
                if (code != CURLM_OK) {
                    pair.second->setError(Downloader::ERROR_IMPL_INTERNAL, code, CurlMultiLoop::multiErrorText(code));
                    curlLibrary().easy_cleanup(handle);
                    pair.second->closeFile();
                    std::lock_guard<std::mutex> lock(finishedMutex);
                    finishedQueue.push_back(pair);
                    continue;
                }
                handles[handle] = pair;
                std::lock_guard<std::mutex> lock(runningMutex);
                runningSet.insert(pair);
            }
            if (!handles.empty()) continue;
            std::lock_guard<std::mutex> threadLock(threadMutex);
            std::lock_guard<std::mutex> requestLock(requestMutex);
            if (requestQueue.empty()) {
                if (thread.joinable() && thread.get_id() == self) thread.detach();
                loop = nullptr;
                endedByItself = true;
                break;
            }
        }
        // Transfers still open when the worker was stopped are dropped without a report.
        for (auto& entry : handles) {
            multi.remove(entry.first);
            curlLibrary().easy_cleanup(entry.first);
        }
        if (!endedByItself) {
            std::lock_guard<std::mutex> lock(threadMutex);
            if (loop == &multi) loop = nullptr;
            if (thread.joinable() && thread.get_id() == self) thread.detach();
        }
    }

    friend class DownloaderCURL;
};

DownloaderCURL::DownloaderCURL(const DownloaderHints& hints) : _impl(std::make_shared<Impl>(hints)) {
    CurlTransfer::globalInit();
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    char key[128];
    std::snprintf(key, sizeof key, "DownloaderCURL(%p)", static_cast<void*>(this));
    _schedulerKey = key;
    _transferDataToBuffer = [this](void* buffer, int64_t len) -> int64_t {
        DownloadTaskCURL* coTask = _currTask;
        if (!coTask) return 0;
        const int64_t held = static_cast<int64_t>(coTask->buf.size());
        if (len < held) return 0;
        if (held > 0) std::memcpy(buffer, coTask->buf.data(), static_cast<size_t>(held));
        coTask->buf.clear();
        return held;
    };
    _scheduler->schedule([this](float dt) { pollTasks(dt); }, this, 0.1f, true, _schedulerKey);
}

DownloaderCURL::~DownloaderCURL() {
    _scheduler->unschedule(_schedulerKey, this);
    _scheduler->release();
    _impl->stopWorker();
}

void DownloaderCURL::endWork() {
    _ended = true;
    _scheduler->unschedule(_schedulerKey, this);
    _impl->stopWorker();
    // Kept alive or not, an ended downloader takes no byte more and gives its bodies' budget back now.
    for (const DownloadTaskPair& pair : _impl->runningTasks()) {
        std::lock_guard<std::mutex> lock(pair.second->mutex);
        pair.second->ended = true;
        std::vector<unsigned char>().swap(pair.second->buf);
        pair.second->bufShare.release();
    }
}

IDownloadTask* DownloaderCURL::createImplTask(const std::shared_ptr<const DownloadTask>& task) {
    auto* coTask = new DownloadTaskCURL();
    if (_ended) coTask->setError(Downloader::ERROR_IMPL_INTERNAL, 0, "The game that made the downloader ended");
    coTask->init(task->storagePath, _impl->hints.tempFileNameSuffix, _impl->tree);
    coTask->maxBytes = Downloader::byteBoundOf(*task, _impl->hints);
    _impl->addTask(DownloadTaskPair(task, coTask));
    if (_ended) return coTask; // never started, never reported
    _impl->startWorker();
    _scheduler->resumeTarget(this);
    return coTask;
}

void DownloaderCURL::reportProgress(const DownloadTask& task, DownloadTaskCURL& coTask) {
    // Called with the task's mutex held.
    if (coTask.bytesReceived == 0) return;
    _currTask = &coTask;
    if (taskProgressHandler) {
        taskProgressHandler(task, coTask.bytesReceived, coTask.totalBytesReceived, coTask.totalBytesExpected,
                            _transferDataToBuffer);
    }
    _currTask = nullptr;
    coTask.bytesReceived = 0;
}

void DownloaderCURL::pollTasks(float) {
    for (const DownloadTaskPair& pair : _impl->runningTasks()) {
        std::lock_guard<std::mutex> lock(pair.second->mutex);
        reportProgress(*pair.first, *pair.second);
    }
    const bool stopped = _impl->isStopped();
    std::deque<DownloadTaskPair> finished = _impl->takeFinished();
    if (stopped) _scheduler->pauseTarget(this);
    for (const DownloadTaskPair& pair : finished) {
        const DownloadTask& task = *pair.first;
        DownloadTaskCURL& coTask = *pair.second;
        {
            std::lock_guard<std::mutex> lock(coTask.mutex);
            reportProgress(task, coTask);
        }
        coTask.closeFile();
        if (!coTask.settled) {
            // Nothing of a body refused for its size is kept, not even for a later resume.
            if (coTask.tooLarge) coTask.removeTempFile();
            if (!task.storagePath.empty() && coTask.errCode == 0) coTask.placeFile();
        }
        if (taskFinishHandler) {
            taskFinishHandler(task, coTask.errCode, coTask.errCodeInternal, coTask.errDescription, coTask.buf);
        }
    }
}

} // namespace network
} // namespace talvik2d
