#include "widgets/LayoutBoxes.h"

#include <new>

namespace talvik2d {
namespace ui {

namespace {
template <class Box, class Init> Box* makeBox(Box* box, const Init& init) {
    if (box && init(box)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}
} // namespace

HBox* HBox::create() {
    return makeBox(new (std::nothrow) HBox(), [](HBox* b) { return b->init(); });
}
HBox* HBox::create(const Size& size) {
    return makeBox(new (std::nothrow) HBox(), [&size](HBox* b) { return b->initWithSize(size); });
}
bool HBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}
bool HBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

VBox* VBox::create() {
    return makeBox(new (std::nothrow) VBox(), [](VBox* b) { return b->init(); });
}
VBox* VBox::create(const Size& size) {
    return makeBox(new (std::nothrow) VBox(), [&size](VBox* b) { return b->initWithSize(size); });
}
bool VBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::VERTICAL);
    return true;
}
bool VBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

RelativeBox* RelativeBox::create() {
    return makeBox(new (std::nothrow) RelativeBox(), [](RelativeBox* b) { return b->init(); });
}
RelativeBox* RelativeBox::create(const Size& size) {
    return makeBox(new (std::nothrow) RelativeBox(), [&size](RelativeBox* b) { return b->initWithSize(size); });
}
bool RelativeBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::RELATIVE);
    return true;
}
bool RelativeBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

} // namespace ui
} // namespace talvik2d
