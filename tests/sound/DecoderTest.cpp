// Whole-file decoding for the effects engine and the bundle path helper.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "device/FileUtils.h"
#include "sound/QJAudioFileDecoder.h"
#include "sound/QJUtilities.h"
#include "sound/SoundKit.h"

using namespace talvik2d;

namespace {

struct Decoded {
    void* data = nullptr;
    int size = -1, format = -1, frequency = -1;
    ~Decoded() { std::free(data); }
};

void decode(const std::string& path, Decoded& out) {
    out.data = QJAudioFileDecoder::loadAudioData(path, &out.size, &out.format, &out.frequency);
}

TEST(Decoder, FormatsSizesAndRates) {
    struct Case {
        const char* name;
        soundkit::FileKind kind;
        int channels;
        int rate;
        int format;
        int bytesPerFrame;
    };
    const Case cases[] = {
        {"d-s16.wav", soundkit::FileKind::WAV16, 2, 44100, 0x1103, 4},
        {"d-m16.wav", soundkit::FileKind::WAV16, 1, 22050, 0x1101, 2},
        {"d-m8.wav", soundkit::FileKind::WAV8, 1, 11025, 0x1100, 1},
        {"d-s8.wav", soundkit::FileKind::WAV8, 2, 11025, 0x1102, 2},
        {"d-m.ogg", soundkit::FileKind::OGG, 1, 44100, 0x1101, 2},
        {"d-s.flac", soundkit::FileKind::FLAC, 2, 48000, 0x1103, 4},
    };
    for (const Case& c : cases) {
        const std::string path = soundkit::writeTone(c.name, c.kind, c.rate, 0.5,
                                                     std::vector<double>(static_cast<size_t>(c.channels), 440.0));
        Decoded d;
        decode(path, d);
        ASSERT_NE(d.data, nullptr) << c.name;
        EXPECT_EQ(d.format, c.format) << c.name;
        EXPECT_EQ(d.frequency, c.rate) << c.name;
        EXPECT_EQ(d.size, static_cast<int>(std::lround(c.rate * 0.5)) * c.bytesPerFrame) << c.name;
    }
}

TEST(Decoder, WavDataArrivesUnchanged) {
    struct Case {
        const char* name;
        soundkit::FileKind kind;
        int bytes;
    };
    for (const Case& c :
         {Case{"d-raw16.wav", soundkit::FileKind::WAV16, 2}, Case{"d-raw8.wav", soundkit::FileKind::WAV8, 1}}) {
        const std::string path = soundkit::writeTone(c.name, c.kind, 8000, 0.25, {440.0});
        // The data chunk is the file's tail: 2000 frames of one channel.
        const auto fileSize = std::filesystem::file_size(path);
        std::vector<unsigned char> file(fileSize);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(file.data(), 1, fileSize, f), fileSize);
        std::fclose(f);
        Decoded d;
        decode(path, d);
        ASSERT_NE(d.data, nullptr);
        ASSERT_EQ(d.size, 2000 * c.bytes);
        EXPECT_EQ(std::memcmp(d.data, file.data() + fileSize - d.size, static_cast<size_t>(d.size)), 0) << c.name;
        if (c.bytes == 1) {
            // Unsigned 8-bit: silence is 128, the tone swings around it.
            auto* samples = static_cast<unsigned char*>(d.data);
            EXPECT_EQ(samples[0], 128);
            EXPECT_GT(*std::max_element(samples, samples + d.size), 180);
        }
    }
}

TEST(Decoder, RefusedFiles) {
    const std::string three = soundkit::writeTone("d-three.wav", soundkit::FileKind::WAV16, 8000, 0.1, {1, 2, 3});
    const std::string threeOgg = soundkit::writeTone("d-three.ogg", soundkit::FileKind::OGG, 8000, 0.1, {1, 2, 3});
    // 24-bit WAV: refused by the stored-form reader.
    const std::string deep = soundkit::fixtureDir() + "/d-24.wav";
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(deep.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> zeros(800, 0);
    sf_writef_short(file, zeros.data(), 800);
    sf_close(file);
    for (const std::string& path : {three, threeOgg, deep, soundkit::fixtureDir() + "/d-missing.wav"}) {
        Decoded d;
        decode(path, d);
        EXPECT_EQ(d.data, nullptr) << path;
        EXPECT_EQ(d.size, -1) << "outputs untouched";
    }
}

TEST(Decoder, ReaderChoiceByExtension) {
    struct Case {
        const char* path;
        bool stored;
    };
    const Case cases[] = {{"a/b.wav", true}, {"a/B.WAV", true}, {"noext", true}, {"dir.x/noext", true},
                          {"a.caf", false},  {"a.mp3", false},  {"a.ogg", false}};
    for (const Case& c : cases) EXPECT_EQ(QJAudioFileDecoder::usesStoredFormReader(c.path), c.stored) << c.path;
}

TEST(Decoder, BundlePaths) {
    EXPECT_EQ(QJUtilities::fullPathFromRelativePath("/abs/hit.wav"), "/abs/hit.wav");
    EXPECT_EQ(QJUtilities::fullPathFromRelativePath("sfx/none-here.wav"), "sfx/none-here.wav");
    std::filesystem::create_directories(soundkit::fixtureDir() + "/sfx");
    soundkit::writeTone("sfx/hit.wav", soundkit::FileKind::WAV16, 8000, 0.1, {440.0});
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    files->addSearchPath(soundkit::fixtureDir());
    EXPECT_EQ(QJUtilities::fullPathFromRelativePath("sfx/hit.wav"), soundkit::fixtureDir() + "/sfx/hit.wav");
    files->setSearchPaths(before);
    files->purgeCachedEntries();
}

} // namespace
