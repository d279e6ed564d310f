#include "scene/extras/TMXLayerInfo.h"
#include "runtime/SaturatedInt.h"

#include <cmath>
#include <cstdlib>

namespace talvik2d {

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) std::free(_tiles);
}

size_t TMXLayerInfo::getCellCount() const {
    const double w = _layerSize.width, h = _layerSize.height;
    if (!(w >= 1.0) || !(h >= 1.0)) return 0;
    const double cells = std::trunc(w * h);
    if (cells > static_cast<double>(kMaxCells)) return 0;
    return saturated<size_t>(cells);
}

} // namespace talvik2d
