#include "device/linux/FolderTree.h"

#include "device/linux/AtomicFile.h"
#include "device/linux/OwnFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device/FileUtils.h"

namespace talvik2d {

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : _fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    int release() {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }

private:
    int _fd;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void tell(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// The components of a relative path; false for a ".." component.
bool split(const std::string& relative, std::vector<std::string>* parts) {
    parts->clear();
    if (relative.empty()) return true;
    if (relative[0] == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part.find('\0') != std::string::npos) return false;
        // "a//b" and "a/./b" name a/b, as the path would.
        if (!part.empty() && part != ".") parts->push_back(std::move(part));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// Why the entry of dir could not be opened as what was wanted. A link there is removed as a link; *error
// becomes ELOOP for it.
void refuse(int dir, const std::string& name, const std::string& shown, const char* wanted, int* error,
            std::string* why) {
    struct stat status;
    if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        // At a path of the tree's own: the link goes as a name, what it points to stays.
        removeOwn(dir, name, Whose::RECORDED);
        *error = ELOOP;
        tell(why, shown + ": a link where " + wanted + " of the update should be (the link was removed)");
        return;
    }
    if (*error == ENOTDIR || *error == ELOOP) {
        *error = ENOTDIR;
        tell(why, shown + ": not " + wanted);
        return;
    }
    tell(why, shown + ": " + std::strerror(*error));
}

// Tells the file lookup that what was at the path is gone (names found there are looked up again).
void noteGone(const std::string& root, const std::vector<std::string>& parts) {
    FileUtils::noteFileRemoved(root + (root == "/" ? "" : "/") + joined(parts, parts.size()));
}

// The folder of the first count components, each opened without following a link; missing ones made when make.
// split for one of the tree's calls: a path that leaves the tree (or names no entry, when one is needed) is told
// of under the tree's root.
bool splitBelow(const std::string& root, const std::string& relative, bool needsEntry, std::vector<std::string>* parts,
                std::string* why) {
    if (split(relative, parts) && (!needsEntry || !parts->empty())) return true;
    tell(why, relative + ": not a path below " + root);
    return false;
}

// sameMount: a folder on another device than the root (a mount inside the tree) stops the walk, for what removes
// or replaces: what is mounted there is not the tree's.
Descriptor walk(const std::string& root, const std::vector<std::string>& parts, size_t count, bool make, int* error,
                std::string* why, bool sameMount = false) {
    Descriptor dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        *error = errno;
        tell(why, root + ": " + std::strerror(*error));
        return dir;
    }
    struct stat rootStatus {};
    if (sameMount && ::fstat(dir.get(), &rootStatus) != 0) sameMount = false;
    for (size_t i = 0; i < count; ++i) {
        const char* name = parts[i].c_str();
        int next = ::openat(dir.get(), name, kFolderFlags);
        if (next < 0 && errno == ENOENT && make && (::mkdirat(dir.get(), name, 0755) == 0 || errno == EEXIST))
            next = ::openat(dir.get(), name, kFolderFlags);
        if (next < 0) {
            *error = errno;
            refuse(dir.get(), parts[i], joined(parts, i + 1), "a folder", error, why);
            return Descriptor();
        }
        dir.reset(next);
        struct stat status;
        if (sameMount && (::fstat(dir.get(), &status) != 0 || status.st_dev != rootStatus.st_dev)) {
            *error = EXDEV;
            tell(why, joined(parts, i + 1) + ": a mount point, not the tree's");
            return Descriptor();
        }
    }
    *error = 0;
    return dir;
}

// Opens the file named by parts without following a link; a link there is removed. Not a regular file: refused.
// The file at the path, opened to read.
Descriptor openLeaf(const std::string& root, const std::vector<std::string>& parts, bool makeFolders,
                    std::string* why) {
    int error = 0;
    if (parts.empty()) {
        tell(why, "no file named");
        return Descriptor();
    }
    Descriptor dir = walk(root, parts, parts.size() - 1, makeFolders, &error, why);
    if (!dir.valid()) return dir;
    // O_NONBLOCK: a named pipe planted there neither blocks the open nor passes for a file.
    Descriptor file(::openat(dir.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        error = errno;
        refuse(dir.get(), parts.back(), joined(parts, parts.size()), "a file", &error, why);
        return file;
    }
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        tell(why, joined(parts, parts.size()) + ": not a file");
        return Descriptor();
    }
    const int mode = ::fcntl(file.get(), F_GETFL);
    if (mode >= 0) ::fcntl(file.get(), F_SETFL, mode & ~O_NONBLOCK);
    return file;
}

FolderTree::FileId idOf(const struct stat& status) {
    return FolderTree::FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// The names in the folder other than "." and "..".
bool namesIn(int dir, std::vector<std::string>* names) {
    const int copy = ::dup(dir);
    if (copy < 0) return false;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return false;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names->push_back(entry->d_name);
    }
    ::closedir(listing);
    return true;
}

bool listInto(int dir, const std::string& prefix, std::vector<std::string>* files, std::vector<std::string>* others) {
    std::vector<std::string> names;
    if (!namesIn(dir, &names)) return false;
    for (const std::string& name : names) {
        struct stat status;
        if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            Descriptor inner(::openat(dir, name.c_str(), kFolderFlags));
            // Swapped for something else since: listed as what it is not, a folder.
            if (!inner.valid()) {
                others->push_back(prefix + name);
                continue;
            }
            if (!listInto(inner.get(), prefix + name + "/", files, others)) return false;
        } else {
            (S_ISREG(status.st_mode) ? files : others)->push_back(prefix + name);
        }
    }
    return true;
}

} // namespace

FolderTree::FolderTree(std::string root) : _root(std::move(root)) {
    while (_root.size() > 1 && _root.back() == '/') _root.pop_back();
}

bool FolderTree::relativeOf(const std::string& path, std::string* relative) const {
    if (_root.empty() || path.size() <= _root.size() + 1 || path.compare(0, _root.size(), _root) != 0 ||
        (_root != "/" && path[_root.size()] != '/'))
        return false;
    *relative = path.substr(_root == "/" ? 1 : _root.size() + 1);
    std::vector<std::string> parts;
    return split(*relative, &parts) && !parts.empty();
}

FolderTree::Kind FolderTree::kindOf(const std::string& relative, FileId* id, int64_t* size, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, true, &parts, why)) return Kind::NONE;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size() - 1, false, &error, why);
    if (!dir.valid()) return Kind::NONE;
    struct stat status;
    if (::fstatat(dir.get(), parts.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        tell(why, relative + ": " + std::strerror(errno));
        return Kind::NONE;
    }
    if (id) *id = idOf(status);
    if (size) *size = static_cast<int64_t>(status.st_size);
    if (S_ISLNK(status.st_mode)) return Kind::LINK;
    if (S_ISDIR(status.st_mode)) return Kind::FOLDER;
    return S_ISREG(status.st_mode) ? Kind::FILE : Kind::OTHER;
}

bool FolderTree::makeFolders(const std::string& relative, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, false, &parts, why)) return false;
    int error = 0;
    return walk(_root, parts, parts.size(), true, &error, why).valid();
}

FILE* FolderTree::openPartial(const std::string& relative, bool makeFolders, bool fresh, FileId* id, bool* resumed,
                              std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, true, &parts, why)) return nullptr;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size() - 1, makeFolders, &error, why);
    if (!dir.valid()) return nullptr;
    FILE* stream = openPartialIn(dir.get(), parts.back(), fresh, resumed, why);
    if (!stream) {
        if (why) *why = relative + ": " + *why;
        return nullptr;
    }
    struct stat status;
    if (id && ::fstat(fileno(stream), &status) == 0) *id = idOf(status);
    return stream;
}

bool FolderTree::createFresh(const std::string& relative, FreshFile* file, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, true, &parts, why)) return false;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size() - 1, false, &error, why);
    if (!dir.valid()) return false;
    // A link where a file of the update should be fails the step, as everywhere in the tree.
    struct stat status;
    if (::fstatat(dir.get(), parts.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        error = ELOOP;
        refuse(dir.get(), parts.back(), relative, "a file", &error, why);
        return false;
    }
    return file->createIn(dir.get(), parts.back(), 0644, why);
}

int FolderTree::openRead(const std::string& relative, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, false, &parts, why)) return -1;
    return openLeaf(_root, parts, false, why).release();
}

bool FolderTree::read(const std::string& relative, const std::function<void(const char*, size_t)>& sink, FileId* id,
                      std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, false, &parts, why)) return false;
    Descriptor file = openLeaf(_root, parts, false, why);
    if (!file.valid()) return false;
    struct stat status;
    if (id && ::fstat(file.get(), &status) == 0) *id = idOf(status);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            tell(why, relative + ": " + std::strerror(errno));
            return false;
        }
        sink(chunk, static_cast<size_t>(got));
    }
}

bool FolderTree::rename(const std::string& from, const std::string& to, bool makeFolders, std::string* why) const {
    std::vector<std::string> fromParts, toParts;
    if (!split(from, &fromParts) || !split(to, &toParts) || fromParts.empty() || toParts.empty()) {
        tell(why, from + " -> " + to + ": not a path below " + _root);
        return false;
    }
    int error = 0;
    Descriptor fromDir = walk(_root, fromParts, fromParts.size() - 1, false, &error, why, true);
    if (!fromDir.valid()) return false;
    Descriptor toDir = walk(_root, toParts, toParts.size() - 1, makeFolders, &error, why, true);
    if (!toDir.valid()) return false;
    std::string because;
    if (!renameOwn(fromDir.get(), fromParts.back(), toDir.get(), toParts.back(), Whose::RECORDED, &because)) {
        const size_t colon = because.find(": ");
        tell(why, from + ": " + (colon == std::string::npos ? because : because.substr(colon + 2)));
        return false;
    }
    noteGone(_root, fromParts);
    noteGone(_root, toParts);
    return true;
}

bool FolderTree::remove(const std::string& relative, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, true, &parts, why)) return false;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size() - 1, false, &error, why, true);
    // A folder on the way missing, or a link there (now removed): nothing of the tree is left at the path.
    if (!dir.valid()) return error == ENOENT || error == ELOOP;
    std::string because;
    if (removeOwn(dir.get(), parts.back(), Whose::RECORDED, &because)) {
        noteGone(_root, parts);
        return true;
    }
    tell(why, relative + ": " + because);
    return false;
}

bool FolderTree::removeAll(const std::string& relative, std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, true, &parts, why)) return false;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size() - 1, false, &error, why, true);
    if (!dir.valid()) return error == ENOENT || error == ELOOP;
    std::string because;
    const bool removed = removeOwnTree(dir.get(), parts.back(), Whose::RECORDED, &because);
    // Even a folder left standing may have lost some of what it held.
    noteGone(_root, parts);
    if (removed) return true;
    tell(why, relative + ": " + because);
    return false;
}

bool FolderTree::list(const std::string& relative, std::vector<std::string>* files, std::vector<std::string>* others,
                      std::string* why) const {
    std::vector<std::string> parts;
    if (!splitBelow(_root, relative, false, &parts, why)) return false;
    int error = 0;
    Descriptor dir = walk(_root, parts, parts.size(), false, &error, why);
    if (!dir.valid()) return false;
    if (!listInto(dir.get(), "", files, others)) {
        tell(why, (relative.empty() ? _root : relative) + ": cannot be listed");
        return false;
    }
    return true;
}

} // namespace talvik2d
