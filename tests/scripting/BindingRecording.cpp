#include "BindingRecording.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace scripttest {

std::string readRecordingFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void expectRecordedLines(const std::string& module, int count, const std::function<std::string(int)>& lineOf) {
    std::ostringstream got;
    for (int i = 0; i < count; ++i) got << lineOf(i) << "\n";
    const std::string recording = std::string(TALVIK_FIXTURES_DIR) + "/binding-recordings/" + module + ".txt";
    if (std::getenv("TALVIK_RECORD_BINDINGS")) {
        std::ofstream(recording, std::ios::binary) << got.str();
        return;
    }
    const std::string expected = readRecordingFile(recording);
    ASSERT_FALSE(expected.empty()) << "no recording " << recording;
    std::istringstream a(expected), b(got.str());
    std::string want, have;
    int line = 0;
    while (true) {
        const bool moreWant = static_cast<bool>(std::getline(a, want));
        const bool moreHave = static_cast<bool>(std::getline(b, have));
        ++line;
        if (!moreWant && !moreHave) break;
        EXPECT_EQ(have, want) << module << ".txt line " << line;
    }
}

} // namespace scripttest
