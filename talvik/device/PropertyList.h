#pragma once

#include <cstddef>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {

// Property lists in their XML and binary forms, converted to and from engine values. Reading: strings,
// booleans, integers (cut to 32 bits as by a plain cast), single reals as float and double reals as double,
// dictionaries and arrays; data and dates are left out. Writing: the same kinds back; none, bytes,
// integer-keyed maps and text that is not valid UTF-8 are left out.
class PropertyList {
public:
    enum class Format { XML, Binary };

    // Either form, told apart by the binary header. False (root untouched) for anything malformed.
    static bool parse(const unsigned char* bytes, size_t size, Value& root);
    // False when the root itself is of a kind that is left out.
    static bool serialize(const Value& root, Format format, std::string& out);

    // Whether a value, or a dictionary key, is carried into a written list.
    static bool isWritable(const Value& value);
    static bool isWritableKey(const std::string& key);
};

} // namespace talvik2d
