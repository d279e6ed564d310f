#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Json.h"

// Writes a JSON value as the editor's binary JSON container: an 88-byte header and a body of object
// descriptors, attribute descriptors, node records and strings, stored or zlib-compressed.
namespace binaryjson {

std::vector<uint8_t> write(const talvik2d::JsonValue& root, bool compress);

// Header fields at their offsets, for tests that damage them.
constexpr size_t kBodySizeAt = 64, kCompressedSizeAt = 68, kAttributePoolAt = 76, kNodePoolAt = 80, kStringPoolAt = 84,
                 kHeaderSize = 88;
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t get32(const std::vector<uint8_t>& bytes, size_t at);

} // namespace binaryjson
