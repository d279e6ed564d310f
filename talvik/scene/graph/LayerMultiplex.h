#pragma once

#include "runtime/ArgumentList.h"
#include "scene/graph/Layer.h"

namespace talvik2d {

// Holds several layers and shows one of them at a time.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // Shows the first; null for an empty list.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);
    // create(a, b) or create(a, b, nullptr): shows the first.
    template <class... More, class = ArgumentListOf<Layer, More...>>
    static LayerMultiplex* create(Layer* layer, More... more) {
        return createWithArray(argumentList<Layer>(layer, more...));
    }

    ~LayerMultiplex() override;

    std::string getDescription() const override;
    bool init() override;
    bool initWithArray(const Vector<Layer*>& layers);

    // Retained; not shown.
    void addLayer(Layer* layer);
    // Only to a listed, non-empty slot; anything else is logged and ignored.
    void switchTo(int n);
    // As switchTo, and the current layer leaves the list (its slot stays, empty).
    void switchToAndReleaseMe(int n);

    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
    ssize_t getLayerCount() const { return static_cast<ssize_t>(_layers.size()); }

protected:
    LayerMultiplex() = default;
    bool canSwitchTo(int n, const char* caller) const;

    unsigned int _enabledLayer = 0;
    // Retained; an emptied slot holds null.
    std::vector<Layer*> _layers;
};

} // namespace talvik2d
