#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

// A record's place in one of its pool's lists, kept in the record itself: walking a list then touches
// the records only, which lie side by side when the pool made them in one block.
template <class T> struct RecycleLinks {
    T* prev = nullptr;
    T* next = nullptr;
};

// One particle of a 3D particle system.
struct Particle3D {
    virtual ~Particle3D() = default;

    RecycleLinks<Particle3D> poolLinks; // the pool's; nothing else writes them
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

// A doubly linked list threaded through the records' poolLinks, oldest first.
template <class T> class RecycleList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;
        iterator() = default;
        explicit iterator(T* record) : _record(record) {}
        T* operator*() const { return _record; }
        iterator& operator++() {
            _record = static_cast<T*>(_record->poolLinks.next);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return _record == other._record; }
        bool operator!=(const iterator& other) const { return _record != other._record; }

    private:
        T* _record = nullptr;
    };
    using const_iterator = iterator;

    iterator begin() const { return iterator(_head); }
    iterator end() const { return iterator(); }
    T* front() const { return _head; }
    T* back() const { return _tail; }
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

private:
    template <class> friend class RecyclePool;

    static T* nextOf(T* record) { return static_cast<T*>(record->poolLinks.next); }
    void pushBack(T* record) {
        record->poolLinks.prev = _tail;
        record->poolLinks.next = nullptr;
        if (_tail)
            _tail->poolLinks.next = record;
        else
            _head = record;
        _tail = record;
        ++_size;
    }
    void unlink(T* record) {
        T* before = static_cast<T*>(record->poolLinks.prev);
        T* after = nextOf(record);
        if (before)
            before->poolLinks.next = after;
        else
            _head = after;
        if (after)
            after->poolLinks.prev = before;
        else
            _tail = before;
        record->poolLinks.prev = record->poolLinks.next = nullptr;
        --_size;
    }
    // Appends every record of `other`, in order, leaving it empty.
    void appendAll(RecycleList& other) {
        if (other.empty()) return;
        if (_tail) {
            _tail->poolLinks.next = other._head;
            other._head->poolLinks.prev = _tail;
        } else {
            _head = other._head;
        }
        _tail = other._tail;
        _size += other._size;
        other._head = other._tail = nullptr;
        other._size = 0;
    }

    T* _head = nullptr;
    T* _tail = nullptr;
    size_t _size = 0;
};

// Records move between an active and a free list; nothing is copied or allocated once the lists hold
// their records (moving one relinks it). Records made by makeRecords lie in one block the pool owns;
// records given with addFree stay their owner's until deleteAll.
template <class T> class RecyclePool {
public:
    using List = RecycleList<T>;

    RecyclePool() = default;
    RecyclePool(const RecyclePool&) = delete;
    RecyclePool& operator=(const RecyclePool&) = delete;
    ~RecyclePool() { freeBlocks(); }

    void addFree(T* record) { _free.pushBack(record); }
    // `count` records of type Record in one block, each handed to `prepare` and then added to the free
    // list in address order. False, with nothing added, when the block cannot be had.
    template <class Record, class Prepare> bool makeRecords(size_t count, Prepare prepare) {
        if (count == 0) return true;
        Record* records = new (std::nothrow) Record[count];
        if (!records) return false;
        _blocks.push_back(Block{records, reinterpret_cast<const char*>(records),
                                reinterpret_cast<const char*>(records + count),
                                [](T* block) { delete[] static_cast<Record*>(block); }});
        for (size_t i = 0; i < count; ++i) {
            prepare(&records[i]);
            addFree(&records[i]);
        }
        return true;
    }
    // The first free record, moved to the end of the active list; null when none is free.
    T* takeFree() {
        T* record = _free.front();
        if (!record) return nullptr;
        _free.unlink(record);
        _active.pushBack(record);
        return record;
    }
    T* first() {
        _cursor = _active.front();
        _skipAdvance = false;
        return _cursor;
    }
    T* next() {
        if (!_cursor) return nullptr;
        if (_skipAdvance)
            _skipAdvance = false;
        else
            _cursor = List::nextOf(_cursor);
        return _cursor;
    }
    // Moves the record under the cursor to the end of the free list; next() returns the one after it.
    void recycleCurrent() {
        if (!_cursor) return;
        T* following = List::nextOf(_cursor);
        _active.unlink(_cursor);
        _free.pushBack(_cursor);
        _cursor = following;
        _skipAdvance = true;
    }
    void recycleAll() {
        _free.appendAll(_active);
        _cursor = nullptr;
        _skipAdvance = false;
    }
    void deleteAll() {
        recycleAll();
        std::vector<T*> single;
        for (T* record : _free)
            if (!inBlock(record)) single.push_back(record);
        _free = List();
        for (T* record : single) delete record;
        freeBlocks();
    }
    size_t activeCount() const { return _active.size(); }
    size_t freeCount() const { return _free.size(); }
    const List& active() const { return _active; }
    const List& freeList() const { return _free; }

private:
    struct Block {
        T* records;
        const char* begin;
        const char* end;
        void (*destroy)(T*);
    };
    bool inBlock(const T* record) const {
        const auto* at = reinterpret_cast<const char*>(record);
        for (const Block& block : _blocks)
            if (at >= block.begin && at < block.end) return true;
        return false;
    }
    void freeBlocks() {
        std::vector<Block> blocks;
        blocks.swap(_blocks);
        for (const Block& block : blocks) block.destroy(block.records);
    }

    List _active;
    List _free;
    T* _cursor = nullptr; // null: at the end
    bool _skipAdvance = false;
    std::vector<Block> _blocks;
};

} // namespace talvik2d
