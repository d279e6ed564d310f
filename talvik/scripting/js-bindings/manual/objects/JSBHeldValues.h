#pragma once

// The script values that a native callback holder keeps for later calls. Scripting code only: includes the
// engine's headers.
#include <jsapi.h>

namespace talvik2d {

// The values sit in the reserved slots of one keeper object of the holder's own. The keeper is registered as
// a native reference of the owner, so the owner keeps the values alive for as long as the holder has them;
// dropping the holder takes that one reference back, so plain script functions are released too, and two
// holders of the same function never take each other's reference away. Without an owner object the holder
// roots its keeper itself. The native edge to the keeper is traced and follows it when the collector moves
// it; a keeper that died with its owner reads as undefined values.
class JSBHeldValues {
public:
    enum Slot : unsigned { FUNCTION, THIS, EXTRA, TARGET, SLOT_COUNT };

    // On the host's context; owner undefined or null (or no keeper could be made) means rooted by the holder.
    explicit JSBHeldValues(JS::HandleValue owner);
    // Owned by jsb._root, or rooted by the holder when that cannot be found or made.
    JSBHeldValues();
    ~JSBHeldValues();
    JSBHeldValues(const JSBHeldValues&) = delete;
    JSBHeldValues& operator=(const JSBHeldValues&) = delete;

    void set(Slot slot, JS::HandleValue value);
    JS::Value get(Slot slot) const;
    // The owner given at construction (undefined when it is gone or there was none).
    JS::Value owner() const;
    // False once the keeper is gone: its owner was collected or the script host shut down.
    bool isAlive() const;

    // Driven by the script host: tracing on a new context, and letting go of everything before it dies.
    static void attach(JSContext* cx);
    static void detach(JSContext* cx);
    // Holders with a live keeper.
    static size_t liveCount();

private:
    void init(JS::HandleValue owner);
    static void traceRoots(JSTracer* trc, void* data);
    static void updateWeak(JSTracer* trc, void* data);

    JS::Heap<JSObject*> _keeper;
    // Held weakly (the owner keeps the keeper alive) rather than rooted.
    bool _weak = false;
};

} // namespace talvik2d
