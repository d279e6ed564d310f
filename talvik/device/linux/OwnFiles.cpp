#include "device/linux/OwnFiles.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

namespace talvik2d {

namespace ownrule {

void tellWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Where an entry lives: its device and mount (a bind mount shares the device of what it shows), and its node.
struct Place {
    bool found = false;
    int error = 0;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t node = 0;
    uint64_t mount = 0;
    bool mountKnown = false;
};

Place placeOf(int dir, const char* name) {
    Place place;
    struct statx status {};
    const int flags = *name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    if (::statx(dir, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &status) != 0) {
        place.error = errno;
        return place;
    }
    place.found = true;
    place.mode = status.stx_mode;
    place.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    place.node = status.stx_ino;
    place.mountKnown = status.stx_mask & STATX_MNT_ID;
    if (place.mountKnown) place.mount = status.stx_mnt_id;
    return place;
}

// A mount point (or what a bind mount shows) at the entry: it belongs to whoever mounted it.
bool onAnotherMount(const Place& folder, const Place& entry) {
    if (folder.device != entry.device) return true;
    return folder.mountKnown && entry.mountKnown && folder.mount != entry.mount;
}

enum class Holders { NONE, OTHERS, FOREIGN };

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a descriptor in the folder of descriptors (/proc/<pid>/fd), other than skip, is the file.
bool heldIn(const std::string& folder, const struct stat& file, int skip, bool own) {
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return false;
    bool held = false;
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int number = std::atoi(entry->d_name);
        if (own && (number == skip || number == ::dirfd(entries))) continue;
        // By the folder's link, never the descriptor itself: another thread's descriptors are not this one's to use.
        struct stat status;
        if (::stat((folder + "/" + entry->d_name).c_str(), &status) == 0 && sameFile(status, file)) {
            held = true;
            break;
        }
    }
    ::closedir(entries);
    return held;
}

// A lease refused: whether only this process has the file open (its own writers, which finish with it), so that
// no other process does. Looked for only when this process holds it too.
bool heldOnlyHere(int fd) {
    struct stat file;
    if (::fstat(fd, &file) != 0 || !heldIn("/proc/self/fd", file, fd, true)) return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    const std::string self = std::to_string(::getpid());
    bool elsewhere = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || self == entry->d_name) continue;
        if (heldIn(std::string("/proc/") + entry->d_name + "/fd", file, -1, false)) {
            elsewhere = true;
            break;
        }
    }
    ::closedir(processes);
    return !elsewhere;
}

// Takes a write lease on the open file, which only a file no other descriptor has open allows; while it is held
// an open of the file by anyone else waits. Released by release().
Holders takeLease(int fd, bool* leased) {
    *leased = false;
    // A lease's break is told by a signal: one whose default is to be ignored, never the one that ends a process.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        *leased = true;
        return Holders::NONE;
    }
    if (errno == EAGAIN) return heldOnlyHere(fd) ? Holders::NONE : Holders::OTHERS;
    // Another user's file: not the engine's.
    if (errno == EACCES || errno == EPERM) return Holders::FOREIGN;
    // A file system without leases: a writer of the engine holds a lock while it writes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return Holders::OTHERS;
    ::flock(fd, LOCK_UN);
    return Holders::NONE;
}

void release(int fd, bool leased) {
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
}

// The regular file at the entry opened and leased, when no one else has it open: -1 with why otherwise.
int holdAlone(int dir, const std::string& name, const Place& entry, bool* leased, std::string* why) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != entry.node || opened.st_dev != entry.device) {
        if (fd >= 0) ::close(fd);
        tellWhy(why, name + ": changed while it was looked at");
        return -1;
    }
    const Holders holders = takeLease(fd, leased);
    if (holders == Holders::NONE) return fd;
    ::close(fd);
    tellWhy(why, name + (holders == Holders::OTHERS ? ": open elsewhere" : ": another user's file"));
    return -1;
}

// The entry of dir, checked by the rule; the file held (fd >= 0) while it is removed or replaced.
struct Checked {
    bool allowed = false;
    bool nothing = false;
    Place entry;
    int fd = -1;
    bool leased = false;
};

Checked check(int dir, const std::string& name, Whose whose, bool whileOpen, std::string* why) {
    Checked checked;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        tellWhy(why, name + ": not an entry's name");
        return checked;
    }
    checked.entry = placeOf(dir, name.c_str());
    if (!checked.entry.found) {
        checked.nothing = checked.entry.error == ENOENT;
        checked.allowed = checked.nothing;
        if (!checked.nothing) tellWhy(why, name + ": " + std::strerror(checked.entry.error));
        return checked;
    }
    const Place folder = placeOf(dir, "");
    if (!folder.found || onAnotherMount(folder, checked.entry)) {
        tellWhy(why, name + ": a mount point, not the engine's");
        return checked;
    }
    // The game's named target of a whole-file write is replaced as a name: whoever has it open keeps those bytes.
    if (S_ISREG(checked.entry.mode) && !(whose == Whose::ASKED && whileOpen)) {
        checked.fd = holdAlone(dir, name, checked.entry, &checked.leased, why);
        if (checked.fd < 0) return checked;
    }
    checked.allowed = true;
    return checked;
}

bool unlinkEntry(int dir, const std::string& name, mode_t mode) {
    if (::unlinkat(dir, name.c_str(), S_ISDIR(mode) ? AT_REMOVEDIR : 0) == 0) return true;
    return errno == ENOENT;
}

// Ends a step taken while the checked entry was held: the file let go, why told when it failed (of name), errno kept.
bool letGo(const Checked& checked, bool done, const std::string& name, std::string* why) {
    const int error = errno;
    if (checked.fd >= 0) release(checked.fd, checked.leased);
    if (!done) tellWhy(why, name + ": " + std::strerror(error));
    errno = error;
    return done;
}

bool removeChecked(int dir, const std::string& name, Whose whose, std::string* why) {
    Checked checked = check(dir, name, whose, false, why);
    if (!checked.allowed) return false;
    if (checked.nothing) return true;
    return letGo(checked, unlinkEntry(dir, name, checked.entry.mode), name, why);
}

// Empties the folder fd (on the mount of the folder it is in); false when an entry cannot go. With where (its path
// below the folder) the first such entry stops it, else every other entry still goes.
bool emptyFolder(int folder, Whose whose, std::string* why, std::string* where) {
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) ::close(listed);
        tellWhy(why, std::string("a folder cannot be listed: ") + std::strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    ::closedir(entries);
    bool whole = true;
    for (const std::string& name : names) {
        if (removeOwnTree(folder, name, whose, whole ? why : nullptr, whole ? where : nullptr)) continue;
        whole = false;
        if (where) return false;
    }
    return whole;
}

} // namespace ownrule

using namespace ownrule;

bool openElsewhere(int fd) {
    bool leased = false;
    const Holders holders = takeLease(fd, &leased);
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return holders != Holders::NONE;
}

std::string whyNotRemovable(int dir, const std::string& name, Whose whose) {
    std::string why;
    Checked checked = check(dir, name, whose, false, &why);
    if (checked.fd >= 0) release(checked.fd, checked.leased);
    return checked.allowed ? std::string() : why;
}

bool removeOwn(int dir, const std::string& name, Whose whose, std::string* why) {
    return removeChecked(dir, name, whose, why);
}

bool removeOwnTree(int dir, const std::string& name, Whose whose, std::string* why, std::string* where) {
    if (where) *where = name;
    const Place entry = placeOf(dir, name.c_str());
    if (entry.found && S_ISDIR(entry.mode)) {
        const Place folder = placeOf(dir, "");
        if (!folder.found || onAnotherMount(folder, entry)) {
            tellWhy(why, name + ": a mount point, not the engine's");
            return false;
        }
        const int inner = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            tellWhy(why, name + ": " + std::strerror(errno));
            return false;
        }
        const Place opened = placeOf(inner, "");
        const bool same = opened.found && opened.node == entry.node && opened.device == entry.device;
        std::string below;
        const bool emptied = same && emptyFolder(inner, whose, why, where ? &below : nullptr);
        ::close(inner);
        if (!same) tellWhy(why, name + ": changed while it was looked at");
        if (!emptied) {
            if (where && !below.empty()) *where = name + "/" + below;
            return false;
        }
    }
    return removeChecked(dir, name, whose, why);
}

bool renameOwn(int fromDir, const std::string& from, int toDir, const std::string& to, Whose whose,
               std::string* why) {
    Checked target = check(toDir, to, whose, true, why);
    if (!target.allowed) return false;
    return letGo(target, ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0, from, why);
}

namespace ownrule {

// Renames from to to only while to is free (errno EEXIST otherwise). A file system without the flag: a hard link
// takes only a free name; a folder, which has none, is renamed once its name is seen free.
bool toFreeName(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) return ::unlinkat(fromDir, from.c_str(), 0) == 0;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
    struct stat taken;
    if (::fstatat(toDir, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

} // namespace ownrule

using namespace ownrule;

bool renameOwnIfFree(int fromDir, const std::string& from, int toDir, const std::string& to, Whose whose,
                     std::string* why) {
    Checked source = check(fromDir, from, whose, false, why);
    if (!source.allowed || source.nothing) {
        if (source.nothing) tellWhy(why, from + ": " + std::strerror(ENOENT));
        errno = source.nothing ? ENOENT : EBUSY;
        return false;
    }
    return letGo(source, toFreeName(fromDir, from, toDir, to), to, why);
}

namespace ownrule {

bool stillThe(int dir, const std::string& name, int fd, std::string* why) {
    struct stat held {}, named {};
    if (fd >= 0 && ::fstat(fd, &held) == 0 && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        return true;
    tellWhy(why, name + ": not the file this writer made");
    errno = ENOENT;
    return false;
}

} // namespace ownrule

using namespace ownrule;

bool removeMade(int dir, const std::string& name, int fd, std::string* why) {
    if (!stillThe(dir, name, fd, why)) return false;
    if (::unlinkat(dir, name.c_str(), 0) == 0) return true;
    tellWhy(why, name + ": " + std::strerror(errno));
    return false;
}

bool renameMade(int dir, const std::string& fresh, int fd, const std::string& to, bool onlyIfFree, Whose whose,
                std::string* why) {
    if (!stillThe(dir, fresh, fd, why)) return false;
    if (!onlyIfFree) return renameOwn(dir, fresh, dir, to, whose, why);
    if (toFreeName(dir, fresh, dir, to)) return true;
    const int error = errno;
    tellWhy(why, to + ": " + std::strerror(error));
    errno = error;
    return false;
}

namespace ownrule {

int folderOf(const std::string& path, std::string* name, std::string* why) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    *name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) tellWhy(why, folder + ": " + std::strerror(errno));
    return dir;
}

template <typename Action> bool atPath(const std::string& path, std::string* why, const Action& action) {
    std::string name;
    const int dir = folderOf(path, &name, why);
    if (dir < 0) return false;
    const bool done = action(dir, name);
    const int error = errno;
    ::close(dir);
    errno = error;
    return done;
}

} // namespace ownrule

using namespace ownrule;

bool removeOwnPath(const std::string& path, Whose whose, std::string* why) {
    return atPath(path, why, [&](int dir, const std::string& name) { return removeOwn(dir, name, whose, why); });
}

bool removeOwnTreePath(const std::string& path, Whose whose, std::string* why, std::string* where) {
    std::string below;
    const bool removed = atPath(path, why, [&](int dir, const std::string& name) {
        return removeOwnTree(dir, name, whose, why, where ? &below : nullptr);
    });
    if (where) {
        // The path of the entry that stopped it: below's first component is path's own last one.
        std::string trimmed = path;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        const size_t slash = trimmed.rfind('/');
        *where = (slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1)) + below;
    }
    return removed;
}

namespace ownrule {

// The action on the entries of two paths, their folders opened by name; errno is the action's.
template <typename Action>
bool atPaths(const std::string& from, const std::string& to, std::string* why, const Action& action) {
    std::string fromName;
    const int fromDir = folderOf(from, &fromName, why);
    if (fromDir < 0) return false;
    const bool done = atPath(to, why, [&](int toDir, const std::string& toName) {
        return action(fromDir, fromName, toDir, toName);
    });
    const int error = errno;
    ::close(fromDir);
    errno = error;
    return done;
}

} // namespace ownrule

bool renameOwnPath(const std::string& from, const std::string& to, Whose whose, std::string* why) {
    return atPaths(from, to, why, [&](int fromDir, const std::string& fromName, int toDir, const std::string& toName) {
        return renameOwn(fromDir, fromName, toDir, toName, whose, why);
    });
}

bool renameOwnIfFreePath(const std::string& from, const std::string& to, Whose whose, std::string* why) {
    return atPaths(from, to, why, [&](int fromDir, const std::string& fromName, int toDir, const std::string& toName) {
        return renameOwnIfFree(fromDir, fromName, toDir, toName, whose, why);
    });
}

} // namespace talvik2d
