#pragma once

#include <cstdint>

#include "scene/graph/Node.h"

namespace talvik2d {
namespace extension {

// One row of a table view; remembers the index it shows (-1 for none).
class TableViewCell : public Node {
public:
    static TableViewCell* create();
    TableViewCell() = default;

    void reset() { _idx = -1; }
    int64_t getIdx() const { return _idx; }
    void setIdx(int64_t idx) { _idx = idx; }

private:
    int64_t _idx = -1;
};

} // namespace extension
} // namespace talvik2d
