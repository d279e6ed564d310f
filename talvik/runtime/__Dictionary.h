#pragma once

#include <uthash.h>

#include <cstdint>
#include <string>

#include "runtime/Ref.h"

namespace talvik2d {

class DataVisitor;
class __Dictionary;

// One element of a __Dictionary: its key (text or integer, by the dictionary's key type) and its retained object.
class DictionaryEntry {
public:
    const std::string& getStrKey() const { return _strKey; }
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }
    // The next element in insertion order, or null.
    DictionaryEntry* next() const { return static_cast<DictionaryEntry*>(hh.next); }

private:
    friend class __Dictionary;
    DictionaryEntry(const std::string& key, Ref* object) : _strKey(key), _object(object) {}
    DictionaryEntry(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

    std::string _strKey; // kept whole, however long, so every stored key can be found again
    intptr_t _intKey = 0;
    Ref* _object;
    // Table links; the hashed key is the text bytes or the bytes of the integer key.
    UT_hash_handle hh;
};

// The reference-counted dictionary of the legacy containers: text or integer keys (one kind per dictionary),
// retained objects, iterated in insertion order.
class __Dictionary : public Ref, public Clonable {
public:
    enum class KeyType { UNDEFINED = 0, STRING = 1, INTEGER = 2 };

    __Dictionary() = default;
    ~__Dictionary() override;
    __Dictionary(const __Dictionary&) = delete;
    __Dictionary& operator=(const __Dictionary&) = delete;

    virtual void dispatchToVisitor(DataVisitor* visitor) const;
    // Clones of the clonable objects under the same keys; the rest is skipped.
    __Dictionary* clone() const override;

    static __Dictionary* create();

    // The first call fixes the key type; a key of the other type, or a null object, is refused.
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Unlinks the element, frees it and releases its object.
    void removeElement(DictionaryEntry* element);
    void removeAllObjects();

    unsigned int count() const { return HASH_COUNT(_elements); }
    KeyType getKeyType() const { return _keyType; }
    // The first element in insertion order (walk on with DictionaryEntry::next), or null.
    DictionaryEntry* getFirstEntry() const { return _elements; }

private:
    DictionaryEntry* find(const std::string& key) const;
    DictionaryEntry* find(intptr_t key) const;
    void addEntry(DictionaryEntry* element);
    template <typename Key> void store(Ref* object, const Key& key, KeyType type);

    DictionaryEntry* _elements = nullptr;
    KeyType _keyType = KeyType::UNDEFINED;
};

} // namespace talvik2d
