#pragma once

#include "renderer/BlendFunc.h"

namespace talvik2d {

// Nodes whose drawing blends with what is below take their GL blend factors through this face.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace talvik2d
