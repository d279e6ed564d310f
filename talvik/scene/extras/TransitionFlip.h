#pragma once

#include "scene/extras/TransitionScene.h"

namespace talvik2d {

// The out scene turns a quarter turn away like a card seen edge-on; the in scene turns the other quarter
// into view. The zoom forms also shrink the out scene to half size and grow the in scene back.
class TransitionFlipBase : public TransitionSceneOriented {
public:
    enum class FlipAxis { X, Y, ANGULAR };

protected:
    // The shared entering step of the six flips.
    void runFlip(FlipAxis axis, bool zoom);
};

template <class Self, TransitionScene::Orientation DefaultOrientation, TransitionFlipBase::FlipAxis Axis, bool Zoom>
class TransitionFlipKind : public TransitionFlipBase {
public:
    static Self* create(float duration, Scene* scene, Orientation orientation) {
        return createAutoreleased<Self>([&](Self* t) { return t->initWithDuration(duration, scene, orientation); });
    }
    static Self* create(float duration, Scene* scene) { return create(duration, scene, DefaultOrientation); }
    void enterTransition() override { runFlip(Axis, Zoom); }
};

class TransitionFlipX : public TransitionFlipKind<TransitionFlipX, TransitionScene::Orientation::RIGHT_OVER,
                                                  TransitionFlipBase::FlipAxis::X, false> {};
class TransitionFlipY : public TransitionFlipKind<TransitionFlipY, TransitionScene::Orientation::UP_OVER,
                                                  TransitionFlipBase::FlipAxis::Y, false> {};
class TransitionFlipAngular : public TransitionFlipKind<TransitionFlipAngular, TransitionScene::Orientation::RIGHT_OVER,
                                                        TransitionFlipBase::FlipAxis::ANGULAR, false> {};
class TransitionZoomFlipX : public TransitionFlipKind<TransitionZoomFlipX, TransitionScene::Orientation::RIGHT_OVER,
                                                      TransitionFlipBase::FlipAxis::X, true> {};
class TransitionZoomFlipY : public TransitionFlipKind<TransitionZoomFlipY, TransitionScene::Orientation::UP_OVER,
                                                      TransitionFlipBase::FlipAxis::Y, true> {};
class TransitionZoomFlipAngular
    : public TransitionFlipKind<TransitionZoomFlipAngular, TransitionScene::Orientation::RIGHT_OVER,
                                TransitionFlipBase::FlipAxis::ANGULAR, true> {};

} // namespace talvik2d
