#include "renderer/RenderCommand.h"

#include "scene/graph/Camera.h"

namespace talvik2d {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelViewTransform) {
    if (Camera* camera = Camera::getVisitingCamera()) _depth = camera->getDepthInView(modelViewTransform);
    _is3D = true;
}

} // namespace talvik2d
