#include "scene/graph/__NodeRGBA.h"

#include <new>

namespace talvik2d {

__NodeRGBA* __NodeRGBA::create() {
    __NodeRGBA* node = new (std::nothrow) __NodeRGBA();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

} // namespace talvik2d
