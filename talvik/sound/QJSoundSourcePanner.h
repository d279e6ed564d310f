#pragma once

#include "sound/QJSoundSource.h"
#include "sound/QJPropertyModifier.h"

namespace talvik2d {

// Moves a sound source's pan; stopping stops the source. The target is not owned; it must outlive the modifier.
class QJSoundSourcePanner : public QJPropertyModifier {
public:
    QJSoundSourcePanner(QJSoundSource* target, int interpolationType, float startVal, float endVal)
        : QJPropertyModifier(interpolationType, startVal, endVal), _target(target) {}
    QJSoundSource* target() const { return _target; }

protected:
    void _setTargetProperty(float value) override { _target->setPan(value); }
    float _getTargetProperty() override { return _target->pan(); }
    void _stopTarget() override { _target->stop(); }

private:
    QJSoundSource* _target;
};

} // namespace talvik2d
