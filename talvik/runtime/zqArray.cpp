#include "runtime/zqArray.h"

#include <cstdlib>
#include <cstring>

#include "runtime/Ref.h"

namespace talvik2d {

zqArray* zqArrayNew(uint64_t capacity) {
    if (capacity == 0) capacity = 7;
    auto* array = static_cast<zqArray*>(std::malloc(sizeof(zqArray)));
    array->num = 0;
    array->max = capacity;
    array->arr = static_cast<Ref**>(std::calloc(capacity, sizeof(Ref*)));
    return array;
}

void zqArrayFree(zqArray*& array) {
    if (!array) return;
    zqArrayRemoveAllObjects(array);
    std::free(array->arr);
    std::free(array);
    array = nullptr;
}

void zqArrayDoubleCapacity(zqArray* array) {
    array->max *= 2;
    array->arr = static_cast<Ref**>(std::realloc(array->arr, array->max * sizeof(Ref*)));
}

void zqArrayEnsureExtraCapacity(zqArray* array, int64_t extra) {
    while (static_cast<uint64_t>(array->num + extra) > array->max) zqArrayDoubleCapacity(array);
}

int64_t zqArrayGetIndexOfObject(const zqArray* array, const Ref* object) {
    for (int64_t i = 0; i < array->num; ++i)
        if (array->arr[i] == object) return i;
    return -1;
}

bool zqArrayContainsObject(const zqArray* array, const Ref* object) {
    return zqArrayGetIndexOfObject(array, object) != -1;
}

void zqArrayAppendObject(zqArray* array, Ref* object) {
    object->retain();
    array->arr[array->num++] = object;
}

void zqArrayAppendObjectWithResize(zqArray* array, Ref* object) {
    zqArrayEnsureExtraCapacity(array, 1);
    zqArrayAppendObject(array, object);
}

void zqArrayRemoveObjectAtIndex(zqArray* array, int64_t index, bool releaseObj) {
    if (index < 0 || index >= array->num) return;
    if (releaseObj && array->arr[index]) array->arr[index]->release();
    array->num--;
    int64_t remaining = array->num - index;
    if (remaining > 0)
        std::memmove(&array->arr[index], &array->arr[index + 1], static_cast<size_t>(remaining) * sizeof(Ref*));
}

void zqArrayRemoveObject(zqArray* array, Ref* object, bool releaseObj) {
    int64_t index = zqArrayGetIndexOfObject(array, object);
    if (index != -1) zqArrayRemoveObjectAtIndex(array, index, releaseObj);
}

void zqArrayRemoveAllObjects(zqArray* array) {
    while (array->num > 0) {
        Ref* last = array->arr[--array->num];
        if (last) last->release();
    }
}

} // namespace talvik2d
