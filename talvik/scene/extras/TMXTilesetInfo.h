#pragma once

#include <cstdint>
#include <string>

#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"

namespace talvik2d {

// One tileset of a TMX map; sizes in pixels.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;

    // The tile's rectangle in the tileset image, y downwards; flag bits are ignored.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
    std::string _originSourceImage;
};

} // namespace talvik2d
