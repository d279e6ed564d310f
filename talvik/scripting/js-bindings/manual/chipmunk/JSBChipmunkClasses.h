#pragma once

// The script objects of the cp classes and the library objects they stand for. Each object carries a record
// (what it names, and whether it owns it); a table maps each library object back to its records, newest
// last. The table holds the objects weakly, except while their library object is in a space through the
// space's add methods (rooted). When a library object is freed, from either side, every record naming it is
// emptied, so its script objects refuse further calls.
#include <jsapi.h>

#include <cstddef>
#include <cstdint>

#include "chipmunk_functions.hpp"

namespace talvik2d {
namespace jsb {
namespace cp {

struct Record {
    uint32_t flags = 1; // 0: the script object owns the library object and frees it when collected
    void* handle = nullptr;
    JS::Heap<JSObject*> jsobj;
    ClassId cls = kNoClass;
    const char* root = nullptr; // the root's name while rooted
};

struct ClassSpec {
    ClassId id;
    const char* name;
    ClassId parent;
    JSNative constructor;
    const JSFunctionSpec* methods;
};

// Creates the classes in the namespace object, in the given order (parents first).
bool defineClasses(JSContext* cx, JS::HandleObject ns, const ClassSpec* specs, size_t count);
JSObject* prototypeOf(ClassId cls);

// The record of one of the classes' objects; null for any other value (never read as a record).
Record* recordOf(JSObject* obj);
JSObject* newObject(JSContext* cx, ClassId cls);
// Gives the object a record for the library object and registers it in the table.
void attach(JSObject* obj, void* handle, uint32_t flags);
// Drops the object's record and its own table entry (the library object is left alone).
void detachRecord(JSObject* obj);
// The newest script object registered for the library object, or null.
JSObject* registered(const void* handle);
// The registered object, else a new one of the class that does not own it; null for no object.
JS::Value objectFor(JSContext* cx, void* handle, ClassId cls);
// Keeps the script objects of a library object alive (in a space) or lets them go.
void rootObjects(const void* handle, const char* name);
void unrootObjects(const void* handle);
size_t recordCount();

// The abstract classes' constructor: "No constructor" and no object.
bool abstractConstructor(JSContext* cx, unsigned argc, JS::Value* vp);

// Called at every new object (the bindings make sure what collection let go of is freed at frame ends).
void setNewObjectHook(void (*hook)());
// Driven by the namespace's registration and the host's end.
void classesAttach(JSContext* cx);
void classesDetach(JSContext* cx);

} // namespace cp
} // namespace jsb
} // namespace talvik2d
