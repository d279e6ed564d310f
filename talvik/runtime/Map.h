#pragma once

#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

// Hash map whose Ref-pointer values are retained while stored.
template <class K, class V>
class Map {
    static_assert(std::is_convertible<V, Ref*>::value, "Map holds pointers to Ref subclasses");
    using Table = std::unordered_map<K, V>;

public:
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

    Map() = default;
    Map(const Map& other) : _data(other._data) { addRefForAllObjects(); }
    Map(Map&& other) noexcept : _data(std::move(other._data)) {}
    ~Map() { clear(); }
    Map& operator=(const Map& other) {
        if (this != &other) {
            clear();
            _data = other._data;
            addRefForAllObjects();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_data.size());
        for (const auto& kv : _data) out.push_back(kv.first);
        return out;
    }

    // Replaces (and releases) any value stored under the key.
    void insert(const K& key, V object) {
        if (!object) return;
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        V old = it->second;
        _data.erase(it);
        old->release();
        return 1;
    }
    // Removes the value under the key without releasing it: the caller takes over the map's reference. Null
    // when the key is absent.
    V take(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return nullptr;
        V object = it->second;
        _data.erase(it);
        return object;
    }
    iterator erase(const_iterator position) {
        V old = position->second;
        auto next = _data.erase(position);
        old->release();
        return next;
    }
    void clear() {
        Table old;
        old.swap(_data);
        for (auto& kv : old) kv.second->release();
    }

private:
    void addRefForAllObjects() {
        for (auto& kv : _data) kv.second->retain();
    }
    Table _data;
};

} // namespace talvik2d
