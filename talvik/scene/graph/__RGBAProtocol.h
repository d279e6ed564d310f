#pragma once

#include <cstdint>

#include "runtime/Rgb8Color.h"

namespace talvik2d {

// The old colour interface of coloured nodes.
class __RGBAProtocol {
public:
    virtual ~__RGBAProtocol() = default;

    virtual void setColor(const Rgb8Color& color) = 0;
    virtual const Rgb8Color& getColor() const = 0;
    virtual const Rgb8Color& getDisplayedColor() const = 0;
    virtual uint8_t getDisplayedOpacity() const = 0;
    virtual uint8_t getOpacity() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() const = 0;
    virtual bool isCascadeColorEnabled() const = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    virtual void updateDisplayedColor(const Rgb8Color& color) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    virtual void updateDisplayedOpacity(uint8_t opacity) = 0;
};

} // namespace talvik2d
