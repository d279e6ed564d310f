#include "device/linux/SharedALContext.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

struct SharedALState {
    std::mutex mutex;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
    int loopbackRate = 0;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::string deviceName = std::getenv("TALVIK_AUDIO_DEVICE") ? std::getenv("TALVIK_AUDIO_DEVICE") : "";
    bool silent = false;
    // The device that did not open is not tried again: each attempt prints the libraries' own complaints.
    std::optional<std::string> failedDevice;
    std::thread silentClock;
    std::atomic<bool> silentStop{false};
    // On the game clock the silent and loopback outputs are mixed only by advanceGameClock.
    bool gameClock = false;
    int openRate = 0;
    double pendingFrames = 0.0;
    std::vector<float> scratch;
};

constexpr int kSilentRate = 44100;
constexpr int kSilentStepMs = 10;

SharedALState& sharedALState() {
    static SharedALState* state = new SharedALState();
    return *state;
}

// OpenAL's loopback device mixes only when asked: the context made on it with these attributes.
bool openLoopbackDevice(SharedALState& s, int rate) {
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !s.renderSamples) return false;
    s.device = openLoopback(nullptr);
    if (!s.device) return false;
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, 0};
    s.context = alcCreateContext(s.device, attributes);
    return true;
}

// The silent output: the loopback device mixed in real time into a buffer nobody hears, as a device would.
void runSilentClock(ALCdevice* device, LPALCRENDERSAMPLESSOFT renderSamples, std::atomic<bool>* stop) {
    constexpr int frames = kSilentRate * kSilentStepMs / 1000;
    std::vector<float> scratch(size_t(frames) * 2);
    auto next = std::chrono::steady_clock::now();
    while (!stop->load()) {
        renderSamples(device, scratch.data(), frames);
        next += std::chrono::milliseconds(kSilentStepMs);
        std::this_thread::sleep_until(next);
    }
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The sound library's ALSA back end and the ALSA library print a dozen lines to standard error when the machine
// has no sound card, before our own one line says so. Both are told to keep quiet before the first device is
// probed: the sound library by its log level (unless the user set one), ALSA by an error handler of ours, set
// through the library the sound library loads itself (nothing here links it).
void quietOutputProbing() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return;
        auto setHandler = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(&ignoreAlsaError);
        // The library stays loaded, with the handler in it, for the sound library's own use.
    });
}

void startSilentClock(SharedALState& s) {
    if (s.silentClock.joinable()) return;
    s.silentStop = false;
    s.silentClock = std::thread(runSilentClock, s.device, s.renderSamples, &s.silentStop);
}

void stopSilentClock(SharedALState& s) {
    if (!s.silentClock.joinable()) return;
    s.silentStop = true;
    s.silentClock.join();
}

bool openSharedALDevice(SharedALState& s) {
    s.loopback = false;
    s.silent = false;
    if (s.loopbackRate > 0) {
        if (!openLoopbackDevice(s, s.loopbackRate)) return false;
        s.loopback = true;
        s.openRate = s.loopbackRate;
    } else {
        if (s.failedDevice != s.deviceName) {
            quietOutputProbing();
            s.device = alcOpenDevice(s.deviceName.empty() ? nullptr : s.deviceName.c_str());
            if (!s.device) s.failedDevice = s.deviceName;
        }
        if (s.device) {
            s.context = alcCreateContext(s.device, nullptr);
        } else {
            if (!openLoopbackDevice(s, kSilentRate)) return false;
            s.silent = true;
            s.openRate = kSilentRate;
            static std::once_flag logged;
            std::call_once(logged, [&s] {
                log("Audio: no sound device could be opened (%s); sound goes to a silent output",
                    s.deviceName.empty() ? "the default one" : s.deviceName.c_str());
            });
        }
    }
    if (!s.context) {
        alcCloseDevice(s.device);
        s.device = nullptr;
        s.loopback = s.silent = false;
        return false;
    }
    alcMakeContextCurrent(s.context);
    s.pendingFrames = 0.0;
    if (s.silent && !s.gameClock) startSilentClock(s);
    return true;
}

} // namespace

bool SharedALContext::acquire() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.context && !openSharedALDevice(s)) return false;
    ++s.users;
    return true;
}

void SharedALContext::release() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users == 0 || --s.users > 0) return;
    stopSilentClock(s);
    if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.loopback = false;
    s.silent = false;
}

bool SharedALContext::isOpen() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.context != nullptr;
}

void* SharedALContext::device() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device;
}

void* SharedALContext::context() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.context;
}

bool SharedALContext::makeCurrent() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.context && alcMakeContextCurrent(s.context) == ALC_TRUE;
}

void SharedALContext::detach() { alcMakeContextCurrent(nullptr); }

bool SharedALContext::hasCurrentContext() { return alcGetCurrentContext() != nullptr; }

void SharedALContext::setDeviceName(const std::string& name) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.deviceName = name;
}

std::string SharedALContext::getDeviceName() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.deviceName;
}

bool SharedALContext::isSilentOutput() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.silent && s.context;
}

void SharedALContext::useLoopback(int sampleRate) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loopbackRate = sampleRate;
}

void SharedALContext::useDefaultDevice() { useLoopback(0); }

bool SharedALContext::isLoopback() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.loopback && s.context;
}

void SharedALContext::setGameClock(bool on) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.gameClock == on) return;
    s.gameClock = on;
    s.pendingFrames = 0.0;
    if (on)
        stopSilentClock(s);
    else if (s.silent && s.context)
        startSilentClock(s);
}

bool SharedALContext::usesGameClock() {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.gameClock && s.context && (s.silent || s.loopback);
}

bool SharedALContext::advanceGameClock(double seconds) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.gameClock || !s.context || !(s.silent || s.loopback) || !(seconds > 0.0)) return false;
    // A script may scale time without bound (a time scale of 1e9 made one step hours of mixing): past a few
    // seconds a step mixes only those, which still ends every sound that short and keeps the run repeatable.
    constexpr double kMostSecondsAStep = 10.0;
    if (seconds > kMostSecondsAStep) {
        seconds = kMostSecondsAStep;
        s.pendingFrames = 0.0;
    }
    // The fraction of a sample frame left over is carried, so steps of 1/60 s add up to whole seconds.
    const double wanted = seconds * s.openRate + s.pendingFrames;
    long frames = saturated<long>(wanted);
    s.pendingFrames = wanted - static_cast<double>(frames);
    constexpr long kChunk = 4096;
    s.scratch.resize(size_t(kChunk) * 2);
    while (frames > 0) {
        const long now = std::min(frames, kChunk);
        s.renderSamples(s.device, s.scratch.data(), static_cast<ALCsizei>(now));
        frames -= now;
    }
    return true;
}

bool SharedALContext::renderLoopback(float* interleaved, int frames) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loopback || !s.device) return false;
    s.renderSamples(s.device, interleaved, frames);
    return true;
}

} // namespace talvik2d
