#include "runtime/__Dictionary.h"

#include <new>

#include "runtime/DataVisitor.h"

namespace talvik2d {

__Dictionary::~__Dictionary() { removeAllObjects(); }

void __Dictionary::dispatchToVisitor(DataVisitor* visitor) const {
    if (visitor) visitor->visit(this);
}

__Dictionary* __Dictionary::create() {
    auto* ret = new (std::nothrow) __Dictionary();
    if (ret) ret->autorelease();
    return ret;
}

DictionaryEntry* __Dictionary::find(const std::string& key) const {
    DictionaryEntry* found = nullptr;
    if (_keyType == KeyType::STRING) HASH_FIND(hh, _elements, key.data(), key.size(), found);
    return found;
}

DictionaryEntry* __Dictionary::find(intptr_t key) const {
    DictionaryEntry* found = nullptr;
    if (_keyType == KeyType::INTEGER) HASH_FIND(hh, _elements, &key, sizeof(key), found);
    return found;
}

void __Dictionary::addEntry(DictionaryEntry* element) {
    element->_object->retain();
    if (_keyType == KeyType::STRING)
        HASH_ADD_KEYPTR(hh, _elements, element->_strKey.data(), element->_strKey.size(), element);
    else
        HASH_ADD_KEYPTR(hh, _elements, &element->_intKey, sizeof(element->_intKey), element);
}

template <typename Key> void __Dictionary::store(Ref* object, const Key& key, KeyType type) {
    if (!object) return;
    if (_keyType == KeyType::UNDEFINED) _keyType = type;
    if (_keyType != type) return;
    DictionaryEntry* existing = find(key);
    if (existing && existing->_object == object) return;
    // Built before the old element goes: key may refer to that element's own key.
    auto* fresh = new DictionaryEntry(key, object);
    if (!existing) {
        addEntry(fresh);
        return;
    }
    // The old object stays alive until the new element is in, so its destructor sees a consistent table.
    Ref* old = existing->_object;
    old->retain();
    removeElement(existing);
    addEntry(fresh);
    old->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key) { store(object, key, KeyType::STRING); }

void __Dictionary::setObject(Ref* object, intptr_t key) { store(object, key, KeyType::INTEGER); }

Ref* __Dictionary::objectForKey(const std::string& key) const {
    DictionaryEntry* element = find(key);
    return element ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
    DictionaryEntry* element = find(key);
    return element ? element->_object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key) { removeElement(find(key)); }

void __Dictionary::removeObjectForKey(intptr_t key) { removeElement(find(key)); }

void __Dictionary::removeElement(DictionaryEntry* element) {
    if (!element) return;
    HASH_DEL(_elements, element);
    Ref* object = element->_object;
    delete element;
    // Released last: the object's destructor may use this dictionary again.
    object->release();
}

void __Dictionary::removeAllObjects() {
    // Always take the current head: a released object's destructor may remove other elements.
    while (_elements) removeElement(_elements);
}

__Dictionary* __Dictionary::clone() const {
    __Dictionary* copy = create();
    if (!copy) return nullptr;
    for (DictionaryEntry* element = _elements; element; element = element->next()) {
        const auto* clonable = dynamic_cast<const Clonable*>(element->_object);
        if (!clonable) continue;
        auto* cloned = dynamic_cast<Ref*>(clonable->clone());
        if (!cloned) continue;
        if (_keyType == KeyType::STRING)
            copy->setObject(cloned, element->_strKey);
        else
            copy->setObject(cloned, element->_intKey);
    }
    return copy;
}

} // namespace talvik2d
