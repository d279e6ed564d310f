// The widgets' enumerations by name for scripts, so that a layout says CENTER_HORIZONTAL instead of a guessed 2.
// Each kind is an object under the class that declares it, named as its header names it
// (zqui.ListView.Gravity.LEFT), and every class sees its bases' kinds as C++ does (zqui.ListView.Direction);
// a name is also given on the class itself (zqui.LinearLayoutParameter.CENTER_HORIZONTAL) unless two kinds the
// class sees give it different numbers (zqui.ListView.LEFT: a gravity of 0 or a magnetic type of 3). The kinds
// and their names are the binding generator's, read from the headers (auto/ui/value_names.values).
#include "scripting/js-bindings/manual/ui/JSBUiValueNames.h"

#include "ui_places.hpp"

#include <jsfriendapi.h>

#include <map>
#include <string>
#include <vector>

#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

namespace uimanual {

namespace {

constexpr unsigned kFixed = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;

bool objectProperty(JSContext* cx, JS::HandleObject from, const char* name, JS::MutableHandleObject out) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, from, name, &value)) return false;
    out.set(value.isObject() ? &value.toObject() : nullptr);
    return true;
}

// A kind's names on a fresh object, frozen so a script cannot add a wrong one beside them.
JSObject* kindObject(JSContext* cx, const ValueKind& kind) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) return nullptr;
    for (const ValueName& value : kind.values)
        if (!JS_DefineProperty(cx, object, value.name, value.value, kFixed)) return nullptr;
    if (!JS_FreezeObject(cx, object)) return nullptr;
    return object;
}

struct Seen {
    int value;
    bool clash;
};

// The kinds one class sees: its own, then its bases' whose kind name it does not declare itself.
void defineOn(JSContext* cx, JS::HandleObject constructor, const std::vector<const ValueKind*>& kindsSeen) {
    std::map<std::string, Seen> flat;
    for (const ValueKind* kind : kindsSeen) {
        if (kind->kind) {
            JS::RootedObject object(cx, kindObject(cx, *kind));
            if (!object || !JS_DefineProperty(cx, constructor, kind->kind, object, kFixed)) {
                JS_ClearPendingException(cx);
                continue;
            }
        }
        for (const ValueName& value : kind->values) {
            auto found = flat.emplace(value.name, Seen{value.value, false});
            if (!found.second && found.first->second.value != value.value) found.first->second.clash = true;
        }
    }
    for (const auto& entry : flat)
        if (!entry.second.clash && !JS_DefineProperty(cx, constructor, entry.first.c_str(), entry.second.value, kFixed))
            JS_ClearPendingException(cx);
}

} // namespace

void defineValueNames(JSContext* cx) {
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    JS::RootedObject zqui(cx);
    if (!global || !objectProperty(cx, global, "zqui", &zqui) || !zqui) {
        JS_ClearPendingException(cx);
        return;
    }
    // The prototypes of the declaring classes, to find each class's bases by its prototype chain.
    JS::RootedObject constructor(cx), prototype(cx);
    JS::RootedVector<JSObject*> owners(cx);
    std::vector<const ValueKind*> ownerKinds;
    for (const ValueKind& kind : valueKinds()) {
        if (!objectProperty(cx, zqui, kind.owner, &constructor) || !constructor ||
            !objectProperty(cx, constructor, "prototype", &prototype) || !prototype) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!owners.append(prototype)) return;
        ownerKinds.push_back(&kind);
    }
    // Every class of the module, its constructors being hidden properties of the namespace.
    JS::RootedIdVector ids(cx);
    if (!js::GetPropertyKeys(cx, zqui, JSITER_OWNONLY | JSITER_HIDDEN, &ids)) {
        JS_ClearPendingException(cx);
        return;
    }
    for (size_t i = 0; i < ids.length(); ++i) {
        JS::RootedId id(cx, ids[i]);
        JS::RootedValue value(cx);
        if (!JS_GetPropertyById(cx, zqui, id, &value) || !jsb_is_function(value)) {
            JS_ClearPendingException(cx);
            continue;
        }
        constructor = &value.toObject();
        if (!objectProperty(cx, constructor, "prototype", &prototype) || !prototype) {
            JS_ClearPendingException(cx);
            continue;
        }
        // Nearest class first: a kind a class declares hides its bases' kind of that name, as in C++.
        std::vector<const ValueKind*> seen;
        std::vector<std::string> kindNames;
        for (JS::RootedObject link(cx, prototype); link;) {
            for (size_t k = 0; k < owners.length(); ++k) {
                if (owners[k] != link) continue;
                const ValueKind* kind = ownerKinds[k];
                if (kind->kind) {
                    bool hidden = false;
                    for (const std::string& name : kindNames) hidden = hidden || name == kind->kind;
                    if (hidden) continue;
                    kindNames.emplace_back(kind->kind);
                }
                seen.push_back(kind);
            }
            if (!JS_GetPrototype(cx, link, &link)) {
                JS_ClearPendingException(cx);
                break;
            }
        }
        if (!seen.empty()) defineOn(cx, constructor, seen);
    }
}

} // namespace uimanual

} // namespace talvik2d
