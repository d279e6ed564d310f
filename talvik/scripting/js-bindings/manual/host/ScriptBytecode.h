#pragma once

// The ".jsc" compiled-script form: the runtime the generated bindings call, not a binding of its own: no table form
// describes it.
#include <cstddef>
#include <cstdint>
#include <memory>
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
// Container, little-endian, "TJSC" then the format version (u32):
// - version 3 (what we write): stored length (u64), inflated length (u64), SHA-256 of the engine build id
//   text followed by the stored bytes (32 bytes), then the stored bytes: the encoding as a raw deflate
//   stream. The digest is checked before anything is inflated, so inflating only ever sees bytes our tool
//   wrote; the stream is then inflated in one pass into an 8-byte-aligned buffer of exactly the inflated
//   length, which must not pass kMaxInflatedSize. Hashing the stored bytes rather than the inflated ones
//   hashes a third to a tenth as much.
// - version 2 (still read, stored games have it): body length (u64), SHA-256 of the build id text followed
//   by the body (32 bytes), then the body as is. The 48-byte header keeps the body 8-byte aligned in any
//   malloc'd buffer, as the decoder needs.
// Containers of other versions are refused.
class ScriptBytecode {
public:
    static constexpr size_t kDigestSize = 32;
    static constexpr uint32_t kFormatVersion = 3;
    static constexpr size_t kHeaderSize = 24 + kDigestSize;
    static constexpr uint32_t kStoredFormatVersion = 2;
    static constexpr size_t kStoredHeaderSize = 16 + kDigestSize;
    // Far above any game script's encoding; a larger declared length is damage, refused before allocating.
    static constexpr uint64_t kMaxInflatedSize = uint64_t(256) << 20;

    // A verified container's encoding, ready for the decoder (8-byte aligned): inside the container for
    // version 2, in its own inflated copy for version 3.
    class Encoding {
    public:
        const unsigned char* data() const { return _data; }
        size_t size() const { return _size; }

    private:
        friend class ScriptBytecode;
        const unsigned char* _data = nullptr;
        size_t _size = 0;
        std::unique_ptr<uint64_t[]> _inflated;
    };

    // The container for this engine build, deflating the encoding (version 3); empty on failure.
    static std::vector<unsigned char> wrap(const unsigned char* body, size_t size);
    // The version 2 container, the body stored as is.
    static std::vector<unsigned char> wrapStored(const unsigned char* body, size_t size);
    // Checks either version and hands out the encoding; false, and nothing inflated, when the container
    // is damaged or of another build.
    static bool open(const unsigned char* data, size_t size, Encoding& out);
    // SHA-256 of the build id text followed by the bytes; false when the digest cannot be computed.
    static bool digest(const std::string& buildId, const unsigned char* bytes, size_t size,
                       unsigned char out[kDigestSize]);

    // What the encoding holds of inner functions: their bytecode (parsed in full), or only what the engine
    // needs to compile them on their first call.
    enum class Functions { Compiled, Lazy };
    // Compiles UTF-8 source under the given file name and encodes it into a container. A syntax error
    // leaves the exception pending and returns false.
    static bool encodeSource(JSContext* cx, const char* source, size_t length, const char* filename,
                             std::vector<unsigned char>& out, Functions functions = Functions::Compiled);
    // Verifies and decodes a container into a script of the current realm. Null when the data is not a
    // valid container or the engine rejects it (another library build, a damaged body); a failed check
    // leaves no exception pending.
    static JSScript* decode(JSContext* cx, const unsigned char* data, size_t size);
};

} // namespace talvik2d
