#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace testkit {

// A small tmpfs mounted at a folder (made if missing) for one test: what a user mounts inside a game's folder. In a
// mount namespace of the calling thread's own when one can be made, so that nothing reaches the machine's mounts
// (the code under test runs on that thread); else on the machine's, unmounted at the end. Mounting needs root (the
// suites run as root in CI): mounted() is false, with why, where it cannot be done.
class ScratchMount {
public:
    explicit ScratchMount(std::string folder, const char* options = "size=1m") : _at(std::move(folder)) {
        while (_at.size() > 1 && _at.back() == '/') _at.pop_back();
        const std::string& at = _at;
        std::error_code ignored;
        std::filesystem::create_directories(at, ignored);
        static const bool ownNamespace = ::unshare(CLONE_NEWNS) == 0 &&
                                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        _shared = !ownNamespace;
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) {
            _why = "no tmpfs can be mounted here (" + std::string(std::strerror(errno)) + "; mounting needs root)";
            return;
        }
        struct stat inside {}, parent {};
        _mounted = ::stat(at.c_str(), &inside) == 0 &&
                   ::stat(std::filesystem::path(at).parent_path().c_str(), &parent) == 0 &&
                   inside.st_dev != parent.st_dev;
        if (!_mounted) _why = "the mount does not show a device of its own";
    }
    ~ScratchMount() {
        if (_mounted || _shared) ::umount2(_at.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return _mounted; }
    const std::string& why() const { return _why; }

private:
    std::string _at;
    std::string _why;
    bool _mounted = false;
    bool _shared = false;
};

} // namespace testkit
