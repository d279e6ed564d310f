#include "runtime/CompressionUtils.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <zlib.h>

#include "runtime/Log.h"
#include "runtime/XXTEAUtil.h"

namespace talvik2d {

namespace {

// zlib counts in uInt, so the limit stays below 4 GiB and the buffer (limit + 1) fits its counters.
constexpr size_t kLargestLimit = size_t(UINT_MAX) - 1;

std::atomic<size_t> s_maxInflatedSize{CompressionUtils::kDefaultMaxInflatedSize};

std::mutex s_keyMutex;
bool s_hasKey = false;
uint32_t s_key[4] = {};

bool copyZQZKey(uint32_t key[4]) {
    std::lock_guard<std::mutex> lock(s_keyMutex);
    if (!s_hasKey) return false;
    std::memcpy(key, s_key, sizeof(s_key));
    return true;
}

inline uint32_t readBE16(const unsigned char* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
inline uint32_t readBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr size_t kZQZHeaderSize = 16;
constexpr size_t kZQZKeyedFrom = 12;

} // namespace

size_t CompressionUtils::effectiveLimit(size_t limit) {
    const size_t global = getMaxInflatedSize();
    return limit && limit < global ? limit : global;
}

ssize_t CompressionUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                                ssize_t outLengthHint, size_t callLimit) {
    if (!out) return 0;
    *out = nullptr;
    if (!in || inLength <= 0 || static_cast<uint64_t>(inLength) > UINT_MAX) return 0;

    const size_t limit = effectiveLimit(callLimit);
    // One byte past the limit tells a stream that ends exactly at the limit from one that goes on.
    const size_t ceiling = limit + 1;
    size_t size = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : size_t(kDefaultInflateHint);
    if (size > ceiling) size = ceiling;

    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) return 0;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(size);
    // 15 + 32: a zlib or a gzip header, whichever the stream has.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        std::free(buffer);
        return 0;
    }

    bool ended = false;
    for (;;) {
        int err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            ended = true;
            break;
        }
        // Data, dictionary, memory and stream errors all fail.
        if (err != Z_OK && err != Z_BUF_ERROR) break;
        // Output space is left yet zlib stopped: the input ended before the stream did.
        if (stream.avail_out != 0) break;
        if (size >= ceiling) break;
        size_t grown = size > ceiling / 2 ? ceiling : size * 2;
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
        if (!bigger) break;
        buffer = bigger;
        stream.next_out = buffer + size;
        stream.avail_out = static_cast<uInt>(grown - size);
        size = grown;
    }
    size_t produced = size - stream.avail_out;
    inflateEnd(&stream);

    if (!ended || produced > limit || produced == 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<ssize_t>(produced);
}

ssize_t CompressionUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out, size_t limit) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint, limit);
}

bool CompressionUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool CompressionUtils::isZQZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= static_cast<ssize_t>(kZQZHeaderSize) &&
           (std::memcmp(buffer, "ZQZ!", 4) == 0 || std::memcmp(buffer, "ZQZp", 4) == 0);
}

ssize_t CompressionUtils::inflateZQZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out,
                                           size_t limit) {
    if (!out) return -1;
    *out = nullptr;
    if (!isZQZBuffer(buffer, length)) return -1;

    const bool keyed = buffer[3] == 'p';
    const uint32_t reserved = readBE16(buffer + 4);
    const uint32_t version = readBE16(buffer + 6);
    if (reserved != 0 || (keyed ? version != 0 : version > 2)) return -1;

    // The keyed form is deciphered in a private copy, so the caller's bytes stay as they were.
    const unsigned char* body = buffer + kZQZKeyedFrom;
    const size_t bodyLength = static_cast<size_t>(length) - kZQZKeyedFrom;
    unsigned char* deciphered = nullptr;
    if (keyed) {
        uint32_t key[4];
        if (!copyZQZKey(key)) {
            log("CompressionUtils: keyed ZQZp container refused: no key has been set (CompressionUtils::setZQZKey)");
            return -1;
        }
        deciphered = static_cast<unsigned char*>(std::malloc(bodyLength));
        if (!deciphered) return -1;
        std::memcpy(deciphered, body, bodyLength);
        if (!XXTEAUtil::decipherBytes(deciphered, bodyLength / 4, key)) {
            std::free(deciphered);
            return -1;
        }
        body = deciphered;
    }

    ssize_t result = -1;
    const uint32_t declared = readBE32(body);
    if (declared <= effectiveLimit(limit)) {
        // One byte at least, so an empty container still hands back a buffer the caller frees.
        auto* dest = static_cast<unsigned char*>(std::malloc(declared > 0 ? declared : 1));
        if (dest) {
            uLongf destLength = declared;
            int err = uncompress(dest, &destLength, body + 4, static_cast<uLong>(bodyLength - 4));
            // A stream shorter than the declared length would leave an uninitialised tail.
            if (err == Z_OK && destLength == declared) {
                *out = dest;
                result = static_cast<ssize_t>(declared);
            } else {
                std::free(dest);
            }
        }
    }
    std::free(deciphered);
    return result;
}

void CompressionUtils::setMaxInflatedSize(size_t bytes) {
    s_maxInflatedSize.store(bytes < kLargestLimit ? bytes : kLargestLimit, std::memory_order_relaxed);
}

size_t CompressionUtils::getMaxInflatedSize() { return s_maxInflatedSize.load(std::memory_order_relaxed); }

void CompressionUtils::setZQZKey(const uint32_t key[4]) {
    if (!key) return;
    std::lock_guard<std::mutex> lock(s_keyMutex);
    std::memcpy(s_key, key, sizeof(s_key));
    s_hasKey = true;
}

void CompressionUtils::clearZQZKey() {
    std::lock_guard<std::mutex> lock(s_keyMutex);
    std::memset(s_key, 0, sizeof(s_key));
    s_hasKey = false;
}

bool CompressionUtils::hasZQZKey() {
    std::lock_guard<std::mutex> lock(s_keyMutex);
    return s_hasKey;
}

} // namespace talvik2d
