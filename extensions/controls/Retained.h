#pragma once

namespace talvik2d {
namespace extension {

// The controls' setters of objects that are not nodes (nodes go through holdNode, which refuses a loop): retain
// the new object, release the old one; the same object again is a no-op.
template <class T> void setRetained(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

} // namespace extension
} // namespace talvik2d
