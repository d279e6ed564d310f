#pragma once

#include <cstddef>
#include <string>

namespace talvik2d {
namespace publisher {

// gzip compression of request bodies and decompression of replies (gzip or zlib data).
class zvnLFCGzipUtillity {
public:
    // Inflated replies stop here: a larger one is refused.
    static constexpr size_t kMaxInflatedSize = size_t(16) * 1024 * 1024;

    // False (logged) for an empty input or a zlib failure.
    static bool gzipData(const std::string& input, std::string* output);
    // An empty input gives an empty output; false (silently) when the data is not whole gzip or zlib data
    // or inflates past the limit.
    static bool uncompressZippedData(const std::string& input, std::string* output);
};

} // namespace publisher
} // namespace talvik2d
