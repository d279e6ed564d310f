#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

// One particle of a 3D particle system.
struct Particle3D {
    virtual ~Particle3D() = default;

    Vec3 position;
    Quaternion orientation;
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 uvLowerLeft{0.0f, 0.0f};
    Vec2 uvUpperRight{1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    // Free slots for user data; the particle owns nothing they point at.
    std::map<std::string, uintptr_t> userProperties;
};

// Records move between an active and a free list; nothing is copied or allocated once the lists hold
// their records (splicing moves list nodes). The owner creates and deletes the records.
template <class T> class RecyclePool {
public:
    using List = std::list<T*>;

    RecyclePool() = default;
    RecyclePool(const RecyclePool&) = delete;
    RecyclePool& operator=(const RecyclePool&) = delete;

    void addFree(T* record) { _free.push_back(record); }
    // The first free record, moved to the end of the active list; null when none is free.
    T* takeFree() {
        if (_free.empty()) return nullptr;
        _active.splice(_active.end(), _free, _free.begin());
        return _active.back();
    }
    T* first() {
        _cursor = _active.begin();
        return _cursor == _active.end() ? nullptr : *_cursor;
    }
    T* next() {
        if (_cursor == _active.end()) return nullptr;
        if (_skipAdvance) {
            _skipAdvance = false;
        } else {
            ++_cursor;
        }
        return _cursor == _active.end() ? nullptr : *_cursor;
    }
    // Moves the record under the cursor to the end of the free list; next() returns the one after it.
    void recycleCurrent() {
        if (_cursor == _active.end()) return;
        auto following = std::next(_cursor);
        _free.splice(_free.end(), _active, _cursor);
        _cursor = following;
        _skipAdvance = true;
    }
    void recycleAll() {
        _free.splice(_free.end(), _active);
        _cursor = _active.begin();
        _skipAdvance = false;
    }
    void deleteAll() {
        recycleAll();
        for (T* record : _free) delete record;
        _free.clear();
        _cursor = _active.begin();
    }
    size_t activeCount() const { return _active.size(); }
    size_t freeCount() const { return _free.size(); }
    const List& active() const { return _active; }
    const List& freeList() const { return _free; }

private:
    List _active;
    List _free;
    typename List::iterator _cursor = _active.begin();
    bool _skipAdvance = false;
};

} // namespace talvik2d
