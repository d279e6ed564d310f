#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "net/Downloader.h"
#include "net/NetworkWork.h"
#include "net/UrlSession.h"

namespace talvik2d {
namespace network {

// The downloader over the URL-session layer: data tasks become session data tasks, file tasks become
// download tasks that resume from the bytes a cancelled one left in storage path + suffix.
// A member of NetworkWork: ended, its session is cancelled and dropped as at its destruction.
class DownloaderAppleImpl : public IDownloaderImpl, public UrlSession::Delegate, public NetworkWork {
public:
    explicit DownloaderAppleImpl(const DownloaderHints& hints);
    ~DownloaderAppleImpl() override;

    IDownloadTask* createImplTask(const std::shared_ptr<const DownloadTask>& task) override;
    const DownloaderHints& getHints() const { return _hints; }

    void didReceiveData(UrlSessionTask* task, const std::vector<unsigned char>& data) override;
    void didWriteData(UrlSessionTask* task, int64_t bytesWritten, int64_t totalBytesWritten,
                      int64_t totalBytesExpected) override;
    void didResumeAtOffset(UrlSessionTask* task, int64_t offset, int64_t expectedTotalBytes) override;
    void didFinishDownloadingToFile(UrlSessionTask* task, const std::string& path) override;
    void didComplete(UrlSessionTask* task, int errorCode, const std::string& errorText) override;

    // The per-task record: the shared task and the data chunks not yet handed over.
    struct Wrapper {
        std::shared_ptr<const DownloadTask> task;
        std::shared_ptr<UrlSessionTask> sessionTask;
        std::deque<std::vector<unsigned char>> dataArray;
        int64_t bytesReceived = 0;
        int64_t totalBytesReceived = 0;
        int64_t bound = -1; // Downloader::byteBoundOf
        // A body past the bound: cancelled, nothing placed, and reported as too large when it completes.
        bool pastBound = false;
        int64_t transferDataToBuffer(void* buffer, int64_t len);
    };

private:
    void endWork() override { doDestroy(); }
    void doDestroy();
    void enqueue(const std::shared_ptr<UrlSessionTask>& sessionTask);
    std::string destinationOf(const DownloadTask& task) const;
    // True (and the task cancelled) once a body of so many bytes is past the task's bound.
    bool passesBound(Wrapper& wrapper, int64_t bytes);

    DownloaderHints _hints;
    std::shared_ptr<UrlSession> _downloadSession;
    std::map<UrlSessionTask*, Wrapper> _taskDict;
    std::deque<std::shared_ptr<UrlSessionTask>> _waiting;
    size_t _running = 0;
};

} // namespace network
} // namespace talvik2d
