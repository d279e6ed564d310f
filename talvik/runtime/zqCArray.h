#pragma once

#include <cstdint>

namespace talvik2d {

// Plain growable array of pointer-sized values (not owned); always keeps one free slot.
struct zqCArray {
    int64_t num;
    uint64_t max;
    void** arr;
};

// Capacity 7 when 0; the items are left uninitialised.
zqCArray* zqCArrayNew(uint64_t capacity);
// Frees the items and the record and nulls the pointer; a null array is ignored.
void zqCArrayFree(zqCArray*& array);
// Index 0..count; the capacity doubles first when the insertion would fill the last slot. Other indices are ignored.
void zqCArrayInsertValueAtIndex(zqCArray* array, void* value, int64_t index);
// Index 0..count-1; other indices are ignored.
void zqCArrayRemoveValueAtIndex(zqCArray* array, int64_t index);

} // namespace talvik2d
