#pragma once

#include "runtime/Ref.h"

namespace talvik2d {
namespace ui {

// Keeps an object alive for the whole of an entry point whose callbacks may drop its last reference.
class RetainGuard {
public:
    explicit RetainGuard(Ref* ref) : _ref(ref) {
        if (_ref) _ref->retain();
    }
    ~RetainGuard() {
        if (_ref) _ref->release();
    }
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    Ref* _ref;
};

} // namespace ui
} // namespace talvik2d
