#pragma once

#include <cstdint>

namespace talvik2d {

enum class S3TCKind : int { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes one S3TC level of width x height pixels into RGBA8888 (width * 4 bytes a row).
// Only whole 4x4 blocks are decoded; the caller guarantees encoded holds them all
// ((width / 4) * (height / 4) blocks of 8 bytes for DXT1, 16 otherwise).
void s3tc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCKind kind);

} // namespace talvik2d
