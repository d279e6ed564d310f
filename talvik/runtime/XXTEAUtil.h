#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace talvik2d {

// Key and sign of the game's encrypted files, and their XXTEA decryption. A signed file is the sign
// followed by XXTEA words (little-endian) whose last plain word holds the plain byte count.
class XXTEAUtil {
public:
    // The process-wide instance, created empty (nothing enabled) on first use.
    static XXTEAUtil* getInstance();

    virtual ~XXTEAUtil();

    // Replaces key and sign with copies; enabled only when both are non-null and non-empty.
    void setKeyAndSign(const char* key, uint32_t keyLength, const char* sign, uint32_t signLength);
    bool isEnabled() const { return _enabled; }

    // True when enabled and the bytes begin with the whole sign.
    bool isEncrypted(const unsigned char* data, ssize_t length) const;
    // Decrypts what follows the sign. Returns a malloc'd buffer of outLength plain bytes plus an uncounted
    // NUL (caller frees), or null with outLength 0 when the data is not a well-formed signed file.
    unsigned char* decrypt(const unsigned char* data, ssize_t length, ssize_t* outLength) const;

    // The routine behind decrypt: cipher bytes in, malloc'd plain bytes (NUL-terminated) or null.
    // Only the first 16 key bytes count; a shorter key is padded with zero bytes.
    static unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                        uint32_t keyLength, uint32_t* outLength);
    // The inverse, for tools that write signed files: cipher bytes of ceil(L / 4) + 1 words, or null
    // for an empty plain text (a single word cannot be enciphered).
    static unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                        uint32_t keyLength, uint32_t* outLength);

    // The XXTEA block cipher in place over wordCount little-endian words at the bytes (4 * wordCount of
    // them). False, the bytes untouched, for fewer than two words or when memory runs out.
    static bool encipherBytes(unsigned char* bytes, size_t wordCount, const uint32_t key[4]);
    static bool decipherBytes(unsigned char* bytes, size_t wordCount, const uint32_t key[4]);

private:
    XXTEAUtil() = default;
    XXTEAUtil(const XXTEAUtil&) = delete;
    XXTEAUtil& operator=(const XXTEAUtil&) = delete;

    bool _enabled = false;
    unsigned char* _key = nullptr;
    uint32_t _keyLength = 0;
    unsigned char* _sign = nullptr;
    uint32_t _signLength = 0;
};

} // namespace talvik2d
