#pragma once

#include "renderer/Material.h"

namespace talvik2d {

// A material that knows which built-in 3D kind it is. One prototype per kind (and skinned variant) is
// made from the program cache's 3D programs on first use; callers get independent copies.
class Sprite3DMaterial : public Material {
public:
    enum MaterialType {
        Unlit = 0,
        UnlitNoTexture = 1,
        VertexLit = 2,
        Diffuse = 3,
        DiffuseNoTexture = 4,
        BumpedDiffuse = 5,
    };

    // (Re)builds every prototype; a program the cache lacks leaves its slot empty.
    static void makeBuiltInSet();
    static void releaseBuiltInSet();
    // A fresh autoreleased copy of the prototype of that kind; kinds 1 and 4 ignore skinned; null for a
    // kind without a prototype or an empty slot.
    static Sprite3DMaterial* cloneBuiltIn(int kind, bool skinned);

    Sprite3DMaterial* clone() const override;
    int getMaterialType() const { return _materialType; }

protected:
    Sprite3DMaterial() = default;
    ~Sprite3DMaterial() override = default;

    int _materialType = 0;
};

} // namespace talvik2d
