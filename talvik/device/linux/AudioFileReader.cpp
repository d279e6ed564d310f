#include "device/linux/AudioFileReader.h"

#include <mutex>

#include <sndfile.h>

namespace talvik2d {

AudioFileReader::~AudioFileReader() { close(); }

bool AudioFileReader::open(const std::string& path) {
    close();
    SF_INFO info{};
    SNDFILE* file = nullptr;
    {
        // A failed open writes the library's one process-wide error text: opens on several threads take turns.
        static std::mutex opening;
        std::lock_guard<std::mutex> lock(opening);
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (!file) return false;
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
        sf_close(file);
        return false;
    }
    _file = file;
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _frames = info.frames;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    _linearPCM = true;
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        _storedBits = 8;
        break;
    case SF_FORMAT_PCM_16:
        _storedBits = 16;
        break;
    case SF_FORMAT_PCM_24:
        _storedBits = 24;
        break;
    case SF_FORMAT_PCM_32:
        _storedBits = 32;
        break;
    default:
        _linearPCM = false;
        _storedBits = 0;
        break;
    }
    const int endian = info.format & SF_FORMAT_ENDMASK;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    _bigEndian =
        endian == SF_ENDIAN_BIG || (endian == SF_ENDIAN_FILE && (major == SF_FORMAT_AIFF || major == SF_FORMAT_AU));
    return true;
}

void AudioFileReader::close() {
    if (_file) sf_close(static_cast<SNDFILE*>(_file));
    _file = nullptr;
    _channels = 0;
    _sampleRate = 0.0;
    _frames = 0;
    _linearPCM = false;
    _storedBits = 0;
    _bigEndian = false;
}

int64_t AudioFileReader::readFrames16(int16_t* destination, int64_t frames) {
    if (!_file || frames <= 0) return 0;
    sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(_file), destination, frames);
    return got > 0 ? got : 0;
}

int64_t AudioFileReader::readStoredBytes(void* destination, int64_t bytes) {
    if (!_file || bytes <= 0) return 0;
    sf_count_t got = sf_read_raw(static_cast<SNDFILE*>(_file), destination, bytes);
    return got > 0 ? got : 0;
}

bool AudioFileReader::seekFrame(int64_t frame) {
    if (!_file) return false;
    return sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) == frame;
}

} // namespace talvik2d
