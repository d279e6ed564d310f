// The navigation tiles' codec. The first two bytes give the room a decompression may fill (up to 64 KiB),
// the rest is a compressed stream of either level; the whole input must also survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "physics3d-navigation/navmesh/FastLZ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    if (size >= 2) {
        const int room = data[0] | data[1] << 8;
        // Exact sizes, so the sanitizer sees any access past either buffer.
        std::unique_ptr<unsigned char[]> stream(new unsigned char[size - 2 ? size - 2 : 1]);
        if (size > 2) std::memcpy(stream.get(), data + 2, size - 2);
        std::unique_ptr<unsigned char[]> out(new unsigned char[room ? room : 1]);
        const int written = talvik2d::fastlz::decompress(stream.get(), static_cast<int>(size - 2), out.get(), room);
        if (written > room) __builtin_trap();
    }
    const int length = static_cast<int>(size);
    std::vector<unsigned char> packed(size + size / 32 + 16);
    const int packedSize = talvik2d::fastlz::compress(data, length, packed.data(), static_cast<int>(packed.size()));
    if (packedSize < 0) __builtin_trap(); // the worst case fits in size + size / 32 + 1
    std::vector<unsigned char> back(size ? size : 1);
    if (talvik2d::fastlz::decompress(packed.data(), packedSize, back.data(), length) != length) __builtin_trap();
    if (size && std::memcmp(back.data(), data, size) != 0) __builtin_trap();
    return 0;
}
