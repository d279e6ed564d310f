#include "sound/QJSoundSource.h"

#include <AL/al.h>

#include "device/linux/NotificationCenter.h"
#include "device/linux/SharedALContext.h"
#include "sound/QJNotifications.h"
#include "sound/QJSoundEngine.h"

namespace talvik2d {

QJSoundSource::QJSoundSource(unsigned int sourceId, int sourceIndex, QJSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(static_cast<unsigned int>(sourceIndex)), _engine(engine) {
    ALfloat gain = 1.0f;
    alGetSourcef(_sourceId, AL_GAIN, &gain);
    readError();
    _preMuteGain = gain;
}

QJSoundSource::~QJSoundSource() { _engine->_soundSourcePreRelease(this); }

int QJSoundSource::readError() {
    _lastError = alGetError();
    return _lastError;
}

void QJSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    readError();
}

float QJSoundSource::pitch() {
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    readError();
    return value;
}

void QJSoundSource::setGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    readError();
}

float QJSoundSource::gain() {
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    readError();
    return value;
}

void QJSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    readError();
}

float QJSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    readError();
    return x;
}

void QJSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    readError();
}

bool QJSoundSource::looping() {
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    readError();
    return value != 0;
}

bool QJSoundSource::isPlaying() {
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    readError();
    return state == AL_PLAYING;
}

bool QJSoundSource::play() {
    if (!_enabled) return false;
    alSourcePlay(_sourceId);
    if (readError() == AL_NO_ERROR) return true;
    if (!SharedALContext::hasCurrentContext()) NotificationCenter::defaultCenter()->postNotification(kQJN_BadAlContext);
    return false;
}

bool QJSoundSource::stop() {
    alSourceStop(_sourceId);
    return readError() == AL_NO_ERROR;
}

bool QJSoundSource::pause() {
    alSourcePause(_sourceId);
    return readError() == AL_NO_ERROR;
}

bool QJSoundSource::rewind() {
    alSourceRewind(_sourceId);
    return readError() == AL_NO_ERROR;
}

void QJSoundSource::setSoundId(int soundId) { _engine->_soundSourceAttachToBuffer(this, soundId); }

float QJSoundSource::durationInSeconds() { return _engine->bufferDurationInSeconds(_soundId); }

void QJSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        readError();
        _mute = true;
    } else {
        _mute = false;
        alSourcef(_sourceId, AL_GAIN, _preMuteGain);
        readError();
    }
}

void QJSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stop();
}

} // namespace talvik2d
