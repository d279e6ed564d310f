#pragma once

#include <memory>
#include <string>

#include "net/Downloader.h"

namespace talvik2d {

class Scheduler;

namespace network {

class DownloadTaskCURL;

// The libcurl downloader: one worker thread per downloader while it has transfers, polled every 0.1 s.
class DownloaderCURL : public IDownloaderImpl {
public:
    explicit DownloaderCURL(const DownloaderHints& hints);
    ~DownloaderCURL() override;

    IDownloadTask* createImplTask(const std::shared_ptr<const DownloadTask>& task) override;

    class Impl;

private:
    void pollTasks(float dt);
    void reportProgress(const DownloadTask& task, DownloadTaskCURL& coTask);

    std::shared_ptr<Impl> _impl;
    DownloadTaskCURL* _currTask = nullptr;
    TransferDataToBuffer _transferDataToBuffer;
    std::string _schedulerKey;
    Scheduler* _scheduler;
};

} // namespace network
} // namespace talvik2d
