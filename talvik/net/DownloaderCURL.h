#pragma once

#include <memory>
#include <string>

#include "net/Downloader.h"
#include "net/NetworkWork.h"

namespace talvik2d {

class Scheduler;

namespace network {

class DownloadTaskCURL;

// The libcurl downloader: one worker thread per downloader while it has transfers, polled every 0.1 s.
// A member of NetworkWork: ended, its worker drops its transfers and no task reports any more.
class DownloaderCURL : public IDownloaderImpl, public NetworkWork {
public:
    explicit DownloaderCURL(const DownloaderHints& hints);
    ~DownloaderCURL() override;

    IDownloadTask* createImplTask(const std::shared_ptr<const DownloadTask>& task) override;

    class Impl;

private:
    void endWork() override;
    void pollTasks(float dt);
    void reportProgress(const DownloadTask& task, DownloadTaskCURL& coTask);

    std::shared_ptr<Impl> _impl;
    DownloadTaskCURL* _currTask = nullptr;
    TransferDataToBuffer _transferDataToBuffer;
    std::string _schedulerKey;
    Scheduler* _scheduler;
    bool _ended = false;
};

} // namespace network
} // namespace talvik2d
