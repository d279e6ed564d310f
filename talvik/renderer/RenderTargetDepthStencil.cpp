#include "renderer/RenderTargetDepthStencil.h"

#include <new>

namespace talvik2d {
namespace experimental {

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height) {
    auto* target = new (std::nothrow) RenderTargetDepthStencil();
    if (target && target->init(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

} // namespace experimental
} // namespace talvik2d
