#include "extensions/scroll-views/TableViewCell.h"

#include <new>

namespace talvik2d {
namespace extension {

TableViewCell* TableViewCell::create() {
    auto* cell = new (std::nothrow) TableViewCell();
    if (cell && cell->init()) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

} // namespace extension
} // namespace talvik2d
