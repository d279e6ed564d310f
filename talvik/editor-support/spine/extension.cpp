#include "editor-support/spine/spine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
spDebugMallocFunction debugMallocFunction = nullptr;
spMallocFunction mallocFunction = std::malloc;
spFreeFunction freeFunction = std::free;
} // namespace

void* spMalloc(size_t size, const char* file, int line) {
    if (debugMallocFunction) return debugMallocFunction(size, file, line);
    return mallocFunction(size);
}

void* spCalloc(size_t count, size_t size, const char* file, int line) {
    if (size && count > SIZE_MAX / size) return nullptr;
    void* p = spMalloc(count * size, file, line);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void spFree(void* pointer) { freeFunction(pointer); }

void spSetDebugMalloc(spDebugMallocFunction function) { debugMallocFunction = function; }
void spSetMalloc(spMallocFunction function) { mallocFunction = function ? function : std::malloc; }
void spSetFree(spFreeFunction function) { freeFunction = function ? function : std::free; }

char* spCopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = SP_MALLOC(char, length + 1);
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}
