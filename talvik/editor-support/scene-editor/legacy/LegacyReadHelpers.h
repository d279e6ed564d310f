#pragma once
// Small helpers the older-format readers and the JSON scene path share.
#include <cstdint>
#include <string>

#include "editor-support/scene-editor/legacy/JsonValueHelper.h"

namespace talvik2d {

inline const JsonValueHelper& jsonHelper() { return *JsonValueHelper::getInstance(); }

// A colour channel from a number of any size: its low byte, as the editor wrote them.
inline uint8_t lowByte(int value) { return static_cast<uint8_t>(value & 0xff); }

// The folder part of a file name, with its slash; empty for a bare name.
inline std::string directoryOfPath(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace talvik2d
