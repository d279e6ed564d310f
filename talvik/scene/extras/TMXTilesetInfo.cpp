#include "scene/extras/TMXTilesetInfo.h"
#include "runtime/SaturatedInt.h"

#include <cmath>

namespace talvik2d {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const uint32_t id = (gid & 0x1FFFFFFFu) - _firstGid;
    const float perRow = (_imageSize.width - static_cast<float>(_margin) + static_cast<float>(_spacing)) /
                         (_tileSize.width + static_cast<float>(_spacing));
    // Non-finite or negative widths give no columns rather than an undefined conversion.
    const uint32_t columns = perRow >= 1.0f && perRow < 4294967296.0f ? saturated<uint32_t>(perRow) : 0u;
    // An image narrower than one tile holds no tile at all.
    if (columns == 0) return Rect();
    const uint32_t column = id % columns;
    const uint32_t row = id / columns;
    return Rect(
        static_cast<float>(column) * (_tileSize.width + static_cast<float>(_spacing)) + static_cast<float>(_margin),
        static_cast<float>(row) * (_tileSize.height + static_cast<float>(_spacing)) + static_cast<float>(_margin),
        _tileSize.width, _tileSize.height);
}

} // namespace talvik2d
