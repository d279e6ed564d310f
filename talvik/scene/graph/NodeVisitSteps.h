#pragma once

#include <cstdint>

#include "runtime/Mat4.h"
#include "scene/graph/Node.h"

namespace talvik2d {

// The steps of a visit before the draw, inline for the files whose visits take them (Node.cpp, and Sprite.cpp's
// one-step visit, which then calls only the planar steps).

template <bool kMayBeNormalized> inline uint32_t Node::takeParentFlags(uint32_t parentFlags) {
    if (kMayBeNormalized && _usingNormalizedPosition && _parent && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        const Vec2& normalized = _extras->normalizedPosition;
        _position.x = normalized.x * size.width;
        _position.y = normalized.y * size.height;
        markTransformChanged();
        _normalizedPositionDirty = false;
    }
    // Each bool is 0 or 1: its bit with no branch.
    return parentFlags | static_cast<uint32_t>(_transformUpdated) * FLAGS_TRANSFORM_DIRTY |
           static_cast<uint32_t>(_contentSizeDirty) * FLAGS_CONTENT_SIZE_DIRTY;
}

// Siblings between the one visited and the one whose lines are fetched meanwhile.
constexpr ssize_t kVisitPrefetchDistance = 4;

// A large scene does not stay in cache from one frame to the next: the misses then overlap the visits before.
// Inlined before the compiler's interprocedural passes, which take a call that only prefetches for one with
// no effect and drop it.
template <bool kOwnTransform, int kTailLines>
__attribute__((always_inline)) inline void Node::prefetchSiblingsAhead(const Vector<Node*>& children, ssize_t size,
                                                                      ssize_t i) {
    if (i + kVisitPrefetchDistance >= size) return;
    // From the node's start through its model-view, or through the pointer to its cached transform: flags,
    // transform inputs, the matrix.
    const Node* ahead = children.at(i + kVisitPrefetchDistance);
    const char* base = reinterpret_cast<const char*>(ahead);
    const char* end = kOwnTransform ? reinterpret_cast<const char*>(&ahead->_transform + 1)
                                    : reinterpret_cast<const char*>(&ahead->_modelViewTransform + 1);
    const size_t span = static_cast<size_t>(end - base);
#pragma GCC unroll 8
    for (size_t at = 0; at < span; at += 64) __builtin_prefetch(base + at);
    // Nearer, a node whose own lines were asked for before: now its subclass's lines too. The walk over plain
    // sprites (the one without kOwnTransform) asks without a look, as its siblings are sprites most of the time:
    // any other node's offset is 0, which asks for its first lines again.
    const Node* closer = children.at(i + kVisitPrefetchDistance / 2);
    if (!kOwnTransform || closer->_visitTailOffset) {
        const char* tail = reinterpret_cast<const char*>(closer) + closer->_visitTailOffset;
#pragma GCC unroll 4
        for (int line = 0; line < kTailLines; ++line) __builtin_prefetch(tail + 64 * line);
    }
}

template <bool kMayBeNormalized>
inline uint32_t Node::processParentFlagsOwnTransform(const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = takeParentFlags<kMayBeNormalized>(parentFlags);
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
