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

    void enterTransition() override;
    void exitTransition() override;

protected:
    Rgba8Color _color; // alpha 0: the layer starts transparent
};

class RenderTexture;

// Fades a snapshot of the out scene away over a snapshot of the in scene. When a snapshot cannot be
// made it hands over at once, with nothing animated.
class TransitionCrossFade : public TransitionCreate<TransitionCrossFade, TransitionScene> {
public:
    // Both snapshots' tag on the layer (the same tag the colour fade uses).
    static constexpr int kSnapshotLayerTag = TransitionFade::kFadeLayerTag;

    void enterTransition() override;
    void exitTransition() override;
    // Only the snapshots are seen.
    void drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

// The window-sized snapshot of scene the snapshot transitions draw, centred on the window; null (with a
// log line) when the render texture cannot be made.
RenderTexture* snapshotOfScene(Scene* scene, bool clearToOpaqueBlack);

} // namespace talvik2d
