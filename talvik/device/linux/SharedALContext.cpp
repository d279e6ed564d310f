#include "device/linux/SharedALContext.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>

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
};

SharedALState& sharedALState() {
    static SharedALState* state = new SharedALState();
    return *state;
}

bool openSharedALDevice(SharedALState& s) {
    if (s.loopbackRate > 0) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !s.renderSamples) return false;
        s.device = openLoopback(nullptr);
        if (!s.device) return false;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     s.loopbackRate,
                                     0};
        s.context = alcCreateContext(s.device, attributes);
        s.loopback = true;
    } else {
        s.device = alcOpenDevice(nullptr);
        if (!s.device) return false;
        s.context = alcCreateContext(s.device, nullptr);
        s.loopback = false;
    }
    if (!s.context) {
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    alcMakeContextCurrent(s.context);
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
    if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.loopback = false;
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

bool SharedALContext::renderLoopback(float* interleaved, int frames) {
    SharedALState& s = sharedALState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loopback || !s.device) return false;
    s.renderSamples(s.device, interleaved, frames);
    return true;
}

} // namespace talvik2d
