#include "runtime/zqCArray.h"

#include <cstdlib>
#include <cstring>

namespace talvik2d {

zqCArray* zqCArrayNew(uint64_t capacity) {
    if (capacity == 0) capacity = 7;
    auto* array = static_cast<zqCArray*>(std::malloc(sizeof(zqCArray)));
    array->num = 0;
    array->max = capacity;
    array->arr = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    return array;
}

void zqCArrayFree(zqCArray*& array) {
    if (!array) return;
    std::free(array->arr);
    std::free(array);
    array = nullptr;
}

void zqCArrayInsertValueAtIndex(zqCArray* array, void* value, int64_t index) {
    if (index < 0 || index > array->num) return;
    if (static_cast<uint64_t>(array->num + 1) == array->max) {
        array->max *= 2;
        array->arr = static_cast<void**>(std::realloc(array->arr, array->max * sizeof(void*)));
    }
    const int64_t after = array->num - index;
    if (after > 0) std::memmove(&array->arr[index + 1], &array->arr[index], static_cast<size_t>(after) * sizeof(void*));
    array->arr[index] = value;
    array->num++;
}

void zqCArrayRemoveValueAtIndex(zqCArray* array, int64_t index) {
    if (index < 0 || index >= array->num) return;
    array->num--;
    const int64_t after = array->num - index;
    if (after > 0) std::memmove(&array->arr[index], &array->arr[index + 1], static_cast<size_t>(after) * sizeof(void*));
}

} // namespace talvik2d
