#include "sound/QJAudioFileDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "device/linux/AudioFileReader.h"

namespace talvik2d {

namespace {

constexpr int kDecoderMono8 = 0x1100;
constexpr int kDecoderMono16 = 0x1101;
constexpr int kDecoderStereo16 = 0x1103;

void* decodeStoredForm(AudioFileReader& reader, int* size, int* format, int* frequency) {
    const int bits = reader.getStoredBits();
    if (reader.getChannels() > 2 || !reader.isLinearPCM() || reader.isBigEndian() || (bits != 8 && bits != 16))
        return nullptr;
    const int64_t bytes = reader.getStoredDataBytes() & 0xFFFFFFFF;
    void* data = std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
    if (!data) return nullptr;
    const int64_t got = reader.readStoredBytes(data, bytes);
    *size = static_cast<int>(got);
    *format = kDecoderMono8 + (bits == 16 ? 1 : 0) + (reader.getChannels() > 1 ? 2 : 0);
    *frequency = static_cast<int>(reader.getSampleRate());
    return data;
}

void* decodeTo16Bit(AudioFileReader& reader, int* size, int* format, int* frequency) {
    const int channels = reader.getChannels();
    if (channels > 2 || channels < 1) return nullptr;
    const int64_t frames = reader.getFrames() & 0xFFFFFFFF;
    const int64_t bytes = frames * 2 * channels;
    void* data = std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
    if (!data) return nullptr;
    reader.readFrames16(static_cast<int16_t*>(data), frames);
    *size = static_cast<int>(bytes);
    *format = channels == 1 ? kDecoderMono16 : kDecoderStereo16;
    *frequency = static_cast<int>(reader.getSampleRate());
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
    return usesStoredFormReader(path) ? decodeStoredForm(reader, size, format, frequency)
                                      : decodeTo16Bit(reader, size, format, frequency);
}

} // namespace talvik2d
