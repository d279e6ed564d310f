// Inflate (zlib and gzip, from a large and a small first buffer), the compressed containers (plain and keyed) and base64.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/Base64.h"
#include "runtime/CompressionUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using talvik2d::CompressionUtils;
    static const bool keyed = [] {
        const uint32_t key[4] = {0x01234567, 0x89abcdef, 0x0f1e2d3c, 0x4b5a6978};
        CompressionUtils::setZQZKey(key);
        // Small enough that claims of huge outputs are refused quickly.
        CompressionUtils::setMaxInflatedSize(size_t(16) << 20);
        return true;
    }();
    (void)keyed;
    unsigned char* out = nullptr;
    const ssize_t length = CompressionUtils::inflateMemory(data, ssize_t(size), &out);
    // A small first buffer makes the output grow many times; the bytes must be the same.
    unsigned char* grown = nullptr;
    const ssize_t grownLength = CompressionUtils::inflateMemoryWithHint(data, ssize_t(size), &grown, 16);
    if (grownLength != length || (length > 0 && std::memcmp(out, grown, size_t(length)) != 0)) __builtin_trap();
    std::free(grown);
    std::free(out);
    out = nullptr;
    if (CompressionUtils::isZQZBuffer(data, ssize_t(size))) {
        CompressionUtils::inflateZQZBuffer(data, ssize_t(size), &out);
        std::free(out);
        out = nullptr;
    }
    talvik2d::base64Decode(data, unsigned(size), &out);
    std::free(out);
    return 0;
}
