#pragma once

#include <cstdint>

#include "runtime/Mat4.h"

namespace talvik2d {

// The camera a scene draws through, as the renderer and its commands see it. Whoever visits hands it over
// (a scene, once for each of its cameras): the renderer never looks into the scene graph for it.
class RenderView {
public:
    // The view drawn for at the moment, or null; shared by the whole process, like the visit.
    static const RenderView* getVisiting() { return s_visiting; }
    static void setVisiting(const RenderView* view) { s_visiting = view; }

    // Steps whenever any view's view-projection matrix is rebuilt: what was taken from a view's matrix at the
    // same address is still valid while this reads the same as when it was taken.
    static uint64_t getViewProjectionStamp() { return s_viewProjectionStamp; }
    // Steps whenever a node's transform inputs or parent change (a view's world transform follows its
    // parents'), and whenever anything else a view's culling answer reads may have changed (its projection, the
    // running scene, the director's view): what was taken from a view's answer still holds while this, the
    // matrix stamp and the view visiting read the same as when it was taken.
    static uint64_t getSceneEpoch() { return s_sceneEpoch; }
    static void stepSceneEpoch() { ++s_sceneEpoch; }

    // The matrix the cull tests nodes against, brought up to date (a view moved during the visit rebuilds
    // it), or null when this view's nodes are not culled.
    virtual const Mat4* getCullingViewProjection() const = 0;
    // Distance in front of the view of the given transform's origin (what 3D commands are ordered by).
    virtual float getDepthInView(const Mat4& transform) const = 0;

protected:
    // Never deleted through this interface.
    ~RenderView() = default;
    static void stepViewProjectionStamp() { ++s_viewProjectionStamp; }

private:
    static const RenderView* s_visiting;
    static uint64_t s_viewProjectionStamp;
    static uint64_t s_sceneEpoch;
};

} // namespace talvik2d
