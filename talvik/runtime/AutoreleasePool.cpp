#include "runtime/AutoreleasePool.h"

#include "runtime/Ref.h"

namespace talvik2d {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(150);
    AutoreleasePoolStack::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    AutoreleasePoolStack::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

void AutoreleasePool::clear() {
    // Objects autoreleased by destructors during the releases land in the fresh list.
    std::vector<Ref*> detached;
    detached.swap(_managedObjects);
    for (Ref* obj : detached) obj->release();
    // The list keeps the room it grew to, with what the releases added: emptied for good, it grew again by
    // doublings in every frame that made objects (a scene of 1,000 nodes and their components: 13 copies).
    detached.clear();
    if (detached.capacity() > _managedObjects.capacity()) {
        detached.insert(detached.end(), _managedObjects.begin(), _managedObjects.end());
        detached.swap(_managedObjects);
    }
}

bool AutoreleasePool::contains(Ref* object) const {
    for (Ref* obj : _managedObjects)
        if (obj == object) return true;
    return false;
}

namespace {
AutoreleasePoolStack* s_poolStack = nullptr;
}

AutoreleasePoolStack* AutoreleasePoolStack::getInstance() {
    if (!s_poolStack) {
        s_poolStack = new AutoreleasePoolStack();
        new AutoreleasePool("talvik2d autorelease pool"); // pushes itself
    }
    return s_poolStack;
}

void AutoreleasePoolStack::destroyInstance() {
    delete s_poolStack;
    s_poolStack = nullptr;
}

AutoreleasePoolStack::AutoreleasePoolStack() { _pools.reserve(10); }

AutoreleasePoolStack::~AutoreleasePoolStack() {
    while (!_pools.empty()) delete _pools.back(); // each pool pops itself
}

void AutoreleasePoolStack::push(AutoreleasePool* pool) { _pools.push_back(pool); }

void AutoreleasePoolStack::pop() {
    if (!_pools.empty()) _pools.pop_back();
}

} // namespace talvik2d
