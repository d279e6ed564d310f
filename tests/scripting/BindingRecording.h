#pragma once

#include <functional>
#include <string>

namespace scripttest {

// The file text, "" when it cannot be read.
std::string readRecordingFile(const std::string& path);

// Compares one line per probe call, lineOf(0) .. lineOf(count - 1), with the recording
// binding-recordings/<module>.txt, each differing line a failure; TALVIK_RECORD_BINDINGS=1 in the
// environment writes the recording instead.
void expectRecordedLines(const std::string& module, int count, const std::function<std::string(int)>& lineOf);

} // namespace scripttest
