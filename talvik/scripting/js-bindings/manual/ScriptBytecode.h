#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <jsapi.h>

namespace talvik2d {

// The ".jsc" form: the engine library's own stencil encoding inside a checked container, which is
// verified before the engine's decoder sees a byte.
//
// A ".jsc" is trusted like native code: the decoder assumes well-formed input, so a crafted body can
// take over the process. Only files our compile tool wrote for this engine build load (the digest
// covers the build id), and downloaded scripts count only once the assets manager has verified them.
//
// Container, little-endian: "TJSC", format version (u32), body length (u64), SHA-256 of the engine
// build id text followed by the body (32 bytes), then the body. The 48-byte header keeps the body
// 8-byte aligned in any malloc'd buffer, as the decoder needs. Containers of other versions are refused.
class ScriptBytecode {
public:
    static constexpr size_t kDigestSize = 32;
    static constexpr size_t kHeaderSize = 16 + kDigestSize;
    static constexpr uint32_t kFormatVersion = 2;

    // The container for this engine build.
    static std::vector<unsigned char> wrap(const unsigned char* body, size_t size);
    // Checks magic, version, length and digest; on success points body/bodySize into data.
    static bool unwrap(const unsigned char* data, size_t size, const unsigned char** body, size_t* bodySize);
    // SHA-256 of the build id text followed by the bytes; false when the digest cannot be computed.
    static bool digest(const std::string& buildId, const unsigned char* bytes, size_t size,
                       unsigned char out[kDigestSize]);

    // What the encoding holds of inner functions: their bytecode (parsed in full), or only what the engine
    // needs to compile them on their first call.
    enum class Functions { Compiled, Lazy };
    // Compiles UTF-8 source under the given file name and encodes it into a container. A syntax error
    // leaves the exception pending and returns false.
    static bool encodeSource(JSContext* cx, const char* source, size_t length, const char* filename,
                             std::vector<unsigned char>& out, Functions functions = Functions::Lazy);
    // Verifies and decodes a container into a script of the current realm. Null when the data is not a
    // valid container or the engine rejects it (another library build, a damaged body); a failed check
    // leaves no exception pending.
    static JSScript* decode(JSContext* cx, const unsigned char* data, size_t size);
};

} // namespace talvik2d
