#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvik2d {

// RFC 1321 MD5 digest, fed in pieces of any size.
class MD5 {
public:
    static constexpr size_t kDigestSize = 16;

    MD5() { reset(); }

    void reset();
    void update(const void* data, size_t length);
    // Writes the digest of everything fed since the last reset, then starts over.
    void finish(unsigned char digest[kDigestSize]);
    // The digest as 32 lower-case hexadecimal digits, then starts over.
    std::string finishHex();

    static std::string toHex(const unsigned char digest[kDigestSize]);

private:
    void transform(const unsigned char block[64]);

    uint32_t _state[4];
    uint64_t _byteCount;
    unsigned char _buffer[64];
};

// MD5 of the text's bytes up to its NUL, as 32 lower-case hex digits (the hashed resource names).
std::string md5HexLower(const char* text);

} // namespace talvik2d
