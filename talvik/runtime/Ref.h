#pragma once

#include <cstdint>

namespace talvik2d {

// Intrusive reference count shared by every engine object. Created with one reference;
// the last release deletes the object.
class Ref {
public:
    // Inline: every script call into the engine holds its objects for the length of the call.
    void retain() { ++_referenceCount; }
    void release() {
        if (--_referenceCount == 0) delete this;
    }
    // Hands the creation reference to the current autorelease pool; returns this.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }
    unsigned int getObjectId() const { return _ID; }

    // Set by a script engine that tracks this object by id (nothing in the engine sets it).
    int _scriptID = 0;
    // Set and cleared by the script host when it roots and unroots the object's script object.
    bool _rooted = false;

    virtual ~Ref();

protected:
    Ref();

private:
    unsigned int _referenceCount;
    unsigned int _ID;
};

// Interface of the legacy containers' elements that can copy themselves.
class Clonable {
public:
    // A new autoreleased copy.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

template <typename T> inline void safeRetain(T* p) {
    if (p) p->retain();
}
template <typename T> inline void safeRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace talvik2d
