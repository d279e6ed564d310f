#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace testkit {

// A small tmpfs mounted at a folder (made if missing) for one test: what a user mounts inside a game's folder. On
// the process's own mount namespace, so that every thread of the engine sees it (a namespace of one thread's own
// would hide it from the workers), and unmounted at the end. Mounting needs root (the suites run as root in CI):
// mounted() is false, with why, where it cannot be done.
class ScratchMount {
public:
    explicit ScratchMount(std::string folder, const char* options = "size=1m") : _at(std::move(folder)) {
        while (_at.size() > 1 && _at.back() == '/') _at.pop_back();
        const std::string& at = _at;
        std::error_code ignored;
        std::filesystem::create_directories(at, ignored);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) {
            _why = "no tmpfs can be mounted here (" + std::string(std::strerror(errno)) + "; mounting needs root)";
            return;
        }
        _made = true;
        struct stat inside {}, parent {};
        _mounted = ::stat(at.c_str(), &inside) == 0 &&
                   ::stat(std::filesystem::path(at).parent_path().c_str(), &parent) == 0 &&
                   inside.st_dev != parent.st_dev;
        if (!_mounted) _why = "the mount does not show a device of its own";
    }
    ~ScratchMount() {
        if (_made) ::umount2(_at.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return _mounted; }
    const std::string& why() const { return _why; }

private:
    std::string _at;
    std::string _why;
    bool _mounted = false;
    bool _made = false;
};

} // namespace testkit
