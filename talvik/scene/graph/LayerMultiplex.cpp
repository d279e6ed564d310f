#include "scene/graph/LayerMultiplex.h"

#include <cstdio>
#include <new>

#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {

LayerMultiplex* LayerMultiplex::create() {
    LayerMultiplex* layer = new (std::nothrow) LayerMultiplex();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers) {
    LayerMultiplex* layer = new (std::nothrow) LayerMultiplex();
    if (layer && layer->initWithArray(layers)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerMultiplex::~LayerMultiplex() {
    for (Layer* layer : _layers) {
        if (!layer) continue;
        layer->cleanup();
        layer->release();
    }
}

bool LayerMultiplex::init() {
    if (_director) setContentSize(_director->getWinSize());
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
    // Nothing to show: refused rather than reading past the list.
    if (layers.empty()) {
        log("LayerMultiplex::initWithArray: the list of layers is empty");
        return false;
    }
    if (_director) setContentSize(_director->getWinSize());
    for (Layer* layer : layers) addLayer(layer);
    _enabledLayer = 0;
    if (_layers[0]) addChild(_layers[0]);
    return true;
}

void LayerMultiplex::addLayer(Layer* layer) {
    // Held and later shown as a child: itself or a node above it would hold itself.
    if (!layer || !canHoldNode(this, layer, "LayerMultiplex::addLayer")) return;
    layer->retain();
    _layers.push_back(layer);
}

bool LayerMultiplex::canSwitchTo(int n, const char* caller) const {
    if (n < 0 || static_cast<size_t>(n) >= _layers.size() || !_layers[n]) {
        log("LayerMultiplex::%s: no layer at index %d (%zu slots)", caller, n, _layers.size());
        return false;
    }
    return true;
}

void LayerMultiplex::switchTo(int n) {
    if (!canSwitchTo(n, "switchTo")) return;
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer]) removeChild(_layers[_enabledLayer], true);
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[n]);
}

void LayerMultiplex::switchToAndReleaseMe(int n) {
    if (!canSwitchTo(n, "switchToAndReleaseMe")) return;
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer]) {
        Layer* current = _layers[_enabledLayer];
        removeChild(current, true);
        _layers[_enabledLayer] = nullptr;
        current->release();
    }
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[n]);
}

std::string LayerMultiplex::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_layers.size()));
    return text;
}

} // namespace talvik2d
