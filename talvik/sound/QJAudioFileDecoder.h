#pragma once

#include <string>

namespace talvik2d {

// Decodes a whole sound file into sample data of one of the four OpenAL formats (mono or stereo, 8 or
// 16 bits). "wav" files and files without an extension are taken as stored (8- or 16-bit little-endian
// integer PCM only); every other file is decoded to 16-bit samples at its own rate.
class QJAudioFileDecoder {
public:
    // A malloc'd block the caller frees, with its byte size, OpenAL format and rate; null (outputs
    // untouched) on any failure, more than two channels included.
    static void* loadAudioData(const std::string& path, int* size, int* format, int* frequency);

    static bool usesStoredFormReader(const std::string& path);
};

} // namespace talvik2d
