#pragma once

#include "sound/QJSoundSource.h"
#include "sound/QJPropertyModifier.h"

namespace talvik2d {

// Fades a sound source's gain; stopping stops the source. The target is not owned; it must outlive the modifier.
class QJSoundSourceFader : public QJPropertyModifier {
public:
    QJSoundSourceFader(QJSoundSource* target, int interpolationType, float startVal, float endVal)
        : QJPropertyModifier(interpolationType, startVal, endVal), _target(target) {}
    QJSoundSource* target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { _target->setGain(value); }
    float _getTargetProperty() override { return _target->gain(); }
    void _stopTarget() override { _target->stop(); }

private:
    QJSoundSource* _target;
};

} // namespace talvik2d
