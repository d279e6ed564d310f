#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "net/Downloader.h"

namespace talvik2d {
namespace network {

// The curl downloader's record of one task: progress, errors, the temporary file or the data buffer.
class DownloadTaskCURL : public IDownloadTask {
public:
    DownloadTaskCURL();
    ~DownloadTaskCURL() override;

    // Prepares a file task's temporary file (nothing for a data task); sets the error on failure.
    bool init(const std::string& storagePath, const std::string& tempSuffix);
    void resetProgress();
    void setError(int code, int codeInternal, const std::string& message);
    // Evaluates the header request's text: the last response's Accept-Ranges and the resume offset.
    void applyHeader(int64_t contentLength);
    // After the temporary file became the storage file: its name is free for other tasks.
    void releaseTempFile();
    // Empties the temporary file before a download that starts over.
    void restartFile();

    // libcurl write functions (worker thread).
    static size_t writeData(void* buffer, size_t size, size_t count, void* userp);
    static size_t appendHeader(void* buffer, size_t size, size_t count, void* userp);

    // True when the text's last response carries "Accept-Ranges: bytes" (names and values in any case).
    static bool acceptsByteRanges(const std::string& headerText);

    std::mutex mutex;
    bool acceptRanges = false;
    bool headerDone = false;
    int64_t totalBytesExpected = -1;
    std::string header;
    int64_t bytesReceived = 0;
    int64_t totalBytesReceived = 0;
    int errCode = 0;
    int errCodeInternal = 0;
    std::string errDescription;
    std::string fileName;
    std::string tempFileName;
    std::vector<unsigned char> buf;
    FILE* fp = nullptr;
};

} // namespace network
} // namespace talvik2d
