#pragma once
// Scratch files of tests, benchmarks and fuzz replays are removed when the process ends: a day of runs
// otherwise leaves gigabytes under /tmp. Only the process that registered a path removes it, so a forked
// child that exits (a death test, a spawned player) leaves its parent's files alone.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace testkit {

inline void removeAtExit(const std::string& path) {
    static const pid_t owner = ::getpid();
    static std::mutex lock;
    static std::vector<std::string>* paths = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (!paths) {
        paths = new std::vector<std::string>();  // outlives every static destructor that may still write files
        std::atexit([] {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& path : *paths) std::filesystem::remove_all(path, ignored);
        });
    }
    paths->push_back(path);
}

} // namespace testkit
