#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace talvik2d {

enum TGAStatus : int {
    TGA_OK = 0,
    TGA_DATA_TOO_SHORT = 2, // the file holds fewer pixels than its header claims
    TGA_INDEXED_COLOUR = 3, // image type 1, not read
    TGA_BAD_HEADER = 4,     // short or impossible header, or no memory
    TGA_UNSUPPORTED_TYPE = 5,
};

// A decoded TGA file; free it with tgaDestroy whatever its status.
struct ImageTGA {
    int status = TGA_OK;
    uint8_t type = 0;       // 2 true colour, 3 grey, 10 run-length true colour
    uint8_t pixelDepth = 0; // bits per pixel
    int16_t width = 0;
    int16_t height = 0;
    // height * width * pixelDepth / 8 bytes (malloc'd), bottom row first, 24- and 32-bit pixels as
    // R, G, B(, A); null unless the status is TGA_OK.
    unsigned char* imageData = nullptr;
    // Bit 5 of the image descriptor (rows stored top first); cleared once the rows are reordered.
    int flipped = 0;
};

// Decodes a TGA file held in memory. Null only for null bytes; every other outcome is a record with
// its status.
ImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t size);
// Reads and decodes a file; null when the file cannot be read.
ImageTGA* tgaLoad(const std::string& filename);
// Frees the pixels and the record; null is ignored.
void tgaDestroy(ImageTGA* image);

} // namespace talvik2d
