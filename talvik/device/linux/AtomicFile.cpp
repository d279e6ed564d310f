#include "device/linux/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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
#include <utility>

#include <sqlite3.h>

#include "device/FileUtils.h"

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

// A fresh file at the name that no writer holds (each holds a lock on its own while it writes): what a run cut
// short left, removed. An empty one just made is spared, its writer about to take the lock.
void removeIfLeftover(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened, named;
    const bool leftover = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
                          named.st_dev == opened.st_dev &&
                          (opened.st_size > 0 || ::time(nullptr) - opened.st_ctim.tv_sec > 10);
    if (leftover) ::unlinkat(dir, name, 0);
    ::close(fd);
}

// The fresh files that runs cut short left in the folder go before the first write there in a run (so at the
// next write of their names, or of any other in the folder).
void removeLeftoversOnce(int dir) {
    static std::mutex mutex;
    // A folder by its device, node and birth (where the file system keeps it): one removed and made again in the
    // run may take the same node.
    static std::set<std::tuple<dev_t, ino_t, int64_t, uint32_t>> swept;
    struct statx folder {};
    if (::statx(dir, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &folder) != 0) return;
    const bool born = folder.stx_mask & STATX_BTIME;
    {
        std::lock_guard<std::mutex> held(mutex);
        if (!swept
                 .emplace(::makedev(folder.stx_dev_major, folder.stx_dev_minor), folder.stx_ino,
                          born ? folder.stx_btime.tv_sec : 0, born ? folder.stx_btime.tv_nsec : 0)
                 .second)
            return;
    }
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries))
        if (isFreshFileName(entry->d_name)) removeIfLeftover(dir, entry->d_name);
    ::closedir(entries);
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
    : _dir(other._dir), _fd(other._fd), _name(std::move(other._name)), _fresh(std::move(other._fresh)) {
    other._dir = other._fd = -1;
    other._fresh.clear();
}

FreshFile& FreshFile::operator=(FreshFile&& other) noexcept {
    if (this != &other) {
        abandon();
        std::swap(_dir, other._dir);
        std::swap(_fd, other._fd);
        std::swap(_name, other._name);
        std::swap(_fresh, other._fresh);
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
    removeLeftoversOnce(_dir);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string fresh = freshNameFor(name);
        // O_EXCL: a name planted at the fresh one (a link, a file) is never opened; another is tried.
        _fd = ::openat(_dir, fresh.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (_fd >= 0) {
            _fresh = fresh;
            // Held until the file has its name: no other run takes it for a leftover.
            while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (!keepMode || ::fchmod(_fd, kept) == 0) return true;
            tell(why, name + ": " + std::strerror(errno));
            abandon();
            return false;
        }
        if (errno != EEXIST) break;
    }
    tell(why, name + ": " + std::strerror(errno));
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
    ok = ok && ::renameat(_dir, _fresh.c_str(), _dir, _name.c_str()) == 0;
    if (!ok) {
        tell(why, _name + ": " + std::strerror(errno));
        abandon();
        return false;
    }
    _fresh.clear();
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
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
    int renamed = onlyIfFree ? ::renameat2(_dir, _fresh.c_str(), _dir, _name.c_str(), RENAME_NOREPLACE)
                             : ::renameat(_dir, _fresh.c_str(), _dir, _name.c_str());
    // A file system without the flag: a hard link takes only a free name.
    if (renamed != 0 && onlyIfFree && errno == EINVAL) {
        renamed = ::linkat(_dir, _fresh.c_str(), _dir, _name.c_str(), 0);
        if (renamed == 0) ::unlinkat(_dir, _fresh.c_str(), 0);
    }
    if (renamed != 0) {
        const int error = errno;
        tell(why, _name + ": " + std::strerror(error));
        abandon();
        errno = error;
        return -1;
    }
    const int fd = _fd;
    _fd = -1;
    _fresh.clear();
    reset();
    return fd;
}

void FreshFile::abandon() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (!_fresh.empty() && _dir >= 0) ::unlinkat(_dir, _fresh.c_str(), 0);
    _fresh.clear();
    reset();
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

bool isStoreFileInUse(const std::string& path, bool byTheEngine) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    const bool inUse = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       (lockedElsewhere(fd, kInUseByte, 1) || (!byTheEngine && sqliteLocked(fd)));
    ::close(fd);
    return inUse;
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
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    removeLeftoversOnce(dir);
    ::close(dir);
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
