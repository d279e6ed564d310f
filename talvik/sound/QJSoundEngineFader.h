#pragma once

#include "sound/QJSoundEngine.h"
#include "sound/QJPropertyModifier.h"

namespace talvik2d {

// Fades the sound engine's master gain; stopping stops every sound. The target is not owned; it must outlive the
// modifier.
class QJSoundEngineFader : public QJPropertyModifier {
public:
    QJSoundEngineFader(QJSoundEngine* target, int interpolationType, float startVal, float endVal)
        : QJPropertyModifier(interpolationType, startVal, endVal), _target(target) {}
    QJSoundEngine* target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { _target->setMasterGain(value); }
    float _getTargetProperty() override { return _target->masterGain(); }
    void _stopTarget() override { _target->stopAllSounds(); }

private:
    QJSoundEngine* _target;
};

} // namespace talvik2d
