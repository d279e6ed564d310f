#include "sound/QJAudioFileDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/linux/AudioFileReader.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

constexpr int kDecoderMono8 = 0x1100;
constexpr int kDecoderMono16 = 0x1101;
constexpr int kDecoderStereo16 = 0x1103;

// Reads with read(destination, count) in units of unitBytes until it delivers less than asked, up to the claimed
// count and never past kMaxDecodedBytes: the header's length is a claim, so the block grows with what arrives.
// A malloc'd block and its byte count; null when none of the claimed data arrived, memory ran out or the sound
// is too long.
template <class Read> void* readGrowing(const std::string& path, int64_t claimedUnits, int64_t unitBytes, Read read,
                                        int64_t* gotBytes) {
    constexpr int64_t kFirstBytes = int64_t(64) << 10;
    const int64_t mostUnits = QJAudioFileDecoder::kMaxDecodedBytes / unitBytes;
    unsigned char* data = nullptr;
    int64_t capacityUnits = 0;
    int64_t units = 0;
    while (units < claimedUnits) {
        if (units == capacityUnits) {
            if (capacityUnits >= mostUnits) {
                std::printf("QJAudioFileDecoder: %s refused: more than %lld bytes of sound\n", path.c_str(),
                            static_cast<long long>(QJAudioFileDecoder::kMaxDecodedBytes));
                std::free(data);
                return nullptr;
            }
            const int64_t grown =
                std::min({std::max(capacityUnits * 2, kFirstBytes / unitBytes), claimedUnits, mostUnits});
            auto* bigger = static_cast<unsigned char*>(std::realloc(data, static_cast<size_t>(grown * unitBytes)));
            if (!bigger) {
                std::free(data);
                return nullptr;
            }
            data = bigger;
            capacityUnits = grown;
        }
        const int64_t want = capacityUnits - units;
        const int64_t got = read(data + units * unitBytes, want);
        units += got;
        if (got < want) break;
    }
    // A header that claims frames none of which decode is no sound; one that claims none is an empty one.
    if (units == 0 && claimedUnits > 0) {
        std::free(data);
        return nullptr;
    }
    if (!data) data = static_cast<unsigned char*>(std::calloc(1, 1));
    *gotBytes = units * unitBytes;
    return data;
}

void* decodeStoredForm(const std::string& path, AudioFileReader& reader, int* size, int* format, int* frequency) {
    const int bits = reader.getStoredBits();
    if (reader.getChannels() > 2 || !reader.isLinearPCM() || reader.isBigEndian() || (bits != 8 && bits != 16))
        return nullptr;
    const int64_t frameBytes = int64_t(reader.getChannels()) * (bits / 8);
    int64_t bytes = 0;
    void* data = readGrowing(path, std::max<int64_t>(reader.getFrames(), 0), frameBytes,
                             [&](unsigned char* to, int64_t frames) {
                                 return reader.readStoredBytes(to, frames * frameBytes) / frameBytes;
                             },
                             &bytes);
    if (!data) return nullptr;
    *size = static_cast<int>(bytes);
    *format = kDecoderMono8 + (bits == 16 ? 1 : 0) + (reader.getChannels() > 1 ? 2 : 0);
    *frequency = saturatedInt(reader.getSampleRate());
    return data;
}

void* decodeTo16Bit(const std::string& path, AudioFileReader& reader, int* size, int* format, int* frequency) {
    const int channels = reader.getChannels();
    if (channels > 2 || channels < 1) return nullptr;
    const int64_t frameBytes = 2 * channels;
    int64_t bytes = 0;
    void* data = readGrowing(path, std::max<int64_t>(reader.getFrames(), 0), frameBytes,
                             [&](unsigned char* to, int64_t frames) {
                                 return reader.readFrames16(reinterpret_cast<int16_t*>(to), frames);
                             },
                             &bytes);
    if (!data) return nullptr;
    *size = static_cast<int>(bytes);
    *format = channels == 1 ? kDecoderMono16 : kDecoderStereo16;
    *frequency = saturatedInt(reader.getSampleRate());
    return data;
}

} // namespace

bool QJAudioFileDecoder::usesStoredFormReader(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "wav";
}

void* QJAudioFileDecoder::loadAudioData(const std::string& path, int* size, int* format, int* frequency) {
    AudioFileReader reader;
    if (!reader.open(path)) return nullptr;
    return usesStoredFormReader(path) ? decodeStoredForm(path, reader, size, format, frequency)
                                      : decodeTo16Bit(path, reader, size, format, frequency);
}

} // namespace talvik2d
