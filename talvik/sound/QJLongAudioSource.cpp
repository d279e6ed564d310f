#include "sound/QJLongAudioSource.h"

#include "device/linux/LongAudioPlayer.h"
#include "sound/QJAudioManager.h"
#include "sound/QJLongAudioSourceDelegate.h"
#include "sound/QJUtilities.h"

namespace talvik2d {

QJLongAudioSource::QJLongAudioSource() = default;

QJLongAudioSource::~QJLongAudioSource() = default;

void QJLongAudioSource::load(const std::string& filePath) {
    if (_state == 1) {
        if (filePath == _filePath) {
            pause();
            rewind();
            if (_player) {
                _player->setVolume(_mute ? 0.0f : _volume);
                _player->setNumberOfLoops(_numberOfLoops);
            }
            return;
        }
        _filePath.clear();
        _player.reset();
    }
    _filePath = filePath;
    const std::string fullPath = QJUtilities::fullPathFromRelativePath(filePath);
    auto player = std::make_unique<LongAudioPlayer>();
    if (player->initWithContentsOfFile(fullPath)) {
        player->prepareToPlay();
        player->setFinishHandler([this](bool successfully) { audioPlayerDidFinishPlaying(successfully); });
        _player = std::move(player);
        if (_delegate) _delegate->qjAudioSourceFileDidChange(this);
    }
    if (_player) {
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

void QJLongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) _player->play();
}

void QJLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) _player->stop();
}

void QJLongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

void QJLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void QJLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_player) _player->play();
}

bool QJLongAudioSource::isPlaying() const { return _state != 0 && _player && _player->isPlaying(); }

void QJLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _player) _player->setVolume(volume);
}

void QJLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void QJLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) pause();
}

void QJLongAudioSource::setNumberOfLoops(long loops) {
    if (_player) _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void QJLongAudioSource::setSystemPaused(bool systemPaused) {
    _systemPaused = systemPaused;
    if (systemPaused && _player) _systemPauseLocation = _player->getCurrentTime();
}

void QJLongAudioSource::audioPlayerDidFinishPlaying(bool) {
    if (_delegate) _delegate->qjAudioSourceDidFinishPlaying(this);
}

void QJLongAudioSource::audioPlayerEndInterruption() {
    if (_backgroundMusic) {
        QJAudioManager* manager = QJAudioManager::existingManager();
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    if (_player) _player->play();
}

} // namespace talvik2d
