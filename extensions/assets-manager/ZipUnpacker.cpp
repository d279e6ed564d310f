#include "extensions/assets-manager/ZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/linux/AtomicFile.h"
#include "device/linux/FolderTree.h"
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

// Each folder on the way to relative (below the tree's target folder, itself below the tree) must be a real
// folder, reached without following a link; missing ones are made (and added to made) when made is given.
bool walkDirectories(const FolderTree& tree, const std::string& target, const std::string& relative,
                     std::vector<std::string>* made) {
    std::string path = target;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos) end = relative.size();
        const std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        path += component;
        const FolderTree::Kind kind = tree.kindOf(path);
        if (kind != FolderTree::Kind::FOLDER) {
            if (kind != FolderTree::Kind::NONE || !made || !tree.makeFolders(path, nullptr)) return false;
            made->push_back(path);
        }
        path += '/';
    }
    return true;
}

struct OpenArchive {
    unzFile zip = nullptr;
    bool entryOpen = false;
    FreshFile out; // the entry being written, renamed into place once whole
    ~OpenArchive() {
        if (entryOpen) unzCloseCurrentFile(zip);
        if (zip) unzClose(zip);
    }
};

// What an unpacking wrote, so a refused archive (a bomb past the bound, a corrupt entry) leaves nothing.
struct Written {
    std::vector<std::string> files;       // below the tree
    std::vector<std::string> directories; // below the tree
    void remove(const FolderTree& tree) const {
        for (const std::string& file : files) tree.remove(file);
        for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory)
            tree.remove(*directory);
    }
};

bool unpack(const std::string& archivePath, const FolderTree& tree, const std::string& target,
            const std::string& relativeDir, const UnzipLimits& limits, std::string* error, Written* written);

// Reads an archive by offset, every read checked against the file's end.
class ArchiveBytes {
public:
    explicit ArchiveBytes(const std::string& path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat info;
        if (_fd >= 0 && ::fstat(_fd, &info) == 0 && S_ISREG(info.st_mode)) _size = static_cast<uint64_t>(info.st_size);
    }
    ~ArchiveBytes() {
        if (_fd >= 0) ::close(_fd);
    }
    uint64_t size() const { return _size; }
    bool read(uint64_t at, void* out, size_t count) const {
        if (_fd < 0 || at > _size || count > _size - at) return false;
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            const ssize_t got = ::pread(_fd, bytes, count, static_cast<off_t>(at));
            if (got <= 0) return false;
            bytes += got;
            at += static_cast<uint64_t>(got);
            count -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int _fd;
    uint64_t _size = 0;
};

uint64_t little(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool signatureAt(const unsigned char* bytes, unsigned char third, unsigned char fourth) {
    return bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == third && bytes[3] == fourth;
}

// The last end record in the archive's final 64 KiB, as minizip chooses it; false when there is none.
bool findEndRecord(const ArchiveBytes& file, uint64_t* at) {
    constexpr uint64_t kRecord = 22;
    if (file.size() < kRecord) return false;
    const uint64_t span = std::min<uint64_t>(file.size(), 0xffff + kRecord);
    std::vector<unsigned char> tail(static_cast<size_t>(span));
    const uint64_t start = file.size() - span;
    if (!file.read(start, tail.data(), tail.size())) return false;
    for (uint64_t i = span - kRecord + 1; i-- > 0;) {
        if (signatureAt(&tail[static_cast<size_t>(i)], 5, 6)) {
            *at = start + i;
            return true;
        }
    }
    return false;
}

} // namespace

bool readZipDirectory(const std::string& archivePath, const UnzipLimits& limits, std::vector<std::string>* names,
                      std::string* error) {
    const ArchiveBytes file(archivePath);
    uint64_t end = 0;
    if (!findEndRecord(file, &end)) return fail(error, "cannot open the archive: no end record");
    unsigned char record[56];
    if (!file.read(end, record, 22)) return fail(error, "cannot open the archive: no end record");
    uint64_t disk = little(record + 4, 2), directoryDisk = little(record + 6, 2);
    uint64_t onDisk = little(record + 8, 2), entries = little(record + 10, 2);
    uint64_t directorySize = little(record + 12, 4), directoryOffset = little(record + 16, 4);
    // The directory ends where the end record, or the zip64 end record, begins.
    uint64_t directoryEnd = end;
    unsigned char locator[20];
    if (end >= 20 && file.read(end - 20, locator, 20) && signatureAt(locator, 6, 7)) {
        const uint64_t at = little(locator + 8, 8);
        if (!file.read(at, record, 56) || !signatureAt(record, 6, 6))
            return fail(error, "the archive's zip64 end record is not where its locator says");
        disk = little(record + 16, 4);
        directoryDisk = little(record + 20, 4);
        onDisk = little(record + 24, 8);
        entries = little(record + 32, 8);
        directorySize = little(record + 40, 8);
        directoryOffset = little(record + 48, 8);
        directoryEnd = at;
    }
    if (disk != 0 || directoryDisk != 0 || onDisk != entries) return fail(error, "the archive spans disks");
    if (entries > limits.maxEntries) return fail(error, "too many entries");
    if (directorySize > directoryEnd || directoryOffset > directoryEnd - directorySize)
        return fail(error, "the archive's directory is larger than what lies before its end record");
    // Bytes before the archive (a self-extracting stub) shift every offset alike; the records themselves lie
    // right before the end.
    uint64_t at = directoryEnd - directorySize;
    uint64_t listed = 0;
    std::vector<char> name;
    while (at < directoryEnd) {
        if (++listed > limits.maxEntries) return fail(error, "too many entries");
        if (directoryEnd - at < 46 || !file.read(at, record, 46) || !signatureAt(record, 1, 2))
            return fail(error, "the archive's directory holds something other than its records");
        const uint64_t nameLength = little(record + 28, 2);
        const uint64_t length = 46 + nameLength + little(record + 30, 2) + little(record + 32, 2);
        if (length > directoryEnd - at) return fail(error, "a directory record runs past the archive's directory");
        if (names) {
            name.resize(static_cast<size_t>(nameLength));
            if (!file.read(at + 46, name.data(), name.size())) return fail(error, "cannot read an entry");
            names->emplace_back(name.begin(), name.end());
        }
        at += length;
    }
    if (listed != entries)
        return fail(error, "the archive's end record gives " + std::to_string(entries) + " entries, its directory lists " +
                               std::to_string(listed));
    return true;
}

bool unzipArchive(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
                  const UnzipLimits& limits, std::string* error) {
    return unzipArchive(archivePath, FolderTree(targetDir), "", relativeDir, limits, error);
}

bool unzipArchive(const std::string& archivePath, const FolderTree& tree, const std::string& target,
                  const std::string& relativeDir, const UnzipLimits& limits, std::string* error) {
    Written written;
    if (unpack(archivePath, tree, target, relativeDir, limits, error, &written)) return true;
    written.remove(tree);
    return false;
}

namespace {

// An archive below the tree is opened through it, once, and read through that descriptor: a link put in its
// place, or on its way, is never followed, before the open or after it.
class ArchiveSource {
public:
    ArchiveSource(const std::string& archivePath, const FolderTree& tree) : _path(archivePath) {
        std::string relative;
        if (!tree.relativeOf(archivePath, &relative)) return;
        _fd = tree.openRead(relative, &_why);
        _path = _fd >= 0 ? "/proc/self/fd/" + std::to_string(_fd) : std::string();
    }
    ~ArchiveSource() {
        if (_fd >= 0) ::close(_fd);
    }
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;
    // What to open the archive by; empty when it could not be opened (why() says why).
    const std::string& path() const { return _path; }
    const std::string& why() const { return _why; }

private:
    std::string _path;
    std::string _why;
    int _fd = -1;
};

bool unpack(const std::string& archivePath, const FolderTree& tree, const std::string& target,
            const std::string& relativeDir, const UnzipLimits& limits, std::string* error, Written* outputs) {
    const ArchiveSource source(archivePath, tree);
    if (source.path().empty()) return fail(error, "cannot open the archive: " + source.why());
    OpenArchive archive;
    archive.zip = unzOpen64(source.path().c_str());
    if (!archive.zip) return fail(error, "cannot open the archive");
    // minizip walks the directory by the end record's count: an archive that says it holds fewer entries than
    // its directory lists would unpack short and pass.
    std::vector<std::string> listed;
    if (!readZipDirectory(source.path(), limits, &listed, error)) return false;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.zip, &global) != UNZ_OK) return fail(error, "cannot read the archive's directory");
    if (global.number_entry != listed.size()) return fail(error, "minizip reads another directory than the archive's");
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
        if (entry != listed[index]) return fail(error, "minizip reads another directory than the archive's");
        if ((info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK)
            return fail(error, "link entry " + entry);
        const bool isDirectory = !entry.empty() && (entry.back() == '/' || entry.back() == '\\');
        const std::string relative = relativeDir + entry;
        if (!isSafeRelativePath(relative)) return fail(error, "unsafe entry name " + entry);
        if (isDirectory) {
            if (!walkDirectories(tree, target, entry, &outputs->directories))
                return fail(error, "cannot create directory " + entry);
        } else {
            // The entry's own directory must exist already (made by a directory entry) and hold no link.
            const size_t slash = entry.find_last_of("/\\");
            if (slash != std::string::npos && !walkDirectories(tree, target, entry.substr(0, slash), nullptr))
                return fail(error, "no directory for " + entry);
            if (unzOpenCurrentFile(archive.zip) != UNZ_OK) return fail(error, "cannot open entry " + entry);
            archive.entryOpen = true;
            std::string below = target + entry;
            std::replace(below.begin(), below.end(), '\\', '/');
            if (!tree.createFresh(below, &archive.out, nullptr)) return fail(error, "cannot write " + entry);
            uint64_t entryBytes = 0;
            for (;;) {
                const int got = unzReadCurrentFile(archive.zip, chunk.data(), static_cast<unsigned>(chunk.size()));
                if (got < 0) return fail(error, "cannot read entry " + entry);
                if (got == 0) break;
                written += static_cast<uint64_t>(got);
                entryBytes += static_cast<uint64_t>(got);
                if (written > limits.maxBytes) return fail(error, "the archive unpacks to too many bytes");
                if (!archive.out.write(chunk.data(), static_cast<size_t>(got)))
                    return fail(error, "cannot write " + entry);
            }
            archive.entryOpen = false;
            // A CRC mismatch shows only when the entry closes.
            if (unzCloseCurrentFile(archive.zip) != UNZ_OK) return fail(error, "entry " + entry + " is corrupt");
            // minizip checks the CRC only once the listed size was read: a stream that ends short passes it.
            if (entryBytes != info.uncompressed_size) return fail(error, "entry " + entry + " is not the size listed");
            if (!archive.out.commit(false)) return fail(error, "cannot write " + entry);
            outputs->files.push_back(below);
        }
        if (index + 1 < global.number_entry && unzGoToNextFile(archive.zip) != UNZ_OK)
            return fail(error, "cannot move to the next entry");
    }
    return true;
}

} // namespace

} // namespace extension
} // namespace talvik2d
