#pragma once

#include "sound/QJLongAudioSource.h"
#include "sound/QJPropertyModifier.h"

namespace talvik2d {

// Fades a long source's volume; stopping pauses it. The target is not owned; it must outlive the modifier.
class QJLongAudioSourceFader : public QJPropertyModifier {
public:
    QJLongAudioSourceFader(QJLongAudioSource* target, int interpolationType, float startVal, float endVal)
        : QJPropertyModifier(interpolationType, startVal, endVal), _target(target) {}
    QJLongAudioSource* target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { _target->setVolume(value); }
    float _getTargetProperty() override { return _target->volume(); }
    void _stopTarget() override { _target->pause(); }

private:
    QJLongAudioSource* _target;
};

} // namespace talvik2d
