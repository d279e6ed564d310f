// Sound files for the effects engine, decoded whole: taken as stored (".wav") and through the decoding library.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/QJAudioFileDecoder.h"

namespace {

const std::string& scratchFile(const uint8_t* data, size_t size, int which) {
    static const std::string paths[] = {"/tmp/talvik-fuzz-" + std::to_string(::getpid()) + "-effect.wav",
                                        "/tmp/talvik-fuzz-" + std::to_string(::getpid()) + "-effect.snd"};
    const std::string& path = paths[which];
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int which = 0; which < 2; ++which) {
        int bytes = 0, format = 0, rate = 0;
        void* pcm = talvik2d::QJAudioFileDecoder::loadAudioData(scratchFile(data, size, which), &bytes, &format, &rate);
        // Touch what the buffer upload reads.
        if (pcm && bytes > 0) {
            volatile unsigned char sink = static_cast<unsigned char*>(pcm)[bytes - 1];
            (void)sink;
        }
        std::free(pcm);
    }
    return 0;
}
