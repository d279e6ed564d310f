#pragma once

namespace talvik2d {
namespace experimental {

// Detaches the shared OpenAL context while the audio session is interrupted and attaches it again when
// the interruption ends (at once while the application is active, else when it becomes active).
class AudioEngineSessionHandler {
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    void handleInterruption(long type);
    void handleDidBecomeActive();
    bool resumeOnBecomingActive() const { return _resumeOnBecomingActive; }

private:
    bool _resumeOnBecomingActive = false;
};

} // namespace experimental
} // namespace talvik2d
