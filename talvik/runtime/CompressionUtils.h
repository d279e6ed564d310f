#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace talvik2d {

// Inflation of zlib and gzip buffers and the engine's compressed container ("ZQZ!", keyed "ZQZp": a
// 16-byte big-endian header, then a zlib stream). Every result buffer is malloc'd and freed by the caller.
class CompressionUtils {
public:
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
    static constexpr size_t kDefaultMaxInflatedSize = size_t(256) * 1024 * 1024;

    // Inflates a zlib or gzip stream (told apart by its header) into a buffer that starts at the hint's
    // size and doubles while the stream produces output. Returns the inflated length and sets *out; on
    // any failure (corrupt or truncated stream, output over the size limit), and for an empty stream,
    // returns 0 with *out null. A limit below the process-wide one (0: that one) bounds this call only; the
    // stream stops as soon as its output passes the limit.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint, size_t limit = 0);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out, size_t limit = 0);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    static bool isZQZBuffer(const unsigned char* buffer, ssize_t length);

    // Unpacks a container into a buffer of exactly its declared length; the stream must fill it exactly.
    // Returns that length, or -1 with *out null. The caller's bytes are never changed. A declared length past
    // the limit (0: the process-wide one) is refused before anything is inflated.
    static ssize_t inflateZQZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out, size_t limit = 0);

    // The limit a call works to: the smaller of its own (0: none) and the process-wide one.
    static size_t effectiveLimit(size_t limit);

    // Upper bound of any inflated output, so that a small input cannot claim unbounded memory.
    static void setMaxInflatedSize(size_t bytes);
    static size_t getMaxInflatedSize();

    // The 128-bit key of the keyed container. There is none until one is set (the game supplies it);
    // without it keyed containers are refused.
    static void setZQZKey(const uint32_t key[4]);
    static void clearZQZKey();
    static bool hasZQZKey();
};

} // namespace talvik2d
