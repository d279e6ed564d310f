#include "renderer/CustomCommand.h"

namespace talvik2d {

CustomCommand::CustomCommand() { _type = Kind::Custom; }

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder) { _globalOrder = globalZOrder; }

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::execute() {
    if (func) func();
}

} // namespace talvik2d
