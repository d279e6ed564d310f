#include "runtime/__Array.h"

#include <algorithm>
#include <new>

#include "runtime/DataVisitor.h"

namespace talvik2d {

__Array::~__Array() { zqArrayFree(data); }

void __Array::dispatchToVisitor(DataVisitor* visitor) const {
    if (visitor) visitor->visit(this);
}

__Array* __Array::create() { return createWithCapacity(7); }

__Array* __Array::createWithCapacity(uint64_t capacity) {
    auto* ret = new (std::nothrow) __Array();
    if (!ret) return nullptr;
    ret->initWithCapacity(capacity);
    ret->autorelease();
    return ret;
}

bool __Array::init() { return initWithCapacity(7); }

bool __Array::initWithCapacity(uint64_t capacity) {
    zqArrayFree(data);
    data = zqArrayNew(capacity);
    return true;
}

Ref* __Array::getObjectAtIndex(int64_t index) const {
    if (!data || index < 0 || index >= data->num) return nullptr;
    return data->arr[index];
}

void __Array::addObject(Ref* object) {
    if (!object) return;
    if (!data) init();
    zqArrayAppendObjectWithResize(data, object);
}

bool __Array::containsObject(const Ref* object) const { return data && zqArrayContainsObject(data, object); }

int64_t __Array::getIndexOfObject(const Ref* object) const { return data ? zqArrayGetIndexOfObject(data, object) : -1; }

void __Array::removeObject(Ref* object, bool releaseObj) {
    if (data) zqArrayRemoveObject(data, object, releaseObj);
}

void __Array::removeAllObjects() {
    if (data) zqArrayRemoveAllObjects(data);
}

__Array* __Array::clone() const {
    const int64_t n = count();
    __Array* copy = createWithCapacity(static_cast<uint64_t>(std::max<int64_t>(n, 1)));
    if (!copy) return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        Ref* item = data->arr[i];
        if (!item) break;
        const auto* clonable = dynamic_cast<const Clonable*>(item);
        if (!clonable) continue;
        if (auto* cloned = dynamic_cast<Ref*>(clonable->clone())) copy->addObject(cloned);
    }
    return copy;
}

} // namespace talvik2d
