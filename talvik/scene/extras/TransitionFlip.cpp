#include "scene/extras/TransitionFlip.h"

#include "scene/actions/ActionCamera.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

void TransitionFlipBase::runFlip(FlipAxis axis, bool zoom) {
    TransitionScene::enterTransition();
    const float d = _duration;
    // The Y flips turn on orientation 0, the others on 1.
    const Orientation turningValue = axis == FlipAxis::Y ? Orientation::UP_OVER : Orientation::RIGHT_OVER;
    const bool turning = _orientation == turningValue;
    const float inAngleZ = turning ? 270.0f : 90.0f;
    const float deltaZ = turning ? 90.0f : -90.0f;
    float inAngleX = 0.0f;
    float outAngleX = 0.0f;
    if (axis == FlipAxis::Y) {
        inAngleX = outAngleX = 90.0f;
    } else if (axis == FlipAxis::ANGULAR) {
        inAngleX = -45.0f;
        outAngleX = 45.0f;
    }
    OrbitCamera* inOrbit = OrbitCamera::create(d / 2, 1.0f, 0.0f, inAngleZ, deltaZ, inAngleX, 0.0f);
    OrbitCamera* outOrbit = OrbitCamera::create(d / 2, 1.0f, 0.0f, 0.0f, deltaZ, outAngleX, 0.0f);
    CallFunc* done = CallFunc::create([this] { finish(); });

    _inScene->setVisible(false);
    FiniteTimeAction* inAction = nullptr;
    FiniteTimeAction* outAction = nullptr;
    if (zoom) {
        inAction = Sequence::create(
            {DelayTime::create(d / 2), Spawn::create({inOrbit, ScaleTo::create(d / 2, 1.0f), Show::create()}), done});
        outAction = Sequence::create(
            {Spawn::create({outOrbit, ScaleTo::create(d / 2, 0.5f)}), Hide::create(), DelayTime::create(d / 2)});
        _inScene->setScale(0.5f);
    } else {
        inAction = Sequence::create({DelayTime::create(d / 2), Show::create(), inOrbit, done});
        outAction = Sequence::create({outOrbit, Hide::create(), DelayTime::create(d / 2)});
    }
    runOnScene(_inScene, inAction);
    runOnScene(_outScene, outAction);
}

} // namespace talvik2d
