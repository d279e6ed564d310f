#pragma once

#include <memory>
#include <string>

#include "sound/QJAudioInterruptProtocol.h"

namespace talvik2d {

class LongAudioPlayer;
class QJLongAudioSourceDelegate;

// One long-sound channel (the background music is channel 0) on the platform's long-sound player.
class QJLongAudioSource : public QJAudioInterruptProtocol {
public:
    QJLongAudioSource();
    ~QJLongAudioSource() override;
    QJLongAudioSource(const QJLongAudioSource&) = delete;
    QJLongAudioSource& operator=(const QJLongAudioSource&) = delete;

    // Loads the file; the file already loaded restarts from its start instead.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    // Back to the start, playing.
    void rewind();
    // Nothing after stop; continues after pause.
    void resume();
    bool isPlaying() const;

    void setVolume(float volume);
    float volume() const { return _volume; }
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses the player (it keeps its position); play does nothing while disabled.
    void setEnabled(bool enabled) override;
    // -1 endless, 0 once, n: n + 1 passes.
    void setNumberOfLoops(long loops);
    long numberOfLoops() const { return _numberOfLoops; }

    bool paused() const { return _paused; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    QJLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(QJLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    LongAudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }

    // Resign behaviour 1 of the manager: mark (and record the position of) a playing channel.
    void setSystemPaused(bool systemPaused);
    bool systemPaused() const { return _systemPaused; }

    // The player's callbacks.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerEndInterruption();

private:
    std::unique_ptr<LongAudioPlayer> _player;
    std::string _filePath;
    long _numberOfLoops = 0;
    float _volume = 1.0f;
    QJLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

} // namespace talvik2d
