#include "extensions/assets-manager/ZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <cstring>
#include <vector>

#include "extensions/assets-manager/AssetPath.h"

namespace talvik2d {
namespace extension {

namespace {

constexpr size_t kNameBuffer = 512;
constexpr size_t kCopyChunk = 8192;
constexpr unsigned long kUnixHost = 3;

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Each directory below base on the way to relative must be a real directory (never a link); missing ones
// are made (and added to made) when made is given.
bool walkDirectories(const std::string& base, const std::string& relative, std::vector<std::string>* made) {
    std::string path = base;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos) end = relative.size();
        const std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        path += component;
        // Without a trailing separator: lstat would otherwise resolve a link.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
        } else if (!made || ::mkdir(path.c_str(), 0755) != 0) {
            return false;
        } else {
            made->push_back(path);
        }
        path += '/';
    }
    return true;
}

struct OpenArchive {
    unzFile zip = nullptr;
    bool entryOpen = false;
    int fd = -1;
    ~OpenArchive() {
        if (fd >= 0) ::close(fd);
        if (entryOpen) unzCloseCurrentFile(zip);
        if (zip) unzClose(zip);
    }
};

// What an unpacking wrote, so a refused archive (a bomb past the bound, a corrupt entry) leaves nothing.
struct Written {
    std::vector<std::string> files;
    std::vector<std::string> directories;
    void remove() const {
        for (const std::string& file : files) ::unlink(file.c_str());
        for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory)
            ::rmdir(directory->c_str());
    }
};

bool unpack(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
            const UnzipLimits& limits, std::string* error, Written* written);

} // namespace

bool unzipArchive(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
                  const UnzipLimits& limits, std::string* error) {
    Written written;
    if (unpack(archivePath, targetDir, relativeDir, limits, error, &written)) return true;
    written.remove();
    return false;
}

namespace {

bool unpack(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
            const UnzipLimits& limits, std::string* error, Written* outputs) {
    OpenArchive archive;
    archive.zip = unzOpen64(archivePath.c_str());
    if (!archive.zip) return fail(error, "cannot open the archive");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.zip, &global) != UNZ_OK) return fail(error, "cannot read the archive's directory");
    if (global.number_entry > limits.maxEntries) return fail(error, "too many entries");
    uint64_t written = 0;
    std::vector<char> chunk(kCopyChunk);
    for (uint64_t index = 0; index < global.number_entry; ++index) {
        char name[kNameBuffer];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive.zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "cannot read an entry");
        // minizip leaves a name that fills the buffer unterminated.
        if (info.size_filename >= kNameBuffer) return fail(error, "an entry's name is too long");
        name[info.size_filename] = '\0';
        const std::string entry(name);
        if (entry.size() != info.size_filename) return fail(error, "an entry's name holds a NUL byte");
        if ((info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK)
            return fail(error, "link entry " + entry);
        const bool isDirectory = !entry.empty() && (entry.back() == '/' || entry.back() == '\\');
        const std::string relative = relativeDir + entry;
        if (!isSafeRelativePath(relative)) return fail(error, "unsafe entry name " + entry);
        if (isDirectory) {
            if (!walkDirectories(targetDir, entry, &outputs->directories))
                return fail(error, "cannot create directory " + entry);
        } else {
            // The entry's own directory must exist already (made by a directory entry) and hold no link.
            const size_t slash = entry.find_last_of("/\\");
            if (slash != std::string::npos && !walkDirectories(targetDir, entry.substr(0, slash), nullptr))
                return fail(error, "no directory for " + entry);
            if (unzOpenCurrentFile(archive.zip) != UNZ_OK) return fail(error, "cannot open entry " + entry);
            archive.entryOpen = true;
            const std::string full = targetDir + entry;
            archive.fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (archive.fd < 0) return fail(error, "cannot write " + entry);
            outputs->files.push_back(full);
            for (;;) {
                const int got = unzReadCurrentFile(archive.zip, chunk.data(), static_cast<unsigned>(chunk.size()));
                if (got < 0) return fail(error, "cannot read entry " + entry);
                if (got == 0) break;
                written += static_cast<uint64_t>(got);
                if (written > limits.maxBytes) return fail(error, "the archive unpacks to too many bytes");
                if (::write(archive.fd, chunk.data(), static_cast<size_t>(got)) != got)
                    return fail(error, "cannot write " + entry);
            }
            const bool closed = ::close(archive.fd) == 0;
            archive.fd = -1;
            archive.entryOpen = false;
            // A CRC mismatch shows only when the entry closes.
            if (unzCloseCurrentFile(archive.zip) != UNZ_OK) return fail(error, "entry " + entry + " is corrupt");
            if (!closed) return fail(error, "cannot write " + entry);
        }
        if (index + 1 < global.number_entry && unzGoToNextFile(archive.zip) != UNZ_OK)
            return fail(error, "cannot move to the next entry");
    }
    return true;
}

} // namespace

} // namespace extension
} // namespace talvik2d
