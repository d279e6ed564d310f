#pragma once

#include "renderer/RenderState.h"

namespace talvik2d {
namespace jsb {

// Scripts link render states by hand; a parent whose chain leads back to the child would make every walk
// up the chain (getTopmost, bind) endless, so such a link is not made.
inline void setParentUnlessCycle(RenderState* child, RenderState* parent) {
    for (RenderState* up = parent; up; up = up->getParent()) {
        if (up == child) return;
    }
    child->setParent(parent);
}

} // namespace jsb
} // namespace talvik2d
