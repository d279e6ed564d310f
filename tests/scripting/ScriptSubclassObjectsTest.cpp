// Objects of script subclasses made with the class maker of the reference start-up script: a class with a bound
// ancestor makes its objects of that ancestor's class, so calls on them read the native from the object's own
// slots; everything else a script does with them stays as it was with plain objects.
#include <gtest/gtest.h>

#include <string>

#include <js/Object.h>

#include "CoreModuleFixture.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using scripttest::GeneratedBindings;

namespace {

class ScriptSubclassObjects : public GeneratedBindings {
protected:
    JSObject* globalObject(const char* name) {
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), global(), name, &value) || !value.isObject()) return nullptr;
        return &value.toObject();
    }
    // Whether the object keeps its native in slots of its own, and they name the native its record holds.
    std::string slotState(const char* name) {
        JSObject* obj = globalObject(name);
        if (!obj) return "no object";
        const JS::Value* slots = talvik2d::jsb_native_slots(obj);
        if (!slots) return "plain";
        talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(obj);
        const JS::Value& native = slots[talvik2d::JSB_NATIVE_SLOT];
        if (native.isUndefined()) return proxy ? "empty slots beside a record" : "empty slots";
        if (!proxy || proxy->native != native.toPrivate()) return "slots disagree with the record";
        const JS::Value& type = slots[talvik2d::JSB_TYPE_SLOT];
        if (type.isUndefined() || type.toPrivate() != proxy->type) return "type slot disagrees with the record";
        return "slots";
    }
};

// Each row defines `o`; `check` runs after a compacting collection and an emptied autorelease pool, with the
// script's own reference keeping the native. Then the reference goes and every object must say it has no native.
TEST_F(ScriptSubclassObjects, ObjectsOfSubclassesKeepTheirNativeInTheirSlots) {
    struct Case {
        const char* make;
        const char* slots;
        const char* check;
        const char* expected;
    };
    const Case cases[] = {
        // No ctor of its own: the bound ctor runs on the new object.
        {"var Sub = zq.Sprite.extend({}); var o = new Sub();", "slots",
         "o.setRotation(30); [o.getRotation(), o instanceof Sub, o instanceof zq.Sprite, o.constructor === Sub,"
         " Object.getPrototypeOf(o) === Sub.prototype, o._className].join()",
         "30,true,true,true,true,Sprite"},
        // A ctor that reaches the bound one through _super, with arguments and properties of its own.
        {"var Sub = zq.Sprite.extend({ ctor: function (tag) { this._super(); this.setTag(tag); this.own = 'mine'; },"
         " getTag: function () { return this._super() + 100; } }); var o = new Sub(5);",
         "slots",
         "o.setPosition(3, 4); var p = o.getPosition(); [o.getTag(), o.own, p.x, p.y, typeof o._super,"
         " Object.keys(o).indexOf('own') >= 0].join()",
         "105,mine,3,4,undefined,true"},
        // A subclass of a subclass: the nearest bound class is still the first registered one on the chain.
        {"var A = zq.Sprite.extend({ ctor: function () { this._super(); this.setTag(7); } });"
         "var B = A.extend({ getTag: function () { return this._super() * 2; } }); var o = new B();",
         "slots", "[o.getTag(), o instanceof A, o instanceof zq.Node, o.constructor === B].join()",
         "14,true,true,true"},
        // The engine hands back the same object for the native, and the object's class is the node's.
        {"var o = new (zq.Node.extend({ ctor: function () { this._super(); this.setName('kid'); } }))();"
         "var holder = new zq.Node(); holder.retain(); holder.addChild(o);",
         "slots",
         "(function () { var seen = [holder.getChildByName('kid') === o, holder.getChildren()[0] === o,"
         " o.getParent() === holder, o.retain() === undefined, o.release() === undefined].join();"
         " holder.removeChild(o); holder.release(); return seen; })()",
         "true,true,true,true,true"},
        // An ES class extending a script class: the new object gets the derived class's prototype.
        {"class E extends zq.Sprite.extend({}) { constructor(t) { super(); this.setTag(t); } } var o = new E(9);",
         "slots", "[o.getTag(), o instanceof E, Object.getPrototypeOf(o) === E.prototype].join()", "9,true,true"},
        // A ctor that never reaches the bound one leaves an object without native, which finalizes as one.
        {"var o = new (zq.Sprite.extend({ ctor: function () { this.made = true; } }))();", "empty slots",
         "[o.made, __isObjectValid(o)].join()", "true,false"},
        // No bound ancestor: a plain object, as before.
        {"var Plain = zq.Class.extend({ ctor: function (a) { this.a = a; } }); var o = new Plain(2);", "plain",
         "[o.a, o instanceof Plain, o.constructor === Plain].join()", "2,true,true"},
        // The nearest bound class has hooks of its own: its subclasses keep plain objects.
        {"var o = new (zq.Class.extend.call(jsb.PolygonInfo, { ctor: function () { this.kind = 'poly'; } }))();",
         "plain", "[o.kind, o instanceof jsb.PolygonInfo].join()", "poly,true"},
        // A game's own class maker: a plain object, found through the table of other objects.
        {"function Own() { zq.Sprite.prototype.ctor.call(this); this.setTag(4); }"
         "Own.prototype = Object.create(zq.Sprite.prototype); var o = new Own();",
         "plain", "o.setRotation(12); [o.getTag(), o.getRotation(), __isObjectValid(o)].join()", "4,12,true"},
    };
    for (const Case& row : cases) {
        ASSERT_TRUE(core()->evalString((std::string(row.make) + " if (__isObjectValid(o)) o.retain();").c_str()))
            << row.make;
        EXPECT_EQ(slotState("o"), row.slots) << row.make;
        compactingGC();
        drainPool();
        compactingGC();
        EXPECT_EQ(evalToString(row.check), row.expected) << row.make;
        EXPECT_EQ(slotState("o"), row.slots) << row.make;
        ASSERT_TRUE(core()->evalString("if (__isObjectValid(o)) o.release();"));
        drainPool();
        EXPECT_EQ(evalToString("__isObjectValid(o)"), "false") << row.make;
        EXPECT_NE(thrownMessage("zq.Node.prototype.setRotation.call(o, 1)").find("Invalid Native Object"),
                  std::string::npos)
            << row.make;
        // The slots follow the record: gone with the native.
        const std::string after = slotState("o");
        EXPECT_TRUE(after == "plain" || after == "empty slots") << row.make << ": " << after;
        // Finalized with its class's hook, whether a record is left or not.
        ASSERT_TRUE(core()->evalString("o = null;"));
        compactingGC();
    }
}

// The constructor of a script subclass called without `new` (on an object it is given) runs its ctor on that
// object and makes none of its own; a second ctor on an object with a native is refused.
TEST_F(ScriptSubclassObjects, CallsWithoutNewKeepTheirObject) {
    std::string result;
    std::string log = captureLog([&] {
        result = (evalToString(
            "var Sub = zq.Node.extend({ ctor: function () { this._super(); this.setTag(6); } });"
            "var given = Object.create(Sub.prototype); var result = Sub.call(given); var o = new Sub(); o.retain();"
            "var again = 'no error'; try { Sub.call(o); } catch (e) { again = e.message; }"
            "[String(result), given.getTag(), o.getTag(),"
            " again.indexOf('the object already has a native object') >= 0].join()"));
    });
    EXPECT_EQ(result, "undefined,6,6,true") << log;
    EXPECT_EQ(slotState("given"), "plain");
    EXPECT_EQ(slotState("o"), "slots");
    ASSERT_TRUE(core()->evalString("o.release();"));
}

// What the class maker asks the host for: an object of the nearest bound class on the prototype's chain.
TEST_F(ScriptSubclassObjects, NewBoundObjectTakesTheNearestBoundClassOrNone) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"String(jsb.newBoundObject()) + String(jsb.newBoundObject(5)) + String(jsb.newBoundObject({}))",
         "nullnullnull"},
        {"var p = Object.create(zq.Sprite.prototype); var m = jsb.newBoundObject(p);"
         "[Object.getPrototypeOf(m) === p, __isObjectValid(m), m._className].join()",
         "true,false,Sprite"},
        // Nothing is looked for behind a proxy, nor past a bound class with hooks of its own.
        {"String(jsb.newBoundObject(Object.create(new Proxy(zq.Sprite.prototype, {}))))", "null"},
        {"String(jsb.newBoundObject(Object.create(jsb.PolygonInfo.prototype)))", "null"},
    };
    for (const auto& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    ASSERT_TRUE(core()->evalString("var made = jsb.newBoundObject(Object.create(zq.Node.prototype)); made.ctor();"));
    EXPECT_EQ(slotState("made"), "slots");
    EXPECT_EQ(evalToString("made.setTag(2); made.getTag()"), "2");
}

} // namespace
