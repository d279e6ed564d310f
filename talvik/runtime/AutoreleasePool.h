#pragma once

#include <string>
#include <vector>

namespace talvik2d {

class Ref;

// Holds one reference per entry and releases them all on clear (the main loop clears after every frame).
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    void clear();
    bool contains(Ref* object) const;
    const std::string& getName() const { return _name; }
    size_t size() const { return _managedObjects.size(); }

private:
    std::string _name;
    std::vector<Ref*> _managedObjects;
};

class AutoreleasePoolStack {
public:
    static AutoreleasePoolStack* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _pools.back(); }
    size_t depth() const { return _pools.size(); }

private:
    friend class AutoreleasePool;
    AutoreleasePoolStack();
    ~AutoreleasePoolStack();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _pools;
};

} // namespace talvik2d
