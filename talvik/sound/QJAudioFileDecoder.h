#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {

// Decodes a whole sound file into sample data of one of the four OpenAL formats (mono or stereo, 8 or
// 16 bits). "wav" files and files without an extension are taken as stored (8- or 16-bit little-endian
// integer PCM only); every other file is decoded to 16-bit samples at its own rate.
class QJAudioFileDecoder {
public:
    // The most one sound may decode to (six minutes of 44.1 kHz stereo): an effect is held whole, so a longer
    // one is refused. A header's length is only a claim; the data grow as they are read.
    static constexpr int64_t kMaxDecodedBytes = int64_t(64) << 20;

    // A malloc'd block the caller frees, with its byte size, OpenAL format and rate; null (outputs
    // untouched) on any failure, more than two channels included.
    static void* loadAudioData(const std::string& path, int* size, int* format, int* frequency);

    static bool usesStoredFormReader(const std::string& path);
};

} // namespace talvik2d
