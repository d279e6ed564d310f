#pragma once

#include "scene/extras/TransitionScene.h"

namespace talvik2d {

class ProgressTimer;
class RenderTexture;

// Wipes between the scenes with a progress timer over a snapshot of one of them; the subclasses choose
// the wipe.
class TransitionProgress : public TransitionCreate<TransitionProgress, TransitionScene> {
public:
    // The timer's tag on the transition (0xC001).
    static constexpr int kProgressTimerTag = 0xC001;

    void enterTransition() override;
    void exitTransition() override;

protected:
    // Null here: the base has no wipe of its own, and then hands over at once.
    virtual ProgressTimer* makeProgressNode(RenderTexture* texture);
    virtual void chooseModifiedScene();
    void chooseDrawOrder() override { _isInSceneOnTop = false; }
    // The timer on the snapshot's sprite with the steps every wipe shares, at the given start percentage.
    ProgressTimer* makeTimer(RenderTexture* texture, int type, float startPercentage);

    float _to = 0.0f;
    float _from = 0.0f;
    Scene* _sceneToBeModified = nullptr; // one of the two retained scenes
};

class TransitionProgressRadialCCW : public TransitionCreate<TransitionProgressRadialCCW, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressRadialCW : public TransitionCreate<TransitionProgressRadialCW, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressHorizontal : public TransitionCreate<TransitionProgressHorizontal, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressVertical : public TransitionCreate<TransitionProgressVertical, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

// Grows a snapshot of the in scene from the centre over the live out scene.
class TransitionProgressInOut : public TransitionCreate<TransitionProgressInOut, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
    void chooseDrawOrder() override { _isInSceneOnTop = false; }
    void chooseModifiedScene() override;
};

class TransitionProgressOutIn : public TransitionCreate<TransitionProgressOutIn, TransitionProgress> {
protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

} // namespace talvik2d
