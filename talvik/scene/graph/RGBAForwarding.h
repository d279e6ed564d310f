#pragma once

#include "scene/graph/__RGBAProtocol.h"

namespace talvik2d {

// The old colour interface on top of a node type, every operation forwarded to Node's own.
template <class Base> class RGBAForwarding : public Base, public __RGBAProtocol {
public:
    void setColor(const Rgb8Color& color) override { Base::setColor(color); }
    const Rgb8Color& getColor() const override { return Base::getColor(); }
    const Rgb8Color& getDisplayedColor() const override { return Base::getDisplayedColor(); }
    uint8_t getDisplayedOpacity() const override { return Base::getDisplayedOpacity(); }
    uint8_t getOpacity() const override { return Base::getOpacity(); }
    void setOpacity(uint8_t opacity) override { Base::setOpacity(opacity); }
    void setOpacityModifyRGB(bool /*value*/) override {}
    bool isOpacityModifyRGB() const override { return false; }
    bool isCascadeColorEnabled() const override { return Base::isCascadeColorEnabled(); }
    void setCascadeColorEnabled(bool enabled) override { Base::setCascadeColorEnabled(enabled); }
    void updateDisplayedColor(const Rgb8Color& color) override { Base::updateDisplayedColor(color); }
    bool isCascadeOpacityEnabled() const override { return Base::isCascadeOpacityEnabled(); }
    void setCascadeOpacityEnabled(bool enabled) override { Base::setCascadeOpacityEnabled(enabled); }
    void updateDisplayedOpacity(uint8_t opacity) override { Base::updateDisplayedOpacity(opacity); }

protected:
    RGBAForwarding() = default;
};

} // namespace talvik2d
