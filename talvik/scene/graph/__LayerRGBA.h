#pragma once

#include "scene/graph/Layer.h"
#include "scene/graph/RGBAForwarding.h"

namespace talvik2d {

// An old layer type with the colour interface as a second base; every operation is Node's own.
class __LayerRGBA : public RGBAForwarding<Layer> {
public:
    static __LayerRGBA* create();

protected:
    __LayerRGBA() = default;
};

} // namespace talvik2d
