#include "scene/graph/__LayerRGBA.h"

#include <new>

namespace talvik2d {

__LayerRGBA* __LayerRGBA::create() {
    __LayerRGBA* layer = new (std::nothrow) __LayerRGBA();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

} // namespace talvik2d
