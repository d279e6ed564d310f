#pragma once

#include <cstdint>

#include "runtime/Mat4.h"
#include "scene/graph/Node.h"

namespace talvik2d {

// The steps of a visit before the draw, inline for the files whose visits take them (Node.cpp, and Sprite.cpp's
// one-step visit, which then calls only the planar steps).

inline uint32_t Node::takeParentFlags(uint32_t parentFlags) {
    if (_usingNormalizedPosition && _parent && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        const Vec2& normalized = _extras->normalizedPosition;
        _position.x = normalized.x * size.width;
        _position.y = normalized.y * size.height;
        markTransformChanged();
        _normalizedPositionDirty = false;
    }
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    return flags;
}

inline uint32_t Node::processParentFlagsOwnTransform(const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = takeParentFlags(parentFlags);
    if (flags & FLAGS_DIRTY_MASK) {
        if (_transformDirty && hasPlanarTransform()) {
            computePlanarModelView(parentTransform, &_modelViewTransform);
        } else {
            Mat4::multiply(parentTransform, Node::getNodeToParentTransform(), &_modelViewTransform);
        }
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

} // namespace talvik2d
