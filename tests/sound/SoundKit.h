#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace soundkit {

// How a fixture is stored.
enum class FileKind { WAV16, WAV8, OGG, FLAC };

// One tone per channel (Hz; 0 is silence), amplitude 0.5, written through the decoding library.
// Returns the path under the test's own temporary folder.
std::string writeTone(const std::string& name, FileKind kind, int sampleRate, double seconds,
                      const std::vector<double>& channelFrequencies);

// Writes the frames of the given 16-bit WAV files, one after the other, into one WAV file.
bool concatenate(const std::vector<std::string>& parts, const std::string& path);

// The temporary folder of this test run.
const std::string& fixtureDir();

// Power of one frequency in a run of samples (Goertzel), normalised by the sample count squared.
double goertzel(const std::vector<float>& samples, int sampleRate, double frequency);
double energy(const std::vector<float>& samples);
double peak(const std::vector<float>& samples);

// Interleaved stereo output of the loopback device.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> mix() const;
};

constexpr int kLoopbackRate = 44100;

// Renders seconds of the loopback device.
Stereo render(double seconds);
// Renders frames in steps, after each step waiting (up to a bound) until keepUp() says the streaming
// side has caught up, so the result does not depend on thread timing.
Stereo renderStreaming(double seconds, double step, const std::function<bool()>& keepUp);

// Runs the scheduler of the director once (posted functions and timers).
void pumpScheduler(float dt = 0.05f);
// Pumps and waits until the condition holds; false when it does not within the bound (seconds).
bool pumpUntil(const std::function<bool()>& condition, double boundSeconds = 10.0);

// Switches OpenAL Soft to its null backend (set before the first device opens).
void useNullBackend();
// The next device the stacks open is the loopback device; true when it could be opened.
void useLoopbackDevice();
void useDefaultDevice();

// Largest difference between the samples and the best-fitting sine of that frequency.
double maxDeviationFromSine(const std::vector<float>& samples, int sampleRate, double frequency);

} // namespace soundkit
