#pragma once

#include "scene/graph/Node.h"
#include "scene/graph/RGBAForwarding.h"

namespace talvik2d {

// An old node type with the colour interface as a second base; every operation is Node's own.
class __NodeRGBA : public RGBAForwarding<Node> {
public:
    static __NodeRGBA* create();

protected:
    __NodeRGBA() = default;
};

} // namespace talvik2d
