#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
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

struct Particle3D;

// What of a particle the update never reads, and the draw only in some of its forms, apart from the
// record: a pool's records then lie side by side with only what every frame reads and writes, and a run
// over them streams through dense lines instead of two hot lines in every record's six.
struct Particle3DCold {
    Particle3DCold() = default;
    Particle3DCold(const Particle3DCold&) = delete;
    Particle3DCold& operator=(const Particle3DCold&) = delete;
    virtual ~Particle3DCold() = default;

    // Free slots for user data; the particle owns nothing they point at.
    std::map<std::string, uintptr_t> userProperties;
    RecycleLinks<Particle3D> poolLinks; // the pool's; nothing else writes them
    Quaternion orientation;
    Vec2 uvLowerLeft{0.0f, 0.0f};
    Vec2 uvUpperRight{1.0f, 1.0f};
    // False where a pool made it in a block of its own, beside the block of records.
    bool ownedByRecord = true;
};

// One particle of a 3D particle system. The record holds what every frame's update and draw read, its
// cold() part the rest; the fields a derived record adds right after it share its lines (the base's tail
// padding takes them).
struct Particle3D {
private:
    Particle3DCold* _cold; // first: the fields below then end where a derived record's begin

public:
    Particle3D() : _cold(new Particle3DCold) {}
    Particle3D(const Particle3D&) = delete;
    Particle3D& operator=(const Particle3D&) = delete;
    virtual ~Particle3D() {
        if (_cold->ownedByRecord) delete _cold;
    }

    Particle3DCold& cold() { return *_cold; }
    const Particle3DCold& cold() const { return *_cold; }

    Vec3 position;
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;

protected:
    // A cold part made by the record's maker: one the record owns (ownedByRecord) or one that outlives it.
    explicit Particle3D(Particle3DCold* cold) : _cold(cold) {}
};

// What the pool's iterators share: the record they are at, null past the last.
template <class T, class Derived> class RecordIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T* const&;
    T* operator*() const { return _record; }
    Derived operator++(int) {
        Derived before = static_cast<Derived&>(*this);
        ++static_cast<Derived&>(*this);
        return before;
    }
    bool operator==(const RecordIterator& other) const { return _record == other._record; }
    bool operator!=(const RecordIterator& other) const { return _record != other._record; }

protected:
    T* _record = nullptr;
};

// A doubly linked list threaded through the records' poolLinks, oldest first: the pool's free records.
template <class T> class RecycleList {
public:
    class iterator : public RecordIterator<T, iterator> {
    public:
        iterator() = default;
        explicit iterator(T* record) { this->_record = record; }
        iterator& operator++() {
            this->_record = static_cast<T*>(this->_record->cold().poolLinks.next);
            return *this;
        }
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

    static T* nextOf(T* record) { return static_cast<T*>(record->cold().poolLinks.next); }
    void pushBack(T* record) {
        record->cold().poolLinks.prev = _tail;
        record->cold().poolLinks.next = nullptr;
        if (_tail)
            _tail->cold().poolLinks.next = record;
        else
            _head = record;
        _tail = record;
        ++_size;
    }
    void unlink(T* record) {
        T* before = static_cast<T*>(record->cold().poolLinks.prev);
        T* after = nextOf(record);
        if (before)
            before->cold().poolLinks.next = after;
        else
            _head = after;
        if (after)
            after->cold().poolLinks.prev = before;
        else
            _tail = before;
        record->cold().poolLinks.prev = record->cold().poolLinks.next = nullptr;
        --_size;
    }
    T* _head = nullptr;
    T* _tail = nullptr;
    size_t _size = 0;
};

// The active records in the order they were taken, read from a dense array of pointers: a walk loads
// each record's address from the array instead of from the record before it, so the loads of several
// records can be under way at once. A recycled record leaves a null slot; the slots close up, order kept,
// when a walk ends or begins. Iterating skips the nulls and reaches records taken meanwhile.
template <class T> class ActiveRecords {
public:
    // Past the last slot an iterator holds no record, as end() does; records taken during a walk are
    // still reached, since the slot count is read again at every step.
    class iterator : public RecordIterator<T, iterator> {
    public:
        iterator() = default;
        iterator(const std::vector<T*>* slots, size_t at) : _slots(slots), _at(at) { settle(); }
        iterator& operator++() {
            ++_at;
            settle();
            return *this;
        }

    private:
        void settle() {
            const size_t size = _slots->size();
            T* const* slots = _slots->data();
            while (_at < size && !slots[_at]) ++_at;
            this->_record = _at < size ? slots[_at] : nullptr;
        }
        const std::vector<T*>* _slots = nullptr;
        size_t _at = 0;
    };
    using const_iterator = iterator;

    iterator begin() const { return iterator(&_slots, 0); }
    iterator end() const { return iterator(); }
    T* front() const { return _count ? *begin() : nullptr; }
    T* back() const {
        for (size_t i = _slots.size(); i > 0; --i)
            if (_slots[i - 1]) return _slots[i - 1];
        return nullptr;
    }
    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }

private:
    template <class> friend class RecyclePool;

    std::vector<T*> _slots;
    size_t _count = 0;
};

// Records move between an active and a free list; nothing is copied once the lists hold their records
// (moving one relinks it or moves its pointer). Records made by makeRecords lie in one block the pool
// owns; records given with addFree stay their owner's until deleteAll.
template <class T> class RecyclePool {
public:
    using List = RecycleList<T>;
    using Active = ActiveRecords<T>;

    RecyclePool() = default;
    RecyclePool(const RecyclePool&) = delete;
    RecyclePool& operator=(const RecyclePool&) = delete;
    ~RecyclePool() { freeBlocks(); }

    void addFree(T* record) {
        _free.pushBack(record);
        ++_records;
    }
    // `count` records of type Record in one block, each handed to `prepare` and then added to the free
    // list in address order; a record that takes its cold part from its maker has them in a second block.
    // False, with nothing added, when a block cannot be had.
    template <class Record, class Prepare> bool makeRecords(size_t count, Prepare prepare) {
        if (count == 0) return true;
        Record* records = nullptr;
        if constexpr (TakesColdPart<Record>::value) {
            using Cold = typename Record::Cold;
            Cold* colds = new (std::nothrow) Cold[count];
            if (!colds) return false;
            void* raw = ::operator new(count * sizeof(Record), std::align_val_t(alignof(Record)), std::nothrow);
            if (!raw) {
                delete[] colds;
                return false;
            }
            records = static_cast<Record*>(raw);
            for (size_t i = 0; i < count; ++i) {
                colds[i].ownedByRecord = false;
                new (&records[i]) Record(&colds[i]);
            }
            _blocks.push_back(Block{records, colds, count, reinterpret_cast<const char*>(records),
                                    reinterpret_cast<const char*>(records + count), [](const Block& block) {
                                        auto* made = static_cast<Record*>(block.records);
                                        for (size_t i = 0; i < block.count; ++i) made[i].~Record();
                                        ::operator delete(made, std::align_val_t(alignof(Record)));
                                        delete[] static_cast<Cold*>(block.colds);
                                    }});
        } else {
            records = new (std::nothrow) Record[count];
            if (!records) return false;
            _blocks.push_back(Block{records, nullptr, count, reinterpret_cast<const char*>(records),
                                    reinterpret_cast<const char*>(records + count),
                                    [](const Block& block) { delete[] static_cast<Record*>(block.records); }});
        }
        for (size_t i = 0; i < count; ++i) {
            prepare(&records[i]);
            addFree(&records[i]);
        }
        // Every record can then be active without the array growing in a frame.
        _active._slots.reserve(_records);
        return true;
    }
    // The first free record, moved to the end of the active list; null when none is free.
    T* takeFree() {
        T* record = _free.front();
        if (!record) return nullptr;
        _free.unlink(record);
        _active._slots.push_back(record);
        ++_active._count;
        return record;
    }
    T* first() {
        closeHoles();
        _skipAdvance = false;
        _cursor = _active._slots.empty() ? kEnd : 0;
        return current();
    }
    T* next() {
        if (_cursor == kEnd) return nullptr;
        if (_skipAdvance)
            _skipAdvance = false;
        else
            advance();
        return current();
    }
    // The active records from the cursor's on, in list order and without holes (recycling empties only the
    // cursor's own slot, which the walk then leaves), for a walk that takes several at once. Valid until a
    // record is taken or recycled.
    T* const* fromCursor() const { return _active._slots.data() + (_cursor == kEnd ? 0 : _cursor); }
    size_t countFromCursor() const { return _cursor == kEnd ? 0 : _active._slots.size() - _cursor; }
    // As `count` calls of next(): the record then under the cursor.
    T* skip(size_t count) {
        if (count == 0 || _cursor == kEnd) return current();
        if (_skipAdvance) {
            _skipAdvance = false;
            --count;
        }
        if (count > 0) {
            _cursor += count - 1;
            advance();
        }
        return current();
    }
    // Moves the record under the cursor to the end of the free list; next() returns the one after it.
    void recycleCurrent() {
        if (_cursor == kEnd) return;
        T*& slot = _active._slots[_cursor];
        _free.pushBack(slot);
        slot = nullptr;
        --_active._count;
        if (_cursor < _firstHole) _firstHole = _cursor;
        advance();
        _skipAdvance = true;
    }
    void recycleAll() {
        for (T* record : _active._slots)
            if (record) _free.pushBack(record);
        _active._slots.clear();
        _active._count = 0;
        _firstHole = kEnd;
        _cursor = kEnd;
        _skipAdvance = false;
    }
    void deleteAll() {
        recycleAll();
        std::vector<T*> single;
        for (T* record : _free)
            if (!inBlock(record)) single.push_back(record);
        _free = List();
        _records = 0;
        for (T* record : single) delete record;
        freeBlocks();
    }
    size_t activeCount() const { return _active.size(); }
    size_t freeCount() const { return _free.size(); }
    size_t recordCount() const { return _records; }
    const Active& active() const { return _active; }
    const List& freeList() const { return _free; }

private:
    static constexpr size_t kEnd = static_cast<size_t>(-1);

    // A record type whose maker hands it its cold part: it names the part's type as Cold.
    template <class Record, class = void> struct TakesColdPart : std::false_type {};
    template <class Record>
    struct TakesColdPart<Record, std::void_t<typename Record::Cold>>
        : std::is_constructible<Record, typename Record::Cold*> {};

    struct Block {
        T* records;
        void* colds; // the records' cold parts, or null
        size_t count;
        const char* begin;
        const char* end;
        void (*destroy)(const Block&);
    };
    T* current() const { return _cursor == kEnd ? nullptr : _active._slots[_cursor]; }
    // Slots after the cursor are never holes: recycling only empties the cursor's own slot.
    void advance() {
        if (++_cursor >= _active._slots.size()) {
            _cursor = kEnd;
            closeHoles();
        }
    }
    // Stable: the records keep their order. Only called with the cursor at the end.
    void closeHoles() {
        if (_firstHole == kEnd) return;
        std::vector<T*>& slots = _active._slots;
        size_t kept = _firstHole;
        for (size_t i = _firstHole; i < slots.size(); ++i)
            if (slots[i]) slots[kept++] = slots[i];
        slots.resize(kept);
        _firstHole = kEnd;
    }
    bool inBlock(const T* record) const {
        const auto* at = reinterpret_cast<const char*>(record);
        for (const Block& block : _blocks)
            if (at >= block.begin && at < block.end) return true;
        return false;
    }
    void freeBlocks() {
        std::vector<Block> blocks;
        blocks.swap(_blocks);
        for (const Block& block : blocks) block.destroy(block);
    }

    Active _active;
    List _free;
    size_t _records = 0;
    size_t _cursor = kEnd; // a slot of _active, or kEnd
    size_t _firstHole = kEnd;
    bool _skipAdvance = false;
    std::vector<Block> _blocks;
};

} // namespace talvik2d
