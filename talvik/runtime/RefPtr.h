#pragma once

#include <utility>

namespace talvik2d {

// A reference held for as long as this pointer names the object: for objects a class points to but does not
// own (a child the scene may remove, an action another part may stop, a touch the dispatcher lets go).
// Reads like the raw pointer it replaces.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* ptr) : _ptr(ptr) { // NOLINT: converts from the raw pointer it stands for
        if (_ptr) _ptr->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other._ptr) {}
    RefPtr(RefPtr&& other) noexcept : _ptr(other._ptr) { other._ptr = nullptr; }
    ~RefPtr() { reset(); }

    RefPtr& operator=(T* ptr) {
        if (ptr) ptr->retain();
        T* old = _ptr;
        _ptr = ptr;
        // Last: the release may run destructors that read this pointer.
        if (old) old->release();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other._ptr; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = _ptr;
            _ptr = other._ptr;
            other._ptr = nullptr;
            if (old) old->release();
        }
        return *this;
    }

    void reset() { *this = static_cast<T*>(nullptr); }

    T* get() const { return _ptr; }
    operator T*() const { return _ptr; } // NOLINT: used wherever the raw pointer was
    T* operator->() const { return _ptr; }
    T& operator*() const { return *_ptr; }

private:
    T* _ptr = nullptr;
};

} // namespace talvik2d
