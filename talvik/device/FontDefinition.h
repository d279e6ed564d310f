#pragma once

#include <cstdint>
#include <string>

#include "device/TextAlignment.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Size.h"

namespace talvik2d {

// The style of a text rendered with a system font: what labels hand to Texture2D::initWithString and
// what Device::getTextureDataForText draws. A plain value; copies are independent.
struct FontDefinition {
    std::string fontName;
    // Points.
    int32_t fontSize = 0;
    TextHAlignment textAlign = TextHAlignment::CENTER;
    TextVAlignment verticalAlign = TextVAlignment::TOP;
    // Points; 0 in either direction leaves that direction unconstrained.
    Size boundingSize;
    Rgb8Color fillColor = Rgb8Color::WHITE;
    uint8_t fillAlpha = 255;

    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    // 0 to 1.
    float shadowOpacity = 0.0f;

    bool strokeEnabled = false;
    Rgb8Color strokeStyle = Rgb8Color::BLACK;
    uint8_t strokeAlpha = 255;
    // The stroke width.
    float lineWidth = 0.0f;
};

} // namespace talvik2d
