#include "renderer/RenderCommand.h"

#include "renderer/RenderView.h"

namespace talvik2d {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelViewTransform) {
    if (const RenderView* view = RenderView::getVisiting()) _depth = view->getDepthInView(modelViewTransform);
    _is3D = true;
}

} // namespace talvik2d
