#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/Downloader.h"

namespace talvik2d {
namespace network {

// The curl downloader's record of one task: progress, errors, the temporary file or the data buffer.
class DownloadTaskCURL : public IDownloadTask {
public:
    DownloadTaskCURL();
    ~DownloadTaskCURL() override;

    // Prepares a file task's temporary file name and folder (nothing for a data task); sets the error on failure.
    bool init(const std::string& storagePath, const std::string& tempSuffix);
    // Opens the temporary file when the transfer starts (worker thread), so only running transfers hold files;
    // sets the error on failure. True for a data task.
    bool openFile();
    // Closes the temporary file once the transfer ended.
    void closeFile();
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
    // The content request's header and trailer lines: only counted against the bound.
    static size_t countHeader(void* buffer, size_t size, size_t count, void* userp);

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
    int64_t maxBytes = 0;  // a longer body fails the task; 0: no bound
    bool tooLarge = false; // the body passed maxBytes
    CurlHopGuard hopGuard; // the transfer's check of each redirect
    HeaderLineBound headerBound; // the header and trailer lines of the request under way
};

} // namespace network
} // namespace talvik2d
