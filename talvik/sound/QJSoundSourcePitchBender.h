#pragma once

#include "sound/QJSoundSource.h"
#include "sound/QJPropertyModifier.h"

namespace talvik2d {

// Bends a sound source's pitch; stopping stops the source. The target is not owned; it must outlive the modifier.
class QJSoundSourcePitchBender : public QJPropertyModifier {
public:
    QJSoundSourcePitchBender(QJSoundSource* target, int interpolationType, float startVal, float endVal)
        : QJPropertyModifier(interpolationType, startVal, endVal), _target(target) {}
    QJSoundSource* target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { _target->setPitch(value); }
    float _getTargetProperty() override { return _target->pitch(); }
    void _stopTarget() override { _target->stop(); }

private:
    QJSoundSource* _target;
};

} // namespace talvik2d
