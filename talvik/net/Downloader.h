#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvik2d {

class FolderTree;

namespace network {

struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks = 6; // 0: no limit
    uint32_t timeoutInSeconds = 45;         // connect timeout, 0: none
    std::string tempFileNameSuffix = ".tmp";
    std::string caFile; // when set, the only trust anchor of https transfers
    // The most bytes a data task holds in memory (a longer body fails it as it arrives); 0: no bound.
    uint64_t maxDataTaskBytes = uint64_t(64) << 20;
    // A transfer that arrives slower than stallBytesPerSecond for stallSeconds has stalled and fails with
    // libcurl's "Timeout was reached": a peer trickling a byte or two a second no longer holds it for ever.
    // 0 seconds: never.
    uint32_t stallSeconds = 5;
    uint32_t stallBytesPerSecond = 100;
    // When set (the curl downloader's), every file task's file lies below this folder, and its partial file is made, opened, renamed
    // and removed through descriptors walked from it without following a link (FolderTree): a link on the way
    // fails the task and is removed. A task whose path is not below the folder fails.
    std::string confineToFolder;
};

// The implementation's own record of one task.
class IDownloadTask {
public:
    virtual ~IDownloadTask() {}
};

class DownloadTask {
public:
    DownloadTask() = default;
    virtual ~DownloadTask() = default;

    std::string identifier;
    std::string url;
    std::string storagePath; // empty for a data task
    // A longer body fails the task while it arrives (a file task's partial file is removed); 0: no bound, or
    // the downloader's own bound for data tasks; Downloader::NO_BYTES: any byte.
    uint64_t maxBytes = 0;
    // A file task's check of its file, on the downloader's worker once the file is in place, when the downloader
    // is confined to a folder (DownloaderHints::confineToFolder): relative is the file's path below tree's root.
    // False, with the reason, fails the task and removes the file. It holds nothing of the engine's.
    std::function<bool(const FolderTree& tree, const std::string& relative, std::string* why)> verify;

    // Set by the implementation when the task is created; owned by the task.
    std::unique_ptr<IDownloadTask> implTask;
};

// What a downloader implementation does; its handlers run on the engine thread only.
class IDownloaderImpl {
public:
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t len)>;
    virtual ~IDownloaderImpl() {}

    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>
        taskProgressHandler;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                       std::vector<unsigned char>& data)>
        taskFinishHandler;

    // Prepares and starts (or queues) the task; a task that fails here reports later through taskFinishHandler.
    virtual IDownloadTask* createImplTask(const std::shared_ptr<const DownloadTask>& task) = 0;
};

// Downloads URLs into memory (data tasks) or files (file tasks); callbacks run on the engine thread.
class Downloader {
public:
    // Which implementation a downloader builds: the curl worker or the URL-session layer.
    enum class Backend { CURL, URL_SESSION };

    static const int ERROR_NO_ERROR = 0;
    static const int ERROR_INVALID_PARAMS = -1;
    static const int ERROR_FILE_OP_FAILED = -2;
    static const int ERROR_IMPL_INTERNAL = -3;
    // A file task's maxBytes when its body must be empty: its first byte fails it.
    static constexpr uint64_t NO_BYTES = UINT64_MAX;

    // The most bytes a task's body may hold under these hints, whichever backend runs it: -1 for no bound.
    static int64_t byteBoundOf(const DownloadTask& task, const DownloaderHints& hints);

    Downloader();
    explicit Downloader(const DownloaderHints& hints, Backend backend = Backend::CURL);
    virtual ~Downloader();

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskSucceeded;
    std::function<void(const DownloadTask& task)> onFileTaskSucceeded;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onError;

    std::shared_ptr<const DownloadTask> createDataTask(const std::string& srcUrl, const std::string& identifier = "");
    std::shared_ptr<const DownloadTask> createFileTask(
        const std::string& srcUrl, const std::string& storagePath, const std::string& identifier = "",
        uint64_t maxBytes = 0,
        std::function<bool(const FolderTree& tree, const std::string& relative, std::string* why)> verify = nullptr);

private:
    // Puts the task's URL through RequestText::url (what is sent is what a browser sends); a URL it refuses
    // fails the task at once, as an empty one does.
    bool checkUrl(DownloadTask& task);

    std::unique_ptr<IDownloaderImpl> _impl;
};

} // namespace network
} // namespace talvik2d
