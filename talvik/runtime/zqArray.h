#pragma once

#include <cstdint>

namespace talvik2d {

class Ref;

// Plain growable array of retained Ref pointers, compared by identity.
struct zqArray {
    int64_t num;
    uint64_t max;
    Ref** arr;
};

zqArray* zqArrayNew(uint64_t capacity);
void zqArrayFree(zqArray*& array);
void zqArrayDoubleCapacity(zqArray* array);
void zqArrayEnsureExtraCapacity(zqArray* array, int64_t extra);
int64_t zqArrayGetIndexOfObject(const zqArray* array, const Ref* object);
bool zqArrayContainsObject(const zqArray* array, const Ref* object);
// The caller guarantees room.
void zqArrayAppendObject(zqArray* array, Ref* object);
void zqArrayAppendObjectWithResize(zqArray* array, Ref* object);
void zqArrayRemoveObjectAtIndex(zqArray* array, int64_t index, bool releaseObj = true);
void zqArrayRemoveObject(zqArray* array, Ref* object, bool releaseObj = true);
void zqArrayRemoveAllObjects(zqArray* array);

} // namespace talvik2d
