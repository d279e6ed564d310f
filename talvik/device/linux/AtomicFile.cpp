#include "device/linux/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <utility>

#include <sqlite3.h>

#include "device/FileUtils.h"
#include "device/linux/OwnFiles.h"

namespace talvik2d {

namespace {

void tell(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

constexpr char kFreshMark[] = ".new-";
constexpr char kFreshDigits[] = "0123456789abcdefghijklmnopqrstuv";
constexpr size_t kFreshNoise = 6;

std::atomic<FreshNoiseSource> s_noiseSource{nullptr};

// A name no one has reason to use: the target's own (shortened, so that the name fits any file system) and
// random letters.
std::string freshNameFor(const std::string& name) {
    unsigned char noise[kFreshNoise] = {};
    if (const FreshNoiseSource source = s_noiseSource.load()) {
        source(noise, sizeof noise);
    } else if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        static std::atomic<unsigned> counter{0};
        const unsigned long long mixed = (static_cast<unsigned long long>(::getpid()) << 32) ^
                                         static_cast<unsigned long long>(++counter) ^
                                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&noise));
        std::memcpy(noise, &mixed, sizeof noise);
    }
    std::string fresh = "." + name.substr(0, 200) + kFreshMark;
    for (unsigned char byte : noise) fresh += kFreshDigits[byte & 31];
    return fresh;
}

// The whole of the open file (-1: none), which is closed.
bool readAndClose(int fd, std::string* bytes) {
    if (fd < 0) return false;
    bytes->clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        bytes->append(buffer, static_cast<size_t>(got));
    }
}

// The record of the fresh files the engine makes below the game's own folder: a line "+" with the file's path
// (relative to that folder) before the file is made, "=" with its node once it is made (the proof that the
// file at the name is the one the engine made), and "-" once it has its name or is gone. What a kill left is what
// the record names "=" and no "-", still at its name with that node, and no writer holds: only that is swept, and
// only there. Appends hold a shared lock on the record (from "+" until the fresh file's own lock is taken), the
// sweep an exclusive one, so the sweep never sees a file made and not yet locked.
constexpr char kFreshRecordName[] = ".talvik-fresh";
// A record past this many bytes is swept (and so made short again) by the writer that finds it so.
constexpr off_t kFreshRecordBound = 256 * 1024;

void sweepFreshRecord(const std::string& root, bool wait);

std::mutex s_recordMutex;
std::string s_recordFolder; // the game's own folder, real path with no trailing "/"; empty: none yet

std::string recordFolder() {
    std::lock_guard<std::mutex> held(s_recordMutex);
    return s_recordFolder;
}

// The path of the folder dir relative to the game's own folder ("" for that folder itself, with a trailing "/"
// otherwise); false when it is not below it.
bool belowRecordFolder(int dir, const std::string& root, std::string* relative) {
    if (root.empty()) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    const std::string folder(path, static_cast<size_t>(length));
    if (folder == root) {
        relative->clear();
        return true;
    }
    if (folder.size() <= root.size() + 1 || folder.compare(0, root.size(), root) != 0 || folder[root.size()] != '/')
        return false;
    *relative = folder.substr(root.size() + 1) + "/";
    return true;
}

void lockRecord(int fd, int how) {
    while (::flock(fd, how) != 0 && errno == EINTR) {
    }
}

// The record of the game's own folder, open to append to and locked as how asks (LOCK_SH, LOCK_EX, with LOCK_NB
// if wanted); -1 when there is none to keep or the lock is not free. A record a sweep removed meanwhile is opened
// again at its name.
int holdRecord(const std::string& root, int how) {
    const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        bool reused = false;
        fd = openOwnFileIn(dir, kFreshRecordName, O_RDWR | O_APPEND, 0600, false, &reused, nullptr);
        if (fd < 0) break;
        if (how & LOCK_NB) {
            if (::flock(fd, how) != 0) {
                ::close(fd);
                fd = -1;
                break;
            }
        } else {
            lockRecord(fd, how);
        }
        struct stat status;
        if (::fstat(fd, &status) != 0 || status.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(dir);
    return fd;
}

// One line of the record, in one write (O_APPEND: lines of writers at once never mix).
void appendLine(int fd, const std::string& line) {
    const std::string whole = line + "\n";
    if (::write(fd, whole.data(), whole.size()) < 0) {
    }
}

// Notes the end of a fresh file the record names: it has its name, or it is gone.
void recordEnded(const std::string& root, const std::string& path) {
    if (path.empty()) return;
    const int record = holdRecord(root, LOCK_SH);
    if (record < 0) return;
    appendLine(record, "-" + path);
    lockRecord(record, LOCK_UN);
    struct stat status;
    const bool long_ = ::fstat(record, &status) == 0 && status.st_size > kFreshRecordBound;
    ::close(record);
    if (long_) sweepFreshRecord(root, false);
}

// The folder at relative below root (each step a real folder of root's device, never a link); -1 otherwise.
int openBelow(int root, const std::string& relative, dev_t device) {
    int dir = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (size_t start = 0; dir >= 0 && start < relative.size();) {
        const size_t end = relative.find('/', start);
        if (end == std::string::npos) break;
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == "..") continue;
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
        struct stat status;
        if (dir >= 0 && (::fstat(dir, &status) != 0 || status.st_dev != device)) {
            ::close(dir);
            dir = -1;
        }
    }
    return dir;
}

struct RecordedFile {
    bool made = false;   // "=" seen: the node is known
    bool placed = false; // "-" seen
    unsigned long long node = 0;
};

// Whether the fresh file the record names is still there as the engine made it with no writer holding it: then
// it goes, under the rule. False when it stays (a writer holds it: its lines are kept).
bool sweepOne(int root, dev_t device, const std::string& path, const RecordedFile& file) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int dir = openBelow(root, folder, device);
    if (dir < 0) return true;
    bool gone = true;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == file.node &&
        opened.st_dev == device) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::close(fd);
            removeOwn(dir, name, Whose::RECORDED);
        } else {
            ::close(fd);
            gone = false;
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    ::close(dir);
    return gone;
}

// Sweeps what the record names (held exclusively meanwhile) and writes it again with the lines of live writers
// alone.
void sweepRecord(const std::string& root, int record) {
    std::string text;
    char chunk[16384];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(record, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    std::vector<std::string> order;
    std::unordered_map<std::string, RecordedFile> files;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break; // a line a kill cut short
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2) continue;
        std::string path = line.substr(1);
        unsigned long long node = 0;
        if (line[0] == '=') {
            const size_t space = path.rfind(' ');
            if (space == std::string::npos) continue;
            node = std::strtoull(path.c_str() + space + 1, nullptr, 10);
            path.resize(space);
        }
        auto found = files.find(path);
        if (found == files.end()) {
            if (line[0] != '+') continue;
            order.push_back(path);
            found = files.emplace(path, RecordedFile()).first;
        }
        if (line[0] == '=') {
            found->second.made = true;
            found->second.node = node;
        } else if (line[0] == '-') {
            found->second.placed = true;
        }
    }
    const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folder;
    std::string kept;
    if (dir >= 0 && ::fstat(dir, &folder) == 0) {
        for (const std::string& path : order) {
            const RecordedFile& file = files[path];
            // Made and never placed: a leftover unless a writer still holds it. Only "+": the kill came before the
            // file was made, or a name was planted there; nothing shows the engine made what is there.
            if (file.placed || !file.made) continue;
            if (!sweepOne(dir, folder.st_dev, path, file))
                kept += "+" + path + "\n=" + path + " " + std::to_string(file.node) + "\n";
        }
    }
    if (dir >= 0) ::close(dir);
    // A kill in the middle of this leaves the record short: what it no longer names stays, never the other way.
    // A record that names nothing goes (a writer waiting for it opens it again).
    const int folderFd = kept.empty() ? ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (folderFd >= 0) {
        removeMade(folderFd, kFreshRecordName, record);
        ::close(folderFd);
    } else if (::ftruncate(record, 0) == 0 && !kept.empty() && ::write(record, kept.data(), kept.size()) < 0) {
    }
    lockRecord(record, LOCK_UN);
}

// Sweeps the record of the game's own folder root (wait: for the lock; otherwise only when no one holds it).
void sweepFreshRecord(const std::string& root, bool wait) {
    const int record = holdRecord(root, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    if (record < 0) return;
    sweepRecord(root, record);
    ::close(record);
}

// The record of the folder's leftovers is swept once in a run (a folder by its device, node and birth: one removed
// and made again may take the same node).
bool firstSweepOf(const std::string& root) {
    static std::mutex mutex;
    static std::set<std::tuple<dev_t, ino_t, int64_t, uint32_t>> swept;
    struct statx folder {};
    if (::statx(AT_FDCWD, root.c_str(), 0, STATX_INO | STATX_BTIME, &folder) != 0) return false;
    const bool born = folder.stx_mask & STATX_BTIME;
    std::lock_guard<std::mutex> held(mutex);
    return swept
        .emplace(::makedev(folder.stx_dev_major, folder.stx_dev_minor), folder.stx_ino,
                 born ? folder.stx_btime.tv_sec : 0, born ? folder.stx_btime.tv_nsec : 0)
        .second;
}

bool writeAll(int fd, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, at + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

bool isFreshFileName(const std::string& name) {
    const size_t mark = sizeof kFreshMark - 1;
    if (name.size() < 2 + mark + kFreshNoise || name[0] != '.') return false;
    const size_t noiseAt = name.size() - kFreshNoise;
    if (name.compare(noiseAt - mark, mark, kFreshMark) != 0) return false;
    for (size_t i = noiseAt; i < name.size(); ++i)
        if (name[i] == '\0' || !std::strchr(kFreshDigits, name[i])) return false;
    return true;
}

FreshFile::FreshFile(FreshFile&& other) noexcept
    : _dir(other._dir), _fd(other._fd), _name(std::move(other._name)), _fresh(std::move(other._fresh)),
      _recordRoot(std::move(other._recordRoot)), _recorded(std::move(other._recorded)) {
    other._dir = other._fd = -1;
    other._fresh.clear();
    other._recorded.clear();
}

FreshFile& FreshFile::operator=(FreshFile&& other) noexcept {
    if (this != &other) {
        abandon();
        std::swap(_dir, other._dir);
        std::swap(_fd, other._fd);
        std::swap(_name, other._name);
        std::swap(_fresh, other._fresh);
        std::swap(_recordRoot, other._recordRoot);
        std::swap(_recorded, other._recorded);
    }
    return *this;
}

FreshFile::~FreshFile() { abandon(); }

bool FreshFile::createIn(int dir, const std::string& name, mode_t mode, std::string* why, int access) {
    abandon();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        tell(why, name + ": not a file name");
        return false;
    }
    // A device, a pipe or a folder at the name is no file to replace: left alone, the write refused.
    struct stat status;
    const bool named = ::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (named && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        tell(why, name + ": not a file");
        return false;
    }
    // A replacement keeps the mode of the file it replaces (a private file never gains others' bits); a new file
    // takes the one asked for less the process's mask, as any file the process makes.
    const bool keepMode = named && S_ISREG(status.st_mode);
    const mode_t kept = (status.st_mode & 0777) & ((mode & 077) ? 0777 : 0700);
    _dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (_dir < 0) {
        tell(why, name + ": " + std::strerror(errno));
        return false;
    }
    _name = name;
    // Below the game's own folder every fresh file is in the record before it is made, so that what a kill leaves
    // is swept at the next start, and nothing else ever is.
    _recordRoot = name == kFreshRecordName ? std::string() : recordFolder();
    std::string below;
    const int record = belowRecordFolder(_dir, _recordRoot, &below) ? holdRecord(_recordRoot, LOCK_SH) : -1;
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string fresh = freshNameFor(name);
        if (record >= 0) appendLine(record, "+" + below + fresh);
        // O_EXCL: a name planted at the fresh one (a link, a file) is never opened; another is tried.
        _fd = ::openat(_dir, fresh.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        error = errno;
        if (_fd >= 0) {
            _fresh = fresh;
            // Held until the file has its name: no sweep takes it for a leftover.
            while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            struct stat made;
            if (record >= 0 && ::fstat(_fd, &made) == 0) {
                appendLine(record, "=" + below + fresh + " " + std::to_string(made.st_ino));
                _recorded = below + fresh;
            }
            break;
        }
        if (record >= 0) appendLine(record, "-" + below + fresh);
        if (error != EEXIST) break;
    }
    if (record >= 0) {
        lockRecord(record, LOCK_UN);
        ::close(record);
    }
    if (_fd >= 0) {
        if (!keepMode || ::fchmod(_fd, kept) == 0) return true;
        tell(why, name + ": " + std::strerror(errno));
        abandon();
        return false;
    }
    tell(why, name + ": " + std::strerror(error));
    reset();
    return false;
}

bool FreshFile::create(const std::string& path, mode_t mode, std::string* why) {
    std::string name;
    const int dir = openFolderOf(path, &name, why);
    if (dir < 0) return false;
    const bool made = createIn(dir, name, mode, why);
    ::close(dir);
    return made;
}

bool FreshFile::write(const void* bytes, size_t size) { return _fd >= 0 && writeAll(_fd, bytes, size); }

bool FreshFile::commit(bool sync, std::string* why) {
    if (_fd < 0) {
        tell(why, "no file to commit");
        return false;
    }
    // Closed before the rename, so that a write the close reports never replaces the file at the name; a second
    // descriptor keeps the lock until the rename, so that no other run removes the file as a leftover meanwhile.
    const int held = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
    bool ok = (!sync || ::fsync(_fd) == 0) && held >= 0;
    ok = ::close(_fd) == 0 && ok;
    _fd = held;
    // The game named the target: it is replaced as a name (whoever has it open keeps those bytes whole).
    ok = ok && renameMade(_dir, _fresh, _fd, _name, false, Whose::ASKED, why);
    if (!ok) {
        if (why && why->empty()) tell(why, _name + ": " + std::strerror(errno));
        abandon();
        return false;
    }
    _fresh.clear();
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    endRecord();
    reset();
    return true;
}

int FreshFile::place(std::string* why) { return placeAs(false, why); }

int FreshFile::placeIfFree(std::string* why) { return placeAs(true, why); }

int FreshFile::placeAs(bool onlyIfFree, std::string* why) {
    if (_fd < 0) {
        tell(why, "no file to place");
        return -1;
    }
    if (!renameMade(_dir, _fresh, _fd, _name, onlyIfFree, Whose::ASKED, why)) {
        const int error = errno;
        abandon();
        errno = error;
        return -1;
    }
    const int fd = _fd;
    _fd = -1;
    _fresh.clear();
    endRecord();
    reset();
    return fd;
}

void FreshFile::abandon() {
    if (!_fresh.empty() && _dir >= 0) removeMade(_dir, _fresh, _fd);
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _fresh.clear();
    endRecord();
    reset();
}

void FreshFile::endRecord() {
    recordEnded(_recordRoot, _recorded);
    _recorded.clear();
}

void FreshFile::reset() {
    if (_dir >= 0) ::close(_dir);
    _dir = -1;
}

int openFolderOf(const std::string& path, std::string* name, std::string* why) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) tell(why, folder + ": " + std::strerror(errno));
    return dir;
}

namespace {

// The file at the name opened with access when it is one the engine may go on with: a regular file of the
// process's user with no other name (any number of names when anyNames), as the opened descriptor shows. -1
// otherwise.
int openOwnExisting(int dir, const char* name, int access, bool* free = nullptr, bool anyNames = false) {
    // O_NONBLOCK: a named pipe there neither blocks the open nor passes for a file.
    const int fd = ::openat(dir, name, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Told by the open itself: a look after it could find a file another process made in between as one to
    // replace.
    if (free) *free = fd < 0 && errno == ENOENT;
    if (fd < 0) return -1;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (anyNames || status.st_nlink == 1) &&
        status.st_uid == ::geteuid()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return -1;
}

// Every open of a store's file through the guard keeps a shared lock on one byte of it, past those SQLite locks
// (the database's from 1 GiB on, the shared memory's from byte 120), for as long as the descriptor is open: another
// copy of the game tells by it that the file is open, even between transactions, when SQLite holds no lock. The
// lock belongs to the open file (not the process), so SQLite's own locks and closes never release it.
constexpr off_t kInUseByte = (off_t(1) << 30) + 4096;

bool lockByte(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kInUseByte;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Whether an open file description other than fd's holds a lock on the bytes.
bool lockedElsewhere(int fd, off_t start, off_t length) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    // A file system that cannot tell is taken for one where the file is open.
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// SQLite's own locks: a connection of any program (an earlier build of the engine too) holds one of them on the
// database while it reads or writes, and one on the shared memory for as long as it has the log open.
bool sqliteLocked(int fd) { return lockedElsewhere(fd, off_t(1) << 30, 512) || lockedElsewhere(fd, 120, 9); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies the whole of the open file from into the open file into; false when it cannot be read whole.
bool copyOpenFile(int from, int into) {
    char buffer[16384];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(into, buffer, static_cast<size_t>(got))) return false;
        at += got;
    }
}

// Copies the regular file at the name, when there is one, into the open file; false when it cannot be read whole.
bool copyExisting(int dir, const char* name, int into) {
    const int from = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return true;
    struct stat status;
    const bool copied = ::fstat(from, &status) != 0 || !S_ISREG(status.st_mode) || copyOpenFile(from, into);
    ::close(from);
    return copied;
}

enum class StoreFile { Kept, Gone, Copy };

// A store's file of the user's found at the name, marked as open (after a copy of it another process was making,
// if any, is in place). Kept when the file is the one to go on with: its only name, or one of several while
// another open has it (two copies of a game always share one store, whatever other names its files have). Copy
// when it has another name and nobody else has it open: then fd holds it locked against any other open until
// the copy replaces it. Gone when another process replaced it meanwhile (the name is looked up again).
StoreFile holdStoreFile(int dir, const char* name, int fd) {
    // Waits while another process copies the file (which holds the byte exclusively).
    if (!lockByte(fd, F_RDLCK, true) && errno != EINVAL) return StoreFile::Kept;
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0) return StoreFile::Kept;
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named)) return StoreFile::Gone;
    if (opened.st_nlink == 1) return StoreFile::Kept;
    // Exclusive only when no other open holds the byte; a file system without these locks keeps the file as well.
    if (sqliteLocked(fd) || !lockByte(fd, F_WRLCK, false)) return StoreFile::Kept;
    if (sqliteLocked(fd)) {
        lockByte(fd, F_RDLCK, false);
        return StoreFile::Kept;
    }
    return StoreFile::Copy;
}

} // namespace

namespace {

bool storeFileInUseAt(int dir, const char* name, bool byTheEngine) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    const bool inUse = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       (lockedElsewhere(fd, kInUseByte, 1) || (!byTheEngine && sqliteLocked(fd)));
    ::close(fd);
    return inUse;
}

} // namespace

bool isStoreFileInUse(const std::string& path, bool byTheEngine) {
    return storeFileInUseAt(AT_FDCWD, path.c_str(), byTheEngine);
}

int openOwnFileIn(int dir, const std::string& name, int access, mode_t mode, bool fresh, bool* reused, std::string* why,
                  bool keepBytes) {
    for (int attempt = 0;; ++attempt) {
        bool free = false;
        const int held = fresh ? -1 : openOwnExisting(dir, name.c_str(), access, &free, keepBytes);
        const StoreFile found = held < 0 ? StoreFile::Gone
                                : keepBytes ? holdStoreFile(dir, name.c_str(), held)
                                            : StoreFile::Kept;
        *reused = found == StoreFile::Kept;
        if (found == StoreFile::Kept) return held;
        if (held >= 0 && found == StoreFile::Gone) {
            ::close(held);
            if (attempt < 3) continue;
            tell(why, name + ": replaced again and again while it was opened");
            errno = EBUSY;
            return -1;
        }
        // A store's file the engine may not go on with (another user's) that another open has: another copy of
        // the game, run by that user, would go on saving into a file of no name.
        if (held < 0 && !free && keepBytes && storeFileInUseAt(dir, name.c_str(), false)) {
            tell(why, name + ": open elsewhere");
            errno = EBUSY;
            return -1;
        }
        // Not a file the engine may go on with: the rename replaces the name (a folder there fails it). A free
        // name is taken only while it is still free: another process making the same file at once (two copies
        // of a game opening their store) would otherwise replace the file the first already has open.
        FreshFile made;
        bool ready = made.createIn(dir, name, mode, why, access & (O_ACCMODE | O_APPEND));
        if (ready && keepBytes &&
            !(held >= 0 ? copyOpenFile(held, made.fd()) : copyExisting(dir, name.c_str(), made.fd()))) {
            tell(why, name + ": cannot be copied");
            ready = false;
        }
        // Marked before it has the name, so that no other open takes it for a file nobody has open.
        if (ready && keepBytes) lockByte(made.fd(), F_RDLCK, false);
        const int placed = !ready ? -1 : free ? made.placeIfFree(why) : made.place(why);
        const int error = errno;
        // The copied file's lock goes once the copy has its name: an open waiting for it then finds the copy.
        if (held >= 0) ::close(held);
        errno = error;
        if (!ready) return -1;
        // Taken meanwhile: the other writer's file serves, as one found at the start would have.
        if (placed >= 0 || !free || errno != EEXIST || attempt >= 3) return placed;
    }
}

FILE* openPartialIn(int dir, const std::string& name, bool fresh, bool* resumed, std::string* why) {
    const int fd = openOwnFileIn(dir, name, O_WRONLY | O_APPEND, 0644, fresh, resumed, why);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "ab");
    if (!stream) {
        tell(why, name + ": " + std::strerror(errno));
        ::close(fd);
    }
    return stream;
}

FILE* openPartialAt(const std::string& path, bool fresh, bool* resumed, std::string* why) {
    std::string name;
    const int dir = openFolderOf(path, &name, why);
    if (dir < 0) return nullptr;
    FILE* opened = openPartialIn(dir, name, fresh, resumed, why);
    ::close(dir);
    return opened;
}

bool readOwnFile(const std::string& path, std::string* bytes) {
    std::string name;
    const int dir = openFolderOf(path, &name);
    if (dir < 0) return false;
    const int fd = openOwnExisting(dir, name.c_str(), O_RDONLY);
    ::close(dir);
    return readAndClose(fd, bytes);
}

bool namesAFileOrNothing(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
}

namespace {

using SystemOpen = int (*)(const char*, int, int);
std::atomic<SystemOpen> s_databaseOpen{nullptr};

int openDatabaseFile(const char* path, int flags, int mode) {
    const SystemOpen open = s_databaseOpen.load();
    // A symbolic link at any of the store's names is never followed (the store removes one before it opens).
    if (!(flags & O_CREAT) || (flags & O_EXCL)) {
        const int fd = open(path, flags | O_NOFOLLOW, mode);
        if (fd >= 0) lockByte(fd, F_RDLCK, false);
        return fd;
    }
    std::string name;
    const int dir = openFolderOf(path, &name);
    if (dir < 0) return -1;
    bool reused = false;
    // A store file with another name too is shared while another open has it, else copied (the other name keeps
    // the file as it was).
    const int fd = openOwnFileIn(dir, name, flags & ~(O_CREAT | O_CLOEXEC), static_cast<mode_t>(mode), false, &reused,
                                 nullptr, true);
    const int error = errno;
    ::close(dir);
    errno = error;
    // O_CLOEXEC, which SQLite asks for, is set either way the file is opened.
    return fd;
}

} // namespace

void guardDatabaseFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
        s_databaseOpen = reinterpret_cast<SystemOpen>(vfs->xGetSystemCall(vfs, "open"));
        if (s_databaseOpen.load())
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openDatabaseFile));
    });
}

void setFreshNoiseSource(FreshNoiseSource source) { s_noiseSource = source; }

void removeFreshLeftoversIn(const std::string& folder) {
    char real[4096];
    if (!::realpath(folder.c_str(), real)) return;
    {
        std::lock_guard<std::mutex> held(s_recordMutex);
        s_recordFolder = real;
    }
    if (firstSweepOf(real)) sweepFreshRecord(real, true);
}

namespace {

bool writeWhole(const std::string& path, const void* bytes, size_t size, mode_t mode, bool sync, std::string* why) {
    FreshFile file;
    bool ok = file.create(path, mode, why);
    if (ok && !file.write(bytes, size)) {
        tell(why, std::string(std::strerror(errno)));
        ok = false;
    }
    ok = ok && file.commit(sync, why);
    FileUtils::noteFilesChanged();
    return ok;
}

} // namespace

bool AtomicFile::write(const std::string& path, const std::string& bytes, mode_t mode, std::string* why) {
    return writeWhole(path, bytes.data(), bytes.size(), mode, true, why);
}

bool AtomicFile::replace(const std::string& path, const void* bytes, size_t size, mode_t mode, std::string* why) {
    return writeWhole(path, bytes, size, mode, false, why);
}

bool AtomicFile::read(const std::string& path, std::string* bytes) {
    return readAndClose(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), bytes);
}

} // namespace talvik2d
