#pragma once

// The render-state chaining of program states for scripts: the runtime the generated bindings call, not a binding of
// its own: no table form describes it.
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/RenderState.h"
#include "renderer/Technique.h"

namespace talvik2d {
namespace jsb {

// Scripts link render states by hand. The engine walks the chain up to its root (getTopmost, bind) and reads
// a pass's parent as its technique and a technique's as its material, so a parent that leads back to the
// child, or one of another kind, is not linked.
inline void setParentIfSound(RenderState* child, RenderState* parent) {
    for (RenderState* up = parent; up; up = up->getParent()) {
        if (up == child) return;
    }
    if (parent && dynamic_cast<Pass*>(child) && !dynamic_cast<Technique*>(parent)) return;
    if (parent && dynamic_cast<Technique*>(child) && !dynamic_cast<Material*>(parent)) return;
    child->setParent(parent);
}

} // namespace jsb
} // namespace talvik2d
