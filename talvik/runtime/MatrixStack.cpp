#include "runtime/MatrixStack.h"

namespace talvik2d {

void MatrixStack::pushIntoNextBlock(const Mat4& m) {
    // The blocks never move, so m (which may be the old top) stays readable while one is added.
    const size_t next = _top ? _block + 1 : 0;
    if (next == _blocks.size()) _blocks.push_back(std::make_unique<Mat4[]>(kBlockSize));
    Mat4* first = _blocks[next].get();
    *first = m;
    _block = next;
    _first = _top = first;
    _last = first + (kBlockSize - 1);
}

bool MatrixStack::popIntoPreviousBlock() {
    if (_block == 0) return false; // one matrix left, or none
    --_block;
    _first = _blocks[_block].get();
    _last = _first + (kBlockSize - 1);
    _top = _last;
    return true;
}

} // namespace talvik2d
