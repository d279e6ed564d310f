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

} // namespace talvik2d
