#include "runtime/XXTEAUtil.h"

#include <cstdlib>
#include <cstring>

namespace talvik2d {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

inline uint32_t mix(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t key[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// The first 16 key bytes as four little-endian words, zero-padded.
void scheduleKey(const unsigned char* key, uint32_t keyLength, uint32_t words[4]) {
    unsigned char padded[16] = {};
    std::memcpy(padded, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i) {
        words[i] = uint32_t(padded[4 * i]) | uint32_t(padded[4 * i + 1]) << 8 | uint32_t(padded[4 * i + 2]) << 16 |
                   uint32_t(padded[4 * i + 3]) << 24;
    }
}

// count words (count * 4 >= length) read little-endian from the bytes, the tail zero-padded.
uint32_t* loadWords(const unsigned char* bytes, uint32_t length, size_t count) {
    auto* words = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (!words) return nullptr;
    for (uint32_t i = 0; i < length; ++i) words[i >> 2] |= uint32_t(bytes[i]) << ((i & 3) * 8);
    return words;
}

void storeBytes(const uint32_t* words, size_t length, unsigned char* out) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) * 8));
}

void encipherWords(uint32_t* v, uint32_t n, const uint32_t key[4]) {
    if (!v || n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            uint32_t y = v[p + 1];
            z = v[p] += mix(sum, y, z, p, e, key);
        }
        uint32_t y = v[0];
        z = v[n - 1] += mix(sum, y, z, p, e, key);
    }
}

void decipherWords(uint32_t* v, uint32_t n, const uint32_t key[4]) {
    if (!v || n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p) {
            uint32_t z = v[p - 1];
            y = v[p] -= mix(sum, y, z, p, e, key);
        }
        uint32_t z = v[n - 1];
        y = v[0] -= mix(sum, y, z, p, e, key);
        sum -= kDelta;
    }
}

bool transformInPlace(unsigned char* bytes, size_t wordCount, const uint32_t key[4],
                      void (*cipher)(uint32_t*, uint32_t, const uint32_t*)) {
    if (!bytes || wordCount < 2 || wordCount > UINT32_MAX / 4) return false;
    uint32_t* words = loadWords(bytes, static_cast<uint32_t>(4 * wordCount), wordCount);
    if (!words) return false;
    cipher(words, static_cast<uint32_t>(wordCount), key);
    storeBytes(words, 4 * wordCount, bytes);
    std::free(words);
    return true;
}

} // namespace

XXTEAUtil* XXTEAUtil::getInstance() {
    // Never destroyed: loader threads may still read files while the process exits.
    static XXTEAUtil* instance = new XXTEAUtil();
    return instance;
}

XXTEAUtil::~XXTEAUtil() {
    std::free(_key);
    std::free(_sign);
}

void XXTEAUtil::setKeyAndSign(const char* key, uint32_t keyLength, const char* sign, uint32_t signLength) {
    std::free(_key);
    std::free(_sign);
    _key = nullptr;
    _sign = nullptr;
    _keyLength = 0;
    _signLength = 0;
    _enabled = false;
    if (!key || !sign || keyLength == 0 || signLength == 0) return;

    _key = static_cast<unsigned char*>(std::malloc(keyLength));
    _sign = static_cast<unsigned char*>(std::malloc(signLength));
    if (!_key || !_sign) {
        std::free(_key);
        std::free(_sign);
        _key = nullptr;
        _sign = nullptr;
        return;
    }
    std::memcpy(_key, key, keyLength);
    std::memcpy(_sign, sign, signLength);
    _keyLength = keyLength;
    _signLength = signLength;
    _enabled = true;
}

bool XXTEAUtil::isEncrypted(const unsigned char* data, ssize_t length) const {
    if (!data || !_enabled) return false;
    // Data shorter than the sign cannot carry it; never compare past its end.
    if (length < 0 || static_cast<uint64_t>(length) < _signLength) return false;
    return std::memcmp(data, _sign, _signLength) == 0;
}

unsigned char* XXTEAUtil::decrypt(const unsigned char* data, ssize_t length, ssize_t* outLength) const {
    if (outLength) *outLength = 0;
    if (!data || !_enabled || length < 0 || static_cast<uint64_t>(length) < _signLength) return nullptr;
    uint64_t cipherLength = static_cast<uint64_t>(length) - _signLength;
    if (cipherLength > UINT32_MAX) return nullptr;

    uint32_t plainLength = 0;
    unsigned char* plain =
        xxtea_decrypt(data + _signLength, static_cast<uint32_t>(cipherLength), _key, _keyLength, &plainLength);
    if (plain && outLength) *outLength = plainLength;
    return plain;
}

unsigned char* XXTEAUtil::xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                        uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if (!data || !key || keyLength == 0) return nullptr;
    size_t count = (static_cast<size_t>(dataLength) + 3) / 4;
    if (count < 2) return nullptr;

    uint32_t k[4];
    scheduleKey(key, keyLength, k);
    uint32_t* words = loadWords(data, dataLength, count);
    if (!words) return nullptr;
    decipherWords(words, static_cast<uint32_t>(count), k);

    // The length word must point into the last data word, or the key or the file is wrong.
    uint64_t plainLength = words[count - 1];
    uint64_t total = 4 * static_cast<uint64_t>(count);
    if (plainLength + 7 < total || plainLength + 4 > total) {
        std::free(words);
        return nullptr;
    }
    auto* plain = static_cast<unsigned char*>(std::malloc(plainLength + 1));
    if (plain) {
        storeBytes(words, plainLength, plain);
        plain[plainLength] = '\0';
        if (outLength) *outLength = static_cast<uint32_t>(plainLength);
    }
    std::free(words);
    return plain;
}

unsigned char* XXTEAUtil::xxtea_encrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                        uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if (!data || dataLength == 0 || !key || keyLength == 0) return nullptr;
    size_t count = (static_cast<size_t>(dataLength) + 3) / 4 + 1;
    if (4 * static_cast<uint64_t>(count) > UINT32_MAX) return nullptr;

    uint32_t k[4];
    scheduleKey(key, keyLength, k);
    uint32_t* words = loadWords(data, dataLength, count);
    if (!words) return nullptr;
    words[count - 1] = dataLength;
    encipherWords(words, static_cast<uint32_t>(count), k);

    auto* cipher = static_cast<unsigned char*>(std::malloc(4 * count));
    if (cipher) {
        storeBytes(words, 4 * count, cipher);
        if (outLength) *outLength = static_cast<uint32_t>(4 * count);
    }
    std::free(words);
    return cipher;
}

bool XXTEAUtil::encipherBytes(unsigned char* bytes, size_t wordCount, const uint32_t key[4]) {
    return transformInPlace(bytes, wordCount, key, encipherWords);
}

bool XXTEAUtil::decipherBytes(unsigned char* bytes, size_t wordCount, const uint32_t key[4]) {
    return transformInPlace(bytes, wordCount, key, decipherWords);
}

} // namespace talvik2d
