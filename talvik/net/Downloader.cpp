#include "net/Downloader.h"

#include "net/DownloaderCURL.h"
#include "net/DownloaderAppleImpl.h"
#include "net/RequestText.h"

#include <algorithm>

namespace talvik2d {
namespace network {

int64_t Downloader::byteBoundOf(const DownloadTask& task, const DownloaderHints& hints) {
    const uint64_t bound = task.maxBytes || !task.storagePath.empty() ? task.maxBytes : hints.maxDataTaskBytes;
    if (bound == 0) return -1;
    if (bound == NO_BYTES) return 0;
    return static_cast<int64_t>(std::min<uint64_t>(bound, INT64_MAX));
}

Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints, Backend backend) {
    if (backend == Backend::URL_SESSION)
        _impl.reset(new DownloaderAppleImpl(hints));
    else
        _impl.reset(new DownloaderCURL(hints));
    _impl->taskProgressHandler = [this](const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                                        int64_t totalBytesExpected, IDownloaderImpl::TransferDataToBuffer&) {
        if (onProgress) onProgress(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    _impl->taskFinishHandler = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                      const std::string& errorStr, std::vector<unsigned char>& data) {
        if (errorCode != ERROR_NO_ERROR) {
            if (onError) onError(task, errorCode, errorCodeInternal, errorStr);
        } else if (!task.storagePath.empty()) {
            if (onFileTaskSucceeded) onFileTaskSucceeded(task);
        } else if (onDataTaskSucceeded) {
            onDataTaskSucceeded(task, data);
        }
    };
}

Downloader::~Downloader() { _impl.reset(); }

bool Downloader::checkUrl(DownloadTask& task) {
    RequestText url;
    std::string why;
    if (!RequestText::url(task.url, &url, &why)) {
        if (onError) onError(task, ERROR_INVALID_PARAMS, 0, why);
        return false;
    }
    task.url = url.text();
    return true;
}

std::shared_ptr<const DownloadTask> Downloader::createDataTask(const std::string& srcUrl,
                                                               const std::string& identifier) {
    auto* task = new (std::nothrow) DownloadTask();
    std::shared_ptr<const DownloadTask> shared(task);
    if (!task) return nullptr;
    task->identifier = identifier;
    task->url = srcUrl;
    if (srcUrl.empty()) {
        if (onError) onError(*task, ERROR_INVALID_PARAMS, 0, "URL or is empty.");
        return nullptr;
    }
    if (!checkUrl(*task)) return nullptr;
    task->implTask.reset(_impl->createImplTask(shared));
    return shared;
}

std::shared_ptr<const DownloadTask> Downloader::createFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier, uint64_t maxBytes,
    std::function<bool(const FolderTree& tree, const std::string& relative, std::string* why)> verify) {
    auto* task = new (std::nothrow) DownloadTask();
    std::shared_ptr<const DownloadTask> shared(task);
    if (!task) return nullptr;
    task->identifier = identifier;
    task->url = srcUrl;
    task->storagePath = storagePath;
    task->maxBytes = maxBytes;
    task->verify = std::move(verify);
    if (srcUrl.empty() || storagePath.empty()) {
        if (onError) onError(*task, ERROR_INVALID_PARAMS, 0, "URL or storage path is empty.");
        return nullptr;
    }
    if (!checkUrl(*task)) return nullptr;
    task->implTask.reset(_impl->createImplTask(shared));
    return shared;
}

} // namespace network
} // namespace talvik2d
