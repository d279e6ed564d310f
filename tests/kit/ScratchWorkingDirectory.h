#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testkit {

// While alive, the process works in a fresh temporary folder, removed afterwards: calls that are handed
// relative paths (a hostile sweep's "NaN", "-1", ...) make their folders there instead of wherever the test
// was started.
class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory() : _started(std::filesystem::current_path()) {
        std::string folder = (std::filesystem::temp_directory_path() / "talvik-cwd-XXXXXX").string();
        if (!mkdtemp(folder.data())) {
            ADD_FAILURE() << "no scratch working folder";
            return;
        }
        _scratch = folder;
        std::filesystem::current_path(_scratch);
    }
    ~ScratchWorkingDirectory() {
        if (_scratch.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(_started, ignored);
        std::filesystem::remove_all(_scratch, ignored);
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return _scratch; }

private:
    std::filesystem::path _started;
    std::filesystem::path _scratch;
};

} // namespace testkit
