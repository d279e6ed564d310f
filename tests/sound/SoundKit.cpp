#include "sound/SoundKit.h"

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "device/linux/SharedALContext.h"
#include "kit/RemoveAtExit.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace soundkit {

namespace {
// Before any test opens a device: no sound card is needed.
const bool s_soundKitNullBackend = [] {
    setenv("ALSOFT_DRIVERS", "null", 1);
    return true;
}();
} // namespace

void useNullBackend() { (void)s_soundKitNullBackend; }

const std::string& fixtureDir() {
    static const std::string dir = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("talvik-sound-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(path);
        testkit::removeAtExit(path.string());
        return path.string();
    }();
    return dir;
}

std::string writeTone(const std::string& name, FileKind kind, int sampleRate, double seconds,
                      const std::vector<double>& channelFrequencies) {
    const std::string path = fixtureDir() + "/" + name;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channelFrequencies.size());
    switch (kind) {
    case FileKind::WAV16:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        break;
    case FileKind::WAV8:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        break;
    case FileKind::OGG:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case FileKind::FLAC:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        ADD_FAILURE() << "cannot write " << path << ": " << sf_strerror(nullptr);
        return path;
    }
    const long frames = std::lround(seconds * sampleRate);
    std::vector<float> block(static_cast<size_t>(frames) * channelFrequencies.size());
    for (long f = 0; f < frames; ++f)
        for (size_t c = 0; c < channelFrequencies.size(); ++c)
            block[f * channelFrequencies.size() + c] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * channelFrequencies[c] * f / sampleRate));
    sf_writef_float(file, block.data(), frames);
    sf_close(file);
    return path;
}

bool concatenate(const std::vector<std::string>& parts, const std::string& path) {
    SF_INFO outInfo{};
    SNDFILE* out = nullptr;
    for (const std::string& part : parts) {
        SF_INFO info{};
        SNDFILE* in = sf_open(part.c_str(), SFM_READ, &info);
        if (!in) return false;
        if (!out) {
            outInfo = info;
            out = sf_open(path.c_str(), SFM_WRITE, &outInfo);
            if (!out) {
                sf_close(in);
                return false;
            }
        }
        std::vector<short> frames(static_cast<size_t>(info.frames * info.channels));
        sf_readf_short(in, frames.data(), info.frames);
        sf_writef_short(out, frames.data(), info.frames);
        sf_close(in);
    }
    if (out) sf_close(out);
    return out != nullptr;
}

double goertzel(const std::vector<float>& samples, int sampleRate, double frequency) {
    if (samples.empty()) return 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double n = static_cast<double>(samples.size());
    return power / (n * n);
}

double energy(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float x : samples) sum += static_cast<double>(x) * x;
    return sum;
}

double peak(const std::vector<float>& samples) {
    double top = 0.0;
    for (float x : samples) top = std::max(top, static_cast<double>(std::fabs(x)));
    return top;
}

std::vector<float> Stereo::mix() const {
    std::vector<float> out(left.size());
    for (size_t i = 0; i < left.size(); ++i) out[i] = left[i] + right[i];
    return out;
}

namespace {
void appendRendered(Stereo& out, int frames) {
    std::vector<float> block(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(talvik2d::SharedALContext::renderLoopback(block.data(), frames)) << "no loopback device";
    for (int i = 0; i < frames; ++i) {
        out.left.push_back(block[2 * i]);
        out.right.push_back(block[2 * i + 1]);
    }
}
} // namespace

Stereo render(double seconds) {
    Stereo out;
    appendRendered(out, static_cast<int>(std::lround(seconds * kLoopbackRate)));
    return out;
}

Stereo renderStreaming(double seconds, double step, const std::function<bool()>& keepUp) {
    Stereo out;
    const int total = static_cast<int>(std::lround(seconds * kLoopbackRate));
    const int chunk = static_cast<int>(std::lround(step * kLoopbackRate));
    for (int done = 0; done < total; done += chunk) {
        for (int wait = 0; wait < 5000 && !keepUp(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        appendRendered(out, std::min(chunk, total - done));
    }
    return out;
}

void pumpScheduler(float dt) { talvik2d::Director::getInstance()->getScheduler()->update(dt); }

bool pumpUntil(const std::function<bool()>& condition, double boundSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < until) {
        pumpScheduler(0.05f);
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

void useLoopbackDevice() { talvik2d::SharedALContext::useLoopback(kLoopbackRate); }

void useDefaultDevice() { talvik2d::SharedALContext::useDefaultDevice(); }

double maxDeviationFromSine(const std::vector<float>& samples, int sampleRate, double frequency) {
    if (samples.empty()) return 1e9;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    double a = 0.0, b = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        a += samples[i] * std::sin(w * i);
        b += samples[i] * std::cos(w * i);
    }
    a *= 2.0 / samples.size();
    b *= 2.0 / samples.size();
    double worst = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double expected = a * std::sin(w * i) + b * std::cos(w * i);
        worst = std::max(worst, std::fabs(samples[i] - expected));
    }
    return worst;
}

} // namespace soundkit

#if defined(__SANITIZE_THREAD__)
// OpenAL Soft's mixer thread and its API share lock-free state that the (uninstrumented) library
// orders with its own atomics; the sanitizer cannot see those, so races inside the library are not ours.
extern "C" const char* __tsan_default_suppressions() { return "race:libopenal.so.1\n"; }
#endif
