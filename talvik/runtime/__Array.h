#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/zqArray.h"

namespace talvik2d {

class DataVisitor;

// The reference-counted array of the legacy containers: a zqArray of retained objects.
class __Array : public Ref, public Clonable {
public:
    __Array() = default;
    ~__Array() override;
    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;

    virtual void dispatchToVisitor(DataVisitor* visitor) const;
    // Clones of the clonable items in order, up to the first null item; the rest is skipped.
    __Array* clone() const override;

    static __Array* create();
    static __Array* createWithCapacity(uint64_t capacity);

    // A fresh, empty store of capacity 7 (any earlier one and its objects are released); true.
    bool init();
    bool initWithCapacity(uint64_t capacity);

    int64_t count() const { return data ? data->num : 0; }
    uint64_t capacity() const { return data ? data->max : 0; }
    // The object at index, or null when the index is out of range.
    Ref* getObjectAtIndex(int64_t index) const;
    // Retains and appends; a null object is ignored.
    void addObject(Ref* object);
    bool containsObject(const Ref* object) const;
    int64_t getIndexOfObject(const Ref* object) const;
    // Removes the first occurrence, releasing it when releaseObj is set.
    void removeObject(Ref* object, bool releaseObj = true);
    void removeAllObjects();

    // Null until init or create.
    zqArray* data = nullptr;
};

} // namespace talvik2d
