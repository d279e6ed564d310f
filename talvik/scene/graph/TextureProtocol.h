#pragma once

#include "scene/graph/BlendProtocol.h"

namespace talvik2d {

class Texture2D;

// Textured nodes: their texture and their blend factors.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

// Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA) and have the node premultiply its colour
// by its opacity; others blend with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) and leave the colour alone.
template <class TexturedNode> void updateBlendForTexture(TexturedNode* node, bool premultiplied, BlendFunc& blend) {
    blend = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    node->setOpacityModifyRGB(premultiplied);
}

} // namespace talvik2d
