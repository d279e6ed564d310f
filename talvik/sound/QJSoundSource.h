#pragma once

#include "runtime/Ref.h"
#include "sound/QJAudioInterruptProtocol.h"
#include "sound/QJAudioTransportProtocol.h"

namespace talvik2d {

class QJSoundEngine;

// A handle on one OpenAL source of the sound engine that the caller drives directly; while it lives,
// the engine's round-robin never takes its source. Every OpenAL call leaves its error in lastError.
class QJSoundSource : public Ref, public QJAudioTransportProtocol, public QJAudioInterruptProtocol {
public:
    QJSoundSource(unsigned int sourceId, int sourceIndex, QJSoundEngine* engine);
    ~QJSoundSource() override;

    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play() override;
    bool stop() override;
    bool pause() override;
    bool rewind() override;

    // Binds the sound's buffer (stopping the source first); the id is kept on success.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    int lastError() const { return _lastError; }

    unsigned int sourceId() const { return _sourceId; }
    unsigned int sourceIndex() const { return _sourceIndex; }
    // Set by the engine when it binds a buffer.
    void _setSoundIdValue(int soundId) { _soundId = soundId; }

private:
    int readError();

    int _lastError = 0;
    unsigned int _sourceId;
    unsigned int _sourceIndex;
    QJSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace talvik2d
