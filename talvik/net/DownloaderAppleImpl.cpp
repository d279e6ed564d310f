#include "net/DownloaderAppleImpl.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace network {

// Per-task bookkeeping lives outside the engine's task record.
class DownloadTaskApple : public IDownloadTask {};

int64_t DownloaderAppleImpl::Wrapper::transferDataToBuffer(void* buffer, int64_t len) {
    int64_t copied = 0;
    while (!dataArray.empty() && copied + static_cast<int64_t>(dataArray.front().size()) <= len) {
        const std::vector<unsigned char>& chunk = dataArray.front();
        if (!chunk.empty()) std::memcpy(static_cast<char*>(buffer) + copied, chunk.data(), chunk.size());
        copied += static_cast<int64_t>(chunk.size());
        dataArray.pop_front();
    }
    bytesReceived -= copied;
    return copied;
}

DownloaderAppleImpl::DownloaderAppleImpl(const DownloaderHints& hints)
    : _hints(hints), _downloadSession(UrlSession::create(this)) {
    _downloadSession->setStallBound(hints.stallSeconds, hints.stallBytesPerSecond);
}

DownloaderAppleImpl::~DownloaderAppleImpl() { doDestroy(); }

void DownloaderAppleImpl::enqueue(const std::shared_ptr<UrlSessionTask>& sessionTask) {
    // A running count, so that the limit holds whichever task finishes first.
    if (_hints.countOfMaxProcessingTasks == 0 || _running < _hints.countOfMaxProcessingTasks) {
        ++_running;
        sessionTask->resume();
    } else {
        _waiting.push_back(sessionTask);
    }
}

IDownloadTask* DownloaderAppleImpl::createImplTask(const std::shared_ptr<const DownloadTask>& task) {
    std::shared_ptr<UrlSessionTask> sessionTask;
    if (task->storagePath.empty()) {
        sessionTask = _downloadSession->dataTask(task->url, _hints.timeoutInSeconds);
    } else {
        const std::string resumePath = task->storagePath + _hints.tempFileNameSuffix;
        // Only resume data the engine wrote: a hard link to a file elsewhere at the name is not taken for it.
        std::string saved;
        std::vector<unsigned char> resumeData;
        if (readOwnFile(resumePath, &saved)) resumeData.assign(saved.begin(), saved.end());
        sessionTask = _downloadSession->downloadTask(task->url, _hints.timeoutInSeconds, resumeData);
    }
    Wrapper& wrapper = _taskDict[sessionTask.get()];
    wrapper.bound = Downloader::byteBoundOf(*task, _hints);
    wrapper.task = task;
    wrapper.sessionTask = sessionTask;
    enqueue(sessionTask);
    return new DownloadTaskApple();
}

void DownloaderAppleImpl::doDestroy() {
    if (!_downloadSession) return;
    for (auto& entry : _taskDict) {
        const DownloadTask& task = *entry.second.task;
        if (task.storagePath.empty()) {
            entry.second.sessionTask->cancel();
            continue;
        }
        const std::string resumePath = task.storagePath + _hints.tempFileNameSuffix;
        entry.second.sessionTask->cancelByProducingResumeData([resumePath](const std::vector<unsigned char>& data) {
            if (data.empty()) return;
            FileUtils* files = FileUtils::getInstance();
            const size_t separator = resumePath.find_last_of('/');
            if (separator != std::string::npos) {
                const std::string dir = resumePath.substr(0, separator + 1);
                if (files->isFileExist(resumePath.substr(0, separator))) return; // a file where the folder goes
                if (!files->isDirectoryExist(dir) && !files->createDirectory(dir)) return;
            }
            // A fresh file renamed into place: a link at the name is never written through.
            AtomicFile::replace(resumePath, data.data(), data.size(), 0644);
        });
    }
    _downloadSession->invalidateAndCancel();
    _downloadSession.reset();
    _taskDict.clear();
    _waiting.clear();
}

void DownloaderAppleImpl::didReceiveData(UrlSessionTask* sessionTask, const std::vector<unsigned char>& data) {
    auto found = _taskDict.find(sessionTask);
    if (found == _taskDict.end()) return;
    Wrapper& wrapper = found->second;
    // An in-memory body is held whole until it ends: one past the bound stops as it arrives.
    if (wrapper.pastBound || passesBound(wrapper, wrapper.totalBytesReceived + static_cast<int64_t>(data.size())))
        return;
    wrapper.dataArray.push_back(data);
    wrapper.bytesReceived += static_cast<int64_t>(data.size());
    wrapper.totalBytesReceived += static_cast<int64_t>(data.size());
    TransferDataToBuffer transfer = [&wrapper](void* buffer, int64_t len) {
        return wrapper.transferDataToBuffer(buffer, len);
    };
    if (taskProgressHandler) {
        taskProgressHandler(*wrapper.task, static_cast<int64_t>(data.size()), wrapper.totalBytesReceived,
                            sessionTask->getCountOfBytesExpectedToReceive(), transfer);
    }
}

bool DownloaderAppleImpl::passesBound(Wrapper& wrapper, int64_t bytes) {
    if (wrapper.bound < 0 || bytes <= wrapper.bound) return false;
    wrapper.pastBound = true;
    wrapper.dataArray.clear();
    wrapper.bytesReceived = 0;
    wrapper.sessionTask->cancel();
    return true;
}

void DownloaderAppleImpl::didWriteData(UrlSessionTask* sessionTask, int64_t bytesWritten, int64_t totalBytesWritten,
                                       int64_t totalBytesExpected) {
    auto found = _taskDict.find(sessionTask);
    if (found == _taskDict.end()) return;
    // A file's body lands in the session's own staging file: one past the bound is cancelled there, and nothing
    // reaches the storage path. A declared length past it fails at its first report.
    Wrapper& wrapper = found->second;
    if (wrapper.pastBound || passesBound(wrapper, std::max(totalBytesWritten, totalBytesExpected))) return;
    if (!taskProgressHandler) return;
    TransferDataToBuffer none = [](void*, int64_t) -> int64_t { return 0; };
    taskProgressHandler(*found->second.task, bytesWritten, totalBytesWritten, totalBytesExpected, none);
}

void DownloaderAppleImpl::didResumeAtOffset(UrlSessionTask* sessionTask, int64_t offset, int64_t) {
    log("DownloaderAppleImpl: resuming %s at offset %lld", sessionTask->getOriginalUrl().c_str(),
        static_cast<long long>(offset));
}

std::string DownloaderAppleImpl::destinationOf(const DownloadTask& task) const {
    if (!task.storagePath.empty() && task.storagePath[0] == '/') return task.storagePath;
    return FileUtils::getInstance()->getWritablePath() + task.storagePath;
}

void DownloaderAppleImpl::didFinishDownloadingToFile(UrlSessionTask* sessionTask, const std::string& path) {
    auto found = _taskDict.find(sessionTask);
    if (found == _taskDict.end() || found->second.pastBound || sessionTask->getStatusCode() > 399) return;
    const DownloadTask& task = *found->second.task;
    const std::string destination = destinationOf(task);
    const size_t separator = destination.find_last_of('/');
    if (separator != std::string::npos) FileUtils::getInstance()->createDirectory(destination.substr(0, separator + 1));
    std::vector<unsigned char> none;
    // The staging file is on another file system as often as not: copied into a fresh file renamed over the
    // destination, so a link at its name is never written through.
    FILE* in = std::fopen(path.c_str(), "rb");
    FreshFile out;
    bool ok = in && out.create(destination, 0644);
    unsigned char buffer[16384];
    size_t got;
    while (ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = out.write(buffer, got);
    if (in) ok = !std::ferror(in) && ok;
    if (in) std::fclose(in);
    ok = ok && out.commit(false);
    FileUtils::noteFilesChanged();
    if (ok) {
        if (!_hints.tempFileNameSuffix.empty()) std::remove((destination + _hints.tempFileNameSuffix).c_str());
        if (taskFinishHandler) taskFinishHandler(task, 0, 0, "", none);
    } else {
        if (std::remove(destination.c_str()) == 0) FileUtils::noteFileRemoved(destination);
        if (taskFinishHandler) {
            taskFinishHandler(task, Downloader::ERROR_FILE_OP_FAILED, errno,
                              "Can't copy the downloaded file to: " + destination, none);
        }
    }
}

void DownloaderAppleImpl::didComplete(UrlSessionTask* sessionTask, int errorCode, const std::string& errorText) {
    auto found = _taskDict.find(sessionTask);
    if (found == _taskDict.end()) return;
    Wrapper wrapper = std::move(found->second);
    _taskDict.erase(found);
    const DownloadTask& task = *wrapper.task;
    std::vector<unsigned char> data;
    if (wrapper.pastBound) {
        if (taskFinishHandler)
            taskFinishHandler(task, Downloader::ERROR_IMPL_INTERNAL, 0,
                              "Download larger than " + std::to_string(wrapper.bound) + " bytes", data);
    } else if (errorCode != 0) {
        if (taskFinishHandler) taskFinishHandler(task, Downloader::ERROR_IMPL_INTERNAL, errorCode, errorText, data);
    } else if (!task.storagePath.empty()) {
        if (sessionTask->getStatusCode() > 399 && taskFinishHandler) {
            char text[512];
            std::snprintf(text, sizeof text, "Downloader: Failed to download %s with status code (%d)",
                          sessionTask->getOriginalUrl().c_str(), static_cast<int>(sessionTask->getStatusCode()));
            taskFinishHandler(task, Downloader::ERROR_IMPL_INTERNAL, 0, text, data);
        }
    } else {
        data.resize(static_cast<size_t>(wrapper.bytesReceived));
        data.resize(static_cast<size_t>(wrapper.transferDataToBuffer(data.data(), wrapper.bytesReceived)));
        if (taskFinishHandler) taskFinishHandler(task, 0, 0, "", data);
    }
    if (_running > 0) --_running;
    while (!_waiting.empty() &&
           (_hints.countOfMaxProcessingTasks == 0 || _running < _hints.countOfMaxProcessingTasks)) {
        std::shared_ptr<UrlSessionTask> next = _waiting.front();
        _waiting.pop_front();
        ++_running;
        next->resume();
    }
}

} // namespace network
} // namespace talvik2d
