#include "net/DownloadTaskCURL.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <set>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"

namespace talvik2d {
namespace network {

static std::mutex s_activeTempFilesMutex;
static std::set<std::string>& downloadTaskActiveTempFiles() {
    static std::set<std::string> files;
    return files;
}

DownloadTaskCURL::DownloadTaskCURL() { header.reserve(384); }

DownloadTaskCURL::~DownloadTaskCURL() {
    if (!tempFileName.empty()) {
        std::lock_guard<std::mutex> lock(s_activeTempFilesMutex);
        downloadTaskActiveTempFiles().erase(tempFileName);
    }
    if (fp) std::fclose(fp);
}

bool DownloadTaskCURL::init(const std::string& storagePath, const std::string& tempSuffix,
                            std::shared_ptr<const FolderTree> confinedTo) {
    if (storagePath.empty()) {
        buf.reserve(16384);
        return true;
    }
    const std::string temp = storagePath + tempSuffix;
    {
        std::lock_guard<std::mutex> lock(s_activeTempFilesMutex);
        if (downloadTaskActiveTempFiles().count(temp)) {
            setError(Downloader::ERROR_FILE_OP_FAILED, 0,
                     "More than one download file task write to same file:" + temp);
            return false;
        }
        downloadTaskActiveTempFiles().insert(temp);
    }
    fileName = storagePath;
    tempFileName = temp;
    if (confinedTo) {
        tree = std::move(confinedTo);
        if (!tree->relativeOf(storagePath, &relativeFile)) {
            setError(Downloader::ERROR_INVALID_PARAMS, 0, storagePath + " is not below " + tree->root());
            return false;
        }
        relativeTemp = relativeFile + tempSuffix;
        // Its folders are made by the walk that opens the file.
        return true;
    }
    const size_t separator = tempFileName.find_last_of("/\\");
    if (separator == std::string::npos) {
        setError(Downloader::ERROR_INVALID_PARAMS, 0, "Can't find dirname in storagePath.");
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string dir = tempFileName.substr(0, separator + 1);
    if (!files->isDirectoryExist(dir) && !files->createDirectory(dir)) {
        setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't create dir:" + dir);
        return false;
    }
    return true;
}

// The partial file: the one at its name when it may be resumed, else a fresh file of the task's own in its place.
// A link there (of either kind) is replaced as a name, never written through.
FILE* DownloadTaskCURL::openPartial(bool fresh, std::string* why) {
    bool resumed = false;
    if (tree) return tree->openPartial(relativeTemp, true, fresh, &written, &resumed, why);
    return openPartialAt(FileUtils::getInstance()->getSuitableFOpen(tempFileName), fresh, &resumed, why);
}

bool DownloadTaskCURL::openFile() {
    if (tempFileName.empty() || fp) return true;
    std::string why;
    FILE* opened = openPartial(false, &why);
    if (!opened) {
        setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't open file:" + tempFileName + (why.empty() ? "" : ": " + why));
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    fp = opened;
    return true;
}

void DownloadTaskCURL::closeFile() {
    std::lock_guard<std::mutex> lock(mutex);
    if (fp) std::fclose(fp);
    fp = nullptr;
}

void DownloadTaskCURL::resetProgress() {
    std::lock_guard<std::mutex> lock(mutex);
    tooLarge = false;
    overBudget = false;
    acceptRanges = false;
    headerDone = false;
    totalBytesExpected = -1;
    totalBytesReceived = 0;
    bytesReceived = 0;
    errCode = 0;
    errCodeInternal = 0;
    header.clear();
    header.reserve(384);
    headerBound = HeaderLineBound();
}

void DownloadTaskCURL::setError(int code, int codeInternal, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex);
    errCode = code;
    errCodeInternal = codeInternal;
    errDescription = message;
}

static std::string downloadTaskLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool DownloadTaskCURL::acceptsByteRanges(const std::string& headerText) {
    // Redirects leave every response's header in the text: only the last one counts.
    const std::string text = downloadTaskLower(headerText);
    size_t start = 0;
    for (size_t at = text.find("http/"); at != std::string::npos; at = text.find("http/", at + 1)) {
        if (at == 0 || text[at - 1] == '\n') start = at;
    }
    size_t lineStart = start;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto trim = [](const std::string& s) {
            const size_t a = s.find_first_not_of(" \t\r");
            const size_t b = s.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        if (trim(line.substr(0, colon)) == "accept-ranges" && trim(line.substr(colon + 1)) == "bytes") return true;
    }
    return false;
}

void DownloadTaskCURL::applyHeader(int64_t contentLength) {
    const bool ranges = acceptsByteRanges(header);
    std::lock_guard<std::mutex> lock(mutex);
    // The length of the file being written, not of whatever its name shows now.
    int64_t fileSize = 0;
    if (ranges && fp && std::fseek(fp, 0, SEEK_END) == 0) fileSize = std::max<int64_t>(0, std::ftell(fp));
    totalBytesExpected = contentLength;
    acceptRanges = ranges;
    // A temporary file longer than the content cannot be resumed: it starts over.
    if (ranges && fileSize > 0 && (contentLength < 0 || fileSize <= contentLength)) totalBytesReceived = fileSize;
    headerDone = true;
}

void DownloadTaskCURL::releaseTempFile() {
    std::lock_guard<std::mutex> lock(s_activeTempFilesMutex);
    downloadTaskActiveTempFiles().erase(tempFileName);
}

void DownloadTaskCURL::restartFile() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fp) return;
    // A fresh file rather than the open one emptied: nothing made elsewhere is ever truncated.
    std::fclose(fp);
    std::string why;
    fp = openPartial(true, &why);
    if (!fp) {
        errCode = Downloader::ERROR_FILE_OP_FAILED;
        errDescription = "Can't open file:" + tempFileName + (why.empty() ? "" : ": " + why);
    }
}

void DownloadTaskCURL::removeTempFile() {
    if (tree)
        tree->remove(relativeTemp);
    else if (!tempFileName.empty())
        FileUtils::getInstance()->removeFile(tempFileName);
}

bool DownloadTaskCURL::placeFile() {
    std::string why;
    bool placed;
    if (tree) {
        FolderTree::FileId found;
        // What is at the partial file's name now may not be what the transfer wrote: a folder on the way
        // swapped meanwhile, or the file itself.
        const FolderTree::Kind kind = tree->kindOf(relativeTemp, &found, nullptr, &why);
        if (kind != FolderTree::Kind::FILE || found != written) {
            if (kind != FolderTree::Kind::NONE) why = relativeTemp + " is not the file the download wrote";
            placed = false;
        } else {
            placed = tree->rename(relativeTemp, relativeFile, false, &why);
            FileUtils::noteFilesChanged();
        }
    } else {
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(fileName) && !files->removeFile(fileName)) {
            setError(Downloader::ERROR_FILE_OP_FAILED, 0, "Can't remove old file: " + fileName);
            return false;
        }
        placed = files->renameFile(tempFileName, fileName);
    }
    if (!placed) {
        setError(Downloader::ERROR_FILE_OP_FAILED, 0,
                 "Can't renamefile from: " + tempFileName + " to: " + fileName + (why.empty() ? "" : ": " + why));
        return false;
    }
    releaseTempFile();
    return true;
}

void DownloadTaskCURL::settle(const DownloadTask& task) {
    if (!tree || tempFileName.empty()) return;
    bool refused, failed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        refused = tooLarge;
        failed = errCode != 0;
    }
    settled = true;
    if (refused) {
        removeTempFile();
        return;
    }
    if (failed || !placeFile() || !task.verify) return;
    std::string why;
    if (!task.verify(*tree, relativeFile, &why)) {
        tree->remove(relativeFile);
        setError(Downloader::ERROR_FILE_OP_FAILED, 0, why);
    }
}

size_t DownloadTaskCURL::writeData(void* buffer, size_t size, size_t count, void* userp) {
    auto* task = static_cast<DownloadTaskCURL*>(userp);
    std::lock_guard<std::mutex> lock(task->mutex);
    if (task->ended) return 0; // ends the transfer
    if (task->maxBytes >= 0 && static_cast<int64_t>(size * count) > task->maxBytes - task->totalBytesReceived) {
        task->tooLarge = true;
        std::vector<unsigned char>().swap(task->buf);
        return 0; // ends the transfer
    }
    size_t written;
    if (task->fp) {
        written = std::fwrite(buffer, size, count, task->fp) * size;
    } else {
        written = size * count;
        if (task->buf.capacity() < task->buf.size() + written) {
            size_t room = std::max(task->buf.size() * 2, task->buf.size() + written);
            // A body of a declared length takes that room, once: doubled toward it, its share would reach up to
            // twice the body.
            if (task->totalBytesExpected > 0 &&
                static_cast<uint64_t>(task->totalBytesExpected) >= task->buf.size() + written)
                room = std::min(room, static_cast<size_t>(task->totalBytesExpected));
            if (!task->bufShare.resize(room)) {
                task->overBudget = true;
                std::vector<unsigned char>().swap(task->buf);
                task->bufShare.release();
                return 0; // ends the transfer
            }
            task->buf.reserve(room);
        }
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        task->buf.insert(task->buf.end(), bytes, bytes + written);
    }
    if (written) {
        task->bytesReceived += static_cast<int64_t>(written);
        task->totalBytesReceived += static_cast<int64_t>(written);
    }
    return written;
}

size_t DownloadTaskCURL::appendHeader(void* buffer, size_t size, size_t count, void* userp) {
    auto* task = static_cast<DownloadTaskCURL*>(userp);
    if (!task->headerBound.take(static_cast<const char*>(buffer), size * count)) return 0;
    task->header.append(static_cast<const char*>(buffer), size * count);
    return size * count;
}

size_t DownloadTaskCURL::countHeader(void* buffer, size_t size, size_t count, void* userp) {
    auto* task = static_cast<DownloadTaskCURL*>(userp);
    return task->headerBound.take(static_cast<const char*>(buffer), size * count) ? size * count : 0;
}

} // namespace network
} // namespace talvik2d
