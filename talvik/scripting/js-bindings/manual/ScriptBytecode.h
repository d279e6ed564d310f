#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <jsapi.h>

namespace talvik2d {

// The ".jsc" form: the engine library's own stencil encoding inside a checked container, which is
// verified before the engine's decoder sees a byte (a damaged body can crash that decoder).
//
// Container, little-endian: "TJSC", format version (u32), body length (u64), FNV-1a 64 of the body (u64),
// then the body. The header keeps the body 8-byte aligned in any malloc'd buffer, as the decoder needs.
class ScriptBytecode {
public:
    static constexpr size_t kHeaderSize = 24;
    static constexpr uint32_t kFormatVersion = 1;

    static std::vector<unsigned char> wrap(const unsigned char* body, size_t size);
    // Checks magic, version, length and digest; on success points body/bodySize into data.
    static bool unwrap(const unsigned char* data, size_t size, const unsigned char** body, size_t* bodySize);
    static uint64_t digest(const unsigned char* bytes, size_t size);

    // Compiles UTF-8 source under the given file name and encodes it into a container. A syntax error
    // leaves the exception pending and returns false.
    static bool encodeSource(JSContext* cx, const char* source, size_t length, const char* filename,
                             std::vector<unsigned char>& out);
    // Verifies and decodes a container into a script of the current realm. Null when the data is not a
    // valid container or the engine rejects it (another library build, a damaged body); a failed check
    // leaves no exception pending.
    static JSScript* decode(JSContext* cx, const unsigned char* data, size_t size);
};

} // namespace talvik2d
