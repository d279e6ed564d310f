#pragma once

#include <string>

namespace talvik2d {

// The one OpenAL device and context of the process. Both audio stacks acquire it, so their sources are
// numbered by one context and never collide; the last release closes it. Tests may ask for a loopback
// device, where time moves only as samples are rendered.
class SharedALContext {
public:
    // Opens the device and context on first use and makes the context current; false when no context
    // could be made. When no output device opens, sound goes to a silent output paced by the clock, so
    // playing, timing and finish callbacks go on as with a device (one log line says so).
    static bool acquire();
    static void release();

    static bool isOpen();
    // The device and context as opaque handles (ALCdevice*, ALCcontext*), null while closed.
    static void* device();
    static void* context();

    // Makes the shared context current again (after an interruption); false while closed.
    static bool makeCurrent();
    // Makes no context current.
    static void detach();
    // Whether any context is current.
    static bool hasCurrentContext();

    // The output device to open, by the name OpenAL lists; empty: the default one. Starts as the
    // TALVIK_AUDIO_DEVICE environment variable.
    static void setDeviceName(const std::string& name);
    static std::string getDeviceName();
    // Whether sound goes to the silent output because no device could be opened.
    static bool isSilentOutput();

    // For tests: the next open makes a loopback device that renders stereo float at this rate.
    static void useLoopback(int sampleRate);
    // For tests: the default device again on the next open.
    static void useDefaultDevice();
    static bool isLoopback();
    // On the game clock (a fixed step), the silent and loopback outputs move only as the game's frames
    // mix them with advanceGameClock, so sound positions and finishes fall on the same frames in every run.
    // Off (the default), the silent output is mixed on the wall clock. A real device keeps its own time.
    static void setGameClock(bool on);
    // Whether the game clock is on and the open output is one the frames mix.
    static bool usesGameClock();
    // Mixes seconds of the silent or loopback output on the game clock; false otherwise (nothing mixed).
    static bool advanceGameClock(double seconds);

    // Renders frames of interleaved stereo float from the loopback device; false without one.
    static bool renderLoopback(float* interleaved, int frames);
};

} // namespace talvik2d
