#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/Mat4.h"

namespace talvik2d {

// A stack of matrices in blocks that are kept once made: a push allocates only when the stack goes deeper
// than ever before, and references to matrices below the top stay valid while it grows (a node's visit
// hands its parent's matrix down while pushing its own). Push and pop are a compare and a step.
class MatrixStack {
public:
    static constexpr size_t kBlockSize = 64;

    MatrixStack() = default;
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;

    bool empty() const { return _top == nullptr; }
    size_t size() const { return _top ? _block * kBlockSize + static_cast<size_t>(_top - _first) + 1 : 0; }

    // The stack must not be empty.
    Mat4& top() { return *_top; }
    const Mat4& top() const { return *_top; }

    // m may be a matrix of this stack, its top included.
    void push(const Mat4& m) {
        if (_top != _last)
            *++_top = m;
        else
            pushIntoNextBlock(m);
    }
    void pushTop() { push(*_top); }

    // The last matrix stays (returns false, nothing popped), as does an empty stack.
    bool pop() {
        if (_top != _first) {
            --_top;
            return true;
        }
        return popIntoPreviousBlock();
    }

    // Empty again; the blocks stay for the next pushes.
    void clear() {
        _block = 0;
        _top = _first = _last = nullptr;
    }

private:
    void pushIntoNextBlock(const Mat4& m);
    bool popIntoPreviousBlock();

    Mat4* _top = nullptr;
    Mat4* _first = nullptr; // of the block holding the top
    Mat4* _last = nullptr;
    size_t _block = 0; // index of that block
    std::vector<std::unique_ptr<Mat4[]>> _blocks;
};

} // namespace talvik2d
