#pragma once

#include <cstdint>
#include <string>

#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// One tile layer of a TMX description; tiles are columns x rows words, row-major from the top row.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // columns x rows, 0 when the size is negative, not a number or above kMaxCells.
    size_t getCellCount() const;

    static constexpr size_t kMaxCells = size_t(1) << 24;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

} // namespace talvik2d
