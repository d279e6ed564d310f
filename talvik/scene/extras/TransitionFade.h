#pragma once

#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"
#include "scene/extras/TransitionScene.h"

namespace talvik2d {

// Fades the out scene into a solid colour and the in scene out of it.
class TransitionFade : public TransitionScene {
public:
    // The colour layer's tag (0xFADEFADE as a signed tag).
    static constexpr int kFadeLayerTag = static_cast<int>(0xFADEFADEu);

    static TransitionFade* create(float duration, Scene* scene, const Rgb8Color& color);
    static TransitionFade* create(float duration, Scene* scene);

    bool initWithDuration(float duration, Scene* scene, const Rgb8Color& color);
    bool initWithDuration(float duration, Scene* scene) override;

    void onEnter() override;
    void onExit() override;

protected:
    Rgba8Color _color; // alpha 0: the layer starts transparent
};

} // namespace talvik2d
