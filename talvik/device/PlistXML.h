#pragma once

#include <cstddef>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {

// The XML form of property lists (a "plist" element around one value).
class PlistXML {
public:
    // False for text that is not well-formed XML or not a well-formed list.
    static bool read(const char* text, size_t size, Value& root);
    // Writes the writable parts of the root (see PropertyList); the caller checks the root itself.
    static bool write(const Value& root, std::string& out);
};

} // namespace talvik2d
