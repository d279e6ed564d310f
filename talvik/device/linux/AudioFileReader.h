#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {

// Reads one sound file (WAV, Ogg, FLAC and the other formats of the decoding library): its stored
// format, its frames converted to 16-bit signed integers, or its data bytes as stored.
class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Rates a file may have. Buffers of 0.1 s are sized from the rate, so a header's rate is bounded like its
    // length: 0.1 s of stereo at the most is 150 KiB.
    static constexpr int kMinSampleRate = 1;
    static constexpr int kMaxSampleRate = 384000;

    // Opens the file for reading; false when it cannot be opened or decoded, or its rate is out of bounds.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return _file != nullptr; }

    int getChannels() const { return _channels; }
    double getSampleRate() const { return _sampleRate; }
    int64_t getFrames() const { return _frames; }

    // The stored form: whether the data are uncompressed integer samples, their bits (8, 16, 24, 32;
    // 0 for anything else) and whether they are big-endian.
    bool isLinearPCM() const { return _linearPCM; }
    int getStoredBits() const { return _storedBits; }
    bool isBigEndian() const { return _bigEndian; }

    // Decodes up to frames frames into 16-bit interleaved samples; the frames decoded (0 at the end).
    int64_t readFrames16(int16_t* destination, int64_t frames);
    // Reads stored sample bytes unchanged; the bytes read.
    int64_t readStoredBytes(void* destination, int64_t bytes);
    // Moves the read position to a frame; false when the file cannot seek there.
    bool seekFrame(int64_t frame);

private:
    void* _file = nullptr;
    int _channels = 0;
    double _sampleRate = 0.0;
    int64_t _frames = 0;
    bool _linearPCM = false;
    int _storedBits = 0;
    bool _bigEndian = false;
};

} // namespace talvik2d
