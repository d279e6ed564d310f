#pragma once

#include <cstdint>

namespace talvik2d {

enum class ATITCKind : int { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes one ATITC level of width x height pixels into RGBA8888 (width * 4 bytes a row).
// Only whole 4x4 blocks are decoded; the caller guarantees encoded holds them all
// ((width / 4) * (height / 4) blocks of 8 bytes for ATC_RGB, 16 otherwise).
void atitc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCKind kind);

} // namespace talvik2d
