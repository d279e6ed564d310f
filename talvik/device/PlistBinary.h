#pragma once

#include <cstddef>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {

// The binary form of property lists ("bplist00": objects, an offset table and a 32-byte trailer).
class PlistBinary {
public:
    static bool hasHeader(const unsigned char* bytes, size_t size);
    // False for anything malformed: offsets or references out of range, cycles, truncated objects.
    static bool read(const unsigned char* bytes, size_t size, Value& root);
    // Writes the writable parts of the root (see PropertyList); the caller checks the root itself.
    static bool write(const Value& root, std::string& out);
};

} // namespace talvik2d
