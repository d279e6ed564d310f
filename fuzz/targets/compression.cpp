// Inflate (zlib and gzip), the compressed containers (plain and keyed) and base64.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    CompressionUtils::inflateMemory(data, ssize_t(size), &out);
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
