#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/linux/FolderTree.h"
#include "net/CurlTransfer.h"
#include "net/NetworkBudget.h"
#include "net/Downloader.h"

namespace talvik2d {
namespace network {

// The curl downloader's record of one task: progress, errors, the temporary file or the data buffer.
class DownloadTaskCURL : public IDownloadTask {
public:
    DownloadTaskCURL();
    ~DownloadTaskCURL() override;

    // Prepares a file task's temporary file name and folder (nothing for a data task); sets the error on failure.
    // With a tree, the file must lie below its root; its folders are made when the file is opened.
    bool init(const std::string& storagePath, const std::string& tempSuffix,
              std::shared_ptr<const FolderTree> tree = nullptr);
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
    // Puts a fresh empty temporary file in place of the one written, before a download that starts over.
    void restartFile();
    // Removes the temporary file (through the tree when there is one).
    void removeTempFile();
    // Makes the finished temporary file the storage file; sets the error on failure. Through a tree, only the
    // file this task wrote is moved, and a link on the way fails it.
    bool placeFile();
    // Worker thread, once the transfer ended: a confined task's refused body is removed, and a finished one is
    // placed and checked there rather than on the engine thread.
    void settle(const DownloadTask& task);

    // libcurl write functions (worker thread).
    static size_t writeData(void* buffer, size_t size, size_t count, void* userp);
    static size_t appendHeader(void* buffer, size_t size, size_t count, void* userp);
    // The content request's header and trailer lines: only counted against the bound.
    static size_t countHeader(void* buffer, size_t size, size_t count, void* userp);

    // True when the text's last response carries "Accept-Ranges: bytes" (names and values in any case).
    static bool acceptsByteRanges(const std::string& headerText);

    // Opens the temporary file (a fresh one when fresh, else the one there if it may be resumed); null with why.
    FILE* openPartial(bool fresh, std::string* why);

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
    std::shared_ptr<const FolderTree> tree; // the folder a file task is confined to, or none
    std::string relativeFile, relativeTemp;  // below the tree's root
    FolderTree::FileId written;              // the temporary file as opened
    bool settled = false;                    // by settle: nothing is left for the engine thread to do
    int64_t maxBytes = -1; // a longer body fails the task; -1: no bound
    bool tooLarge = false; // the body passed maxBytes
    bool overBudget = false;     // a data task's body would have passed the process's NetworkBudget
    NetworkBudgetShare bufShare; // buf's room, as it grew
    bool ended = false;          // by the registry's end: no byte more is taken, and buf is given back
    CurlHopGuard hopGuard; // the transfer's check of each redirect
    HeaderLineBound headerBound; // the header and trailer lines of the request under way
};

} // namespace network
} // namespace talvik2d
