#pragma once

#include <cstddef>
#include <cstdint>

namespace talvik2d {

// Intrusive reference count shared by every engine object. Created with one reference;
// the last release deletes the object, or, while frees are held, queues it to be deleted when the hold ends.
class Ref {
public:
    // Inline: every script call into the engine holds its objects for the length of the call.
    void retain() { ++_referenceCount; }
    void release() {
        if (--_referenceCount == 0) freeOrHold();
    }
    // Hands the creation reference to the current autorelease pool; returns this.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }
    unsigned int getObjectId() const { return _ID; }

    // Set by a script engine that tracks this object by id (nothing in the engine sets it).
    int _scriptID = 0;
    // Set and cleared by the script host when it roots and unroots the object's script object.
    bool _rooted = false;

    // Between these (nested), objects released to zero stay alive, scripts' handles to them included, and
    // are deleted in the order they were released when the outermost hold ends, unless taken again
    // meanwhile: the renderer holds while its queued commands point into nodes a script may remove. Main
    // thread only.
    static void holdFrees();
    static void endHoldFrees();
    static bool freesHeld();
    // Objects waiting for the end of the hold.
    static size_t heldFreeCount();

    // Script code may re-enter the engine anywhere, under engine frames that still use what it frees. So the
    // first call into scripts holds frees, and they wait for a point with no engine frame under them: the
    // end of the outermost turn (Turn: the director's loop), settleFrees() inside one, or, outside every
    // turn, the outermost call's return. CallWatchdog::Call marks the calls.
    static void scriptCallBegins();
    static void scriptCallEnds();
    // A stretch of engine work whose frames may call scripts (the director's loop).
    class Turn {
    public:
        Turn();
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
    };
    // Inside a turn, where nothing freed is in use any more: what scripts freed goes now, unless a script
    // call is on the stack.
    static void settleFrees();

    virtual ~Ref();

protected:
    Ref();

private:
    void freeOrHold();

    // Released to zero while frees were held: waiting to be deleted.
    bool _freeHeld = false;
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
