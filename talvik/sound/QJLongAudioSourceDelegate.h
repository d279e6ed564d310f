#pragma once

namespace talvik2d {

class QJLongAudioSource;

// Told when a long source changes file or finishes playing.
class QJLongAudioSourceDelegate {
public:
    virtual ~QJLongAudioSourceDelegate() = default;
    virtual void qjAudioSourceDidFinishPlaying(QJLongAudioSource*) {}
    virtual void qjAudioSourceFileDidChange(QJLongAudioSource*) {}
};

} // namespace talvik2d
