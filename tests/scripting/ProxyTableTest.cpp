// Native-to-script proxies under a moving collector, the type registry, object lifetime and restart.
#include "ScriptTestFixture.h"

#include <malloc.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/Object.h>

#include "runtime/AutoreleasePool.h"
#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class TestNode : public Ref {
public:
    explicit TestNode(int* deaths = nullptr) : _deaths(deaths) {}
    ~TestNode() override {
        if (_deaths) ++*_deaths;
    }

private:
    int* _deaths;
};

class TestSprite : public TestNode {};

// A host with two bound classes (TestSprite derives from TestNode) and the reference start-up script.
class ProxyTable : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        startHost();
        _nodeType = registerClass("TestNode", typeid(TestNode).name(), nullptr);
        _spriteType = registerClass("TestSprite", typeid(TestSprite).name(), _nodeType);
    }

    JSBindingType* registerClass(const char* name, const char* typeName, JSBindingType* parent) {
        JS::RootedObject parentProto(cx(), parent ? parent->proto.get() : nullptr);
        JS::RootedObject proto(cx(), parentProto ? JS_NewObjectWithGivenProto(cx(), nullptr, parentProto)
                                                 : JS_NewPlainObject(cx()));
        EXPECT_TRUE(proto);
        JS::RootedString className(cx(), JS_NewStringCopyZ(cx(), name));
        JS_DefineProperty(cx(), proto, "_className", className, JSPROP_ENUMERATE);
        return jsb_register_type(typeName, jsb_new_bound_class(name), proto, parentProto);
    }

    // Leaves the heap fragmented (a few survivors in many arenas, of plain and bound objects alike), then
    // runs a shrinking collection, which moves the survivors together.
    void churnAndCompact() {
        evalToString("var survivors = []; for (var i = 0; i < 20000; ++i) { var o = { i: i }; if (i % 64 == 0) "
                     "survivors.push(o); }");
        JS::RootedObject keep(cx(), JS::NewArrayObject(cx(), 0));
        JS::RootedObject proto(cx(), _nodeType->proto);
        for (uint32_t i = 0; i < 20000; ++i) {
            JS::RootedObject junk(cx(), JS_NewObjectWithGivenProto(cx(), _nodeType->jsclass, proto));
            if (i % 64 == 0) JS_SetElement(cx(), keep, i / 64, junk);
        }
        JS::RootedValue keepValue(cx(), JS::ObjectValue(*keep));
        JS_SetProperty(cx(), global(), "boundSurvivors", keepValue);
        compactingGC();
        evalToString("survivors = boundSurvivors = null");
        compactingGC();
    }

    // Garbage of the bound class around an object made between two calls: its arena holds nothing else that
    // lives, so the shrinking collection relocates it wherever the fixture's own objects of that size lie.
    void allocateGarbageOfTheClass() {
        JS::RootedObject proto(cx(), _nodeType->proto);
        for (uint32_t i = 0; i < 2000; ++i) JS_NewObjectWithGivenProto(cx(), _nodeType->jsclass, proto);
    }

    void setGlobal(const char* name, JSObject* obj) {
        JS::RootedValue value(cx(), obj ? JS::ObjectValue(*obj) : JS::NullValue());
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }

    JSBindingType* _nodeType = nullptr;
    JSBindingType* _spriteType = nullptr;
};

// Every bound native has a record: five words, each word more 8 bytes more a native.
TEST(ProxyRecord, TakesFiveWords) { EXPECT_LE(sizeof(JSBProxy), 5 * sizeof(void*)); }

TEST_F(ProxyTable, TypeRegistryKeepsFirstRegistrationAndKnowsParents) {
    EXPECT_EQ(jsb_find_type(typeid(TestNode).name()), _nodeType);
    JSClass* another = jsb_new_bound_class("Other");
    JS::RootedObject proto(cx(), JS_NewPlainObject(cx()));
    EXPECT_EQ(jsb_register_type(typeid(TestNode).name(), another, proto, nullptr), _nodeType);
    jsb_free_bound_class(another);
    EXPECT_TRUE(jsb_type_is_a(_spriteType, _nodeType));
    EXPECT_FALSE(jsb_type_is_a(_nodeType, _spriteType));
    TestSprite sprite;
    TestNode* asNode = &sprite;
    EXPECT_EQ(jsb_type_for_native(asNode), _spriteType);
    EXPECT_EQ(jsb_find_type("no such type"), nullptr);
}

// A class's own slots lie past the proxy's, native's and type's, so binding and unbinding a native leaves what
// the object keeps there; a second class under a known type name loses to the first (its record is retired).
TEST_F(ProxyTable, DefinedClassKeepsItsOwnSlotsAndLosesToAnEarlierType) {
    auto refuse = [](JSContext*, unsigned, JS::Value*) { return false; };
    struct Case {
        const char* scriptName;
        const char* typeName;
        unsigned own;
    };
    for (const Case& c : {Case{"Owned0", "test owned 0", 0}, Case{"Owned1", "test owned 1", 1},
                          Case{"Owned7", "test owned 7", 7}}) {
        SCOPED_TRACE(c.scriptName);
        JSBindingType* type = jsb_define_bound_class(cx(), global(), jsb_new_bound_class(c.scriptName, c.own),
                                                     c.typeName, nullptr, refuse, nullptr, nullptr, nullptr);
        ASSERT_TRUE(type);
        EXPECT_EQ(jsb_find_type(c.typeName), type);
        EXPECT_EQ(evalToString((std::string("typeof ") + c.scriptName).c_str()), "function");
        EXPECT_TRUE(jsb_class_has_native_slots(type->jsclass));
        ASSERT_EQ(JSCLASS_RESERVED_SLOTS(type->jsclass), JSB_FIRST_OWN_SLOT + c.own);
        JS::RootedObject proto(cx(), type->proto);
        JS::RootedObject obj(cx(), JS_NewObjectWithGivenProto(cx(), type->jsclass, proto));
        ASSERT_TRUE(obj);
        for (unsigned i = 0; i < c.own; ++i) JS::SetReservedSlot(obj, JSB_FIRST_OWN_SLOT + i, JS::Int32Value(10 + i));
        TestNode node;
        JSBProxy* proxy = jsb_proxy_new(&node, obj, type);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(jsb_native_of_type(obj, c.typeName), &node);
        jsb_proxy_remove(proxy);
        EXPECT_EQ(jsb_native_of_type(obj, c.typeName), nullptr);
        for (unsigned i = 0; i < c.own; ++i) {
            JS::Value kept = JS::GetReservedSlot(obj, JSB_FIRST_OWN_SLOT + i);
            ASSERT_TRUE(kept.isInt32());
            EXPECT_EQ(kept.toInt32(), static_cast<int32_t>(10 + i));
        }
    }
    JSBindingType* first = jsb_find_type("test owned 1");
    EXPECT_EQ(jsb_define_bound_class(cx(), global(), jsb_new_bound_class("Again", 3), "test owned 1", nullptr, refuse,
                                     nullptr, nullptr, nullptr),
              first);
    EXPECT_EQ(JSCLASS_RESERVED_SLOTS(first->jsclass), JSB_FIRST_OWN_SLOT + 1);
}

TEST_F(ProxyTable, SameNativeGivesSameObjectAcrossCompactingCollections) {
    auto* node = new TestNode();
    allocateGarbageOfTheClass();
    JS::RootedObject first(cx(), jsb_get_or_new_jsobject(cx(), node, _nodeType, "talvik2d::TestNode"));
    allocateGarbageOfTheClass();
    ASSERT_TRUE(first);
    EXPECT_TRUE(JS::GetClass(first) == _nodeType->jsclass);
    JS_DefineProperty(cx(), first, "tag", 1234, JSPROP_ENUMERATE);
    // Only the proxy table keeps the object alive through these collections.
    JSObject* before = first.get();
    first = nullptr;
    churnAndCompact();
    churnAndCompact();
    JS::RootedObject again(cx(), jsb_get_or_new_jsobject(cx(), node, _nodeType, "talvik2d::TestNode"));
    ASSERT_TRUE(again);
    JSBProxy* proxy = jsb_proxy_for_js(again);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->native, node);
    EXPECT_EQ(proxy, jsb_proxy_for_native(node));
    setGlobal("handed", again);
    EXPECT_EQ(evalToInt("handed.tag"), 1234);
    EXPECT_EQ(evalToString("handed._className"), "TestNode");
    // The fragmented heap makes the shrinking collection relocate the object: the table followed it.
    EXPECT_NE(again.get(), before);
    node->release();
    EXPECT_EQ(jsb_proxy_for_native(node), nullptr);
}

TEST_F(ProxyTable, ScriptSubclassObjectsAreFoundThroughTheMovableMap) {
    // The this-object of a class made by a game's own class maker is a plain object: no reserved slot for the proxy.
    auto* node = new TestNode();
    JS::RootedObject plain(cx());
    JS::RootedValue value(cx());
    ASSERT_TRUE(core()->evalString("var Sub = function () { this.own = 'sub'; }; new Sub()", &value));
    plain = &value.toObject();
    JSObject* before = plain.get();
    JSBProxy* proxy = jsb_proxy_new(node, plain, _nodeType);
    ASSERT_NE(proxy, nullptr);
    jsb_adopt_script_subclass_object(cx(), proxy, node, "talvik2d::TestNode");
    node->retain(); // the pool releases one reference
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    plain = nullptr;
    value.setUndefined();
    churnAndCompact();
    JSObject* found = jsb_get_or_new_jsobject(cx(), node, _nodeType, "talvik2d::TestNode");
    ASSERT_TRUE(found);
    EXPECT_NE(found, before);
    JS::RootedObject obj(cx(), found);
    EXPECT_EQ(jsb_proxy_for_js(obj), jsb_proxy_for_native(node));
    setGlobal("sub", obj);
    EXPECT_EQ(evalToString("sub.own + ':' + __isObjectValid(sub)"), "sub:true");
    node->release();
    EXPECT_EQ(evalToString("sub.own + ':' + __isObjectValid(sub)"), "sub:false");
}

TEST_F(ProxyTable, NativeDeathUnbindsEveryScriptObjectOfIt) {
    int deaths = 0;
    auto* node = new TestNode(&deaths);
    JS::RootedObject older(cx(), jsb_new_jsobject_with_proxy(cx(), node, _nodeType, "a"));
    JS::RootedObject newer(cx(), jsb_new_jsobject_with_proxy(cx(), node, _nodeType, "b"));
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(jsb_proxy_for_native(node)->obj, newer.get());
    // An older binding still leads to the native until the native dies.
    EXPECT_EQ(jsb_proxy_for_js(older)->native, node);
    setGlobal("older", older);
    setGlobal("newer", newer);
    EXPECT_EQ(evalToString("__isObjectValid(older) + ',' + __isObjectValid(newer)"), "true,true");
    node->release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(jsb_proxy_for_js(older), nullptr);
    EXPECT_EQ(jsb_proxy_for_js(newer), nullptr);
    EXPECT_EQ(evalToString("__isObjectValid(older) + ',' + __isObjectValid(newer)"), "false,false");
    // The script objects stay usable as plain objects and are collected normally.
    evalToString("older = newer = null");
    churnAndCompact();
    EXPECT_EQ(jsb_proxy_native_count(), 0u);
}

// One native bound to several script objects, the bindings dropped in every order: the newest left is the
// current one, each dropped one leads nowhere, the rest still lead to the native and move with the collector.
TEST_F(ProxyTable, DroppingSomeBindingsOfANativeLeavesTheNewestOfTheRestCurrent) {
    struct Case {
        size_t bindings;
        std::vector<size_t> dropped;
    };
    const Case cases[] = {
        {1, {}}, {1, {0}}, {2, {1}}, {2, {0}}, {2, {0, 1}}, {3, {1}}, {3, {2, 0}}, {3, {0, 1}}, {4, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bindings << " bindings, " << c.dropped.size() << " dropped");
        int deaths = 0;
        auto* node = new TestNode(&deaths);
        JS::RootedObject all(cx(), JS::NewArrayObject(cx(), 0));
        for (size_t i = 0; i < c.bindings; ++i) {
            JS::RootedObject obj(cx(), jsb_new_jsobject_with_proxy(cx(), node, _nodeType, "binding"));
            ASSERT_TRUE(obj);
            ASSERT_TRUE(JS_SetElement(cx(), all, static_cast<uint32_t>(i), obj));
        }
        setGlobal("bindings", all);
        auto binding = [&](size_t i) {
            JS::RootedValue v(cx());
            EXPECT_TRUE(JS_GetElement(cx(), all, static_cast<uint32_t>(i), &v));
            return &v.toObject();
        };
        std::vector<bool> live(c.bindings, true);
        for (size_t i : c.dropped) {
            jsb_proxy_remove(jsb_proxy_for_js(binding(i)));
            live[i] = false;
        }
        churnAndCompact();
        JSObject* newest = nullptr;
        for (size_t i = 0; i < c.bindings; ++i) {
            JSBProxy* proxy = jsb_proxy_for_js(binding(i));
            if (!live[i]) {
                EXPECT_EQ(proxy, nullptr) << i;
                continue;
            }
            ASSERT_NE(proxy, nullptr) << i;
            EXPECT_EQ(proxy->native, node) << i;
            EXPECT_EQ(proxy->obj, binding(i)) << i;
            newest = binding(i);
        }
        JSBProxy* current = jsb_proxy_for_native(node);
        EXPECT_EQ(current ? current->obj.get() : nullptr, newest);
        EXPECT_EQ(jsb_proxy_native_count(), newest ? 1u : 0u);
        node->release();
        EXPECT_EQ(deaths, 1);
        for (size_t i = 0; i < c.bindings; ++i) EXPECT_EQ(jsb_proxy_for_js(binding(i)), nullptr) << i;
        EXPECT_EQ(jsb_proxy_native_count(), 0u);
        setGlobal("bindings", nullptr);
    }
}

TEST_F(ProxyTable, RebindingReplacesTheProxyOfAScriptObject) {
    auto* first = new TestNode();
    auto* second = new TestNode();
    JS::RootedObject obj(cx(), jsb_new_jsobject_with_proxy(cx(), first, _nodeType, "first"));
    JSBProxy* proxy = jsb_proxy_rebind(cx(), obj, jsb_proxy_for_js(obj), first, second, "second");
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(jsb_proxy_for_js(obj)->native, second);
    EXPECT_EQ(jsb_proxy_for_native(first), nullptr);
    EXPECT_TRUE(proxy->rooted);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // A new proxy for an object that already has one replaces it as well.
    JSBProxy* replaced = jsb_proxy_new(first, obj, _nodeType);
    EXPECT_EQ(jsb_proxy_for_js(obj), replaced);
    EXPECT_EQ(jsb_proxy_for_native(second), nullptr);
    EXPECT_EQ(jsb_proxy_for_native(first), replaced);
    first->release();
    second->release();
    EXPECT_EQ(jsb_proxy_native_count(), 0u);
}

TEST_F(ProxyTable, UnrootedScriptObjectIsFinalizedAndReleasesItsLink) {
    int deaths = 0;
    auto* node = new TestNode(&deaths);
    {
        JS::RootedObject obj(cx(), jsb_get_or_new_jsobject(cx(), node, _nodeType, "talvik2d::TestNode"));
        ASSERT_TRUE(obj);
        core()->rootObject(node);
        EXPECT_TRUE(node->_rooted);
        core()->unrootObject(node);
        EXPECT_FALSE(node->_rooted);
        EXPECT_FALSE(jsb_proxy_for_native(node)->rooted);
    }
    // Nothing holds the object now: the collector finalizes it and the link goes with it.
    churnAndCompact();
    core()->garbageCollect();
    EXPECT_EQ(jsb_proxy_for_native(node), nullptr);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // Handing the native out again makes a fresh object.
    JS::RootedObject fresh(cx(), jsb_get_or_new_jsobject(cx(), node, _nodeType, "talvik2d::TestNode"));
    EXPECT_TRUE(fresh);
    EXPECT_EQ(jsb_proxy_for_js(fresh)->native, node);
    node->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ProxyTable, UnrootedObjectStillReachableFromScriptSurvivesAndMoves) {
    auto* node = new TestNode();
    allocateGarbageOfTheClass();
    JS::RootedObject obj(cx(), jsb_get_or_new_jsobject(cx(), node, _nodeType, "x"));
    allocateGarbageOfTheClass();
    setGlobal("kept", obj);
    obj = nullptr;
    core()->unrootObject(node);
    JSObject* before = jsb_proxy_for_native(node)->obj.get();
    churnAndCompact();
    churnAndCompact();
    JSBProxy* proxy = jsb_proxy_for_native(node);
    ASSERT_NE(proxy, nullptr);
    EXPECT_NE(proxy->obj.get(), before);
    JS::RootedValue kept(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "kept", &kept));
    EXPECT_EQ(proxy->obj.get(), &kept.toObject());
    EXPECT_EQ(jsb_get_or_new_jsobject(cx(), node, _nodeType, "x"), &kept.toObject());
    node->release();
}

TEST_F(ProxyTable, ScriptConstructedObjectLivesOnlyIfRetainedBeforeTheFrameEnds) {
    int deaths = 0;
    auto* kept = new TestNode(&deaths);
    auto* dropped = new TestNode(&deaths);
    JS::RootedObject keptObj(cx(), jsb_new_jsobject_for_new_ref(cx(), kept, _nodeType, "kept"));
    JS::RootedObject droppedObj(cx(), jsb_new_jsobject_for_new_ref(cx(), dropped, _nodeType, "dropped"));
    setGlobal("keptObj", keptObj);
    setGlobal("droppedObj", droppedObj);
    kept->retain(); // as adding it to the scene would
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(evalToString("__isObjectValid(keptObj) + ',' + __isObjectValid(droppedObj)"), "true,false");
    kept->release();
}

TEST_F(ProxyTable, RestartLeavesNoStaleNativeTable) {
    int deaths = 0;
    auto* survivor = new TestNode(&deaths);
    // No rooted values may live on the stack across the context's end.
    EXPECT_NE(jsb_get_or_new_jsobject(cx(), survivor, _nodeType, "survivor"), nullptr);
    EXPECT_EQ(jsb_proxy_native_count(), 1u);
    ScriptingCore::Hooks hooks;
    hooks.relaunch = [&] {
        installReferencePrepareScript();
        core()->start();
    };
    core()->setHooks(hooks);
    core()->restartVM();
    core()->setHooks(ScriptingCore::Hooks());
    ASSERT_TRUE(core()->isStarted());
    EXPECT_EQ(jsb_proxy_native_count(), 0u);
    EXPECT_EQ(jsb_proxy_for_native(survivor), nullptr);
    // The type registry went with the old world.
    EXPECT_EQ(jsb_find_type(typeid(TestNode).name()), nullptr);
    // The native outlives the script world and dies later without touching it.
    survivor->release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(evalToString("typeof jsb.registerNativeRef"), "function");
}

// Natives bound to objects of the node class, all rooted in one vector made beforehand (so that binding them
// makes nothing in the script heap).
struct BoundNatives {
    BoundNatives(JSContext* cx, JSBindingType* type, size_t count) : nodes(count), objects(cx) {
        JS::RootedObject proto(cx, type->proto);
        EXPECT_TRUE(objects.reserve(count));
        for (size_t i = 0; i < count; ++i) {
            JSObject* obj = JS_NewObjectWithGivenProto(cx, type->jsclass, proto);
            EXPECT_TRUE(obj && objects.append(JS::ObjectValue(*obj)));
        }
    }
    JSObject* object(size_t i) const { return &objects[i].toObject(); }

    std::vector<TestNode> nodes;
    JS::RootedValueVector objects;
};

// The table of natives holds many in one array: every native keeps its record through removals in any order (each
// removal moves later entries of its run back), and a removed one is gone.
TEST_F(ProxyTable, ManyNativesKeepTheirRecordsThroughRemovalsInAnyOrder) {
    constexpr size_t kCount = 3000;
    const struct {
        const char* order;
        std::function<size_t(size_t)> nth; // the native removed n-th, a permutation of 0..kCount-1
    } orders[] = {
        {"as bound", [](size_t n) { return n; }},
        {"last bound first", [](size_t n) { return kCount - 1 - n; }},
        {"seven apart, round and round", [](size_t n) { return (n * 7) % kCount; }},
        {"from both ends inwards", [](size_t n) { return n % 2 ? kCount - 1 - n / 2 : n / 2; }},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.order);
        BoundNatives bound(cx(), _nodeType, kCount);
        std::vector<JSBProxy*> records(kCount);
        for (size_t i = 0; i < kCount; ++i) {
            records[i] = jsb_proxy_new(&bound.nodes[i], JS::RootedObject(cx(), bound.object(i)), _nodeType);
            ASSERT_NE(records[i], nullptr);
        }
        ASSERT_EQ(jsb_proxy_native_count(), kCount);
        std::vector<bool> removed(kCount, false);
        for (size_t n = 0; n < kCount; ++n) {
            const size_t i = order.nth(n);
            ASSERT_LT(i, kCount);
            ASSERT_FALSE(removed[i]) << "the order names native " << i << " twice";
            jsb_proxy_remove(records[i]);
            removed[i] = true;
            if (n % 250 != 0 && n + 1 != kCount) continue;
            for (size_t k = 0; k < kCount; ++k) {
                ASSERT_EQ(jsb_proxy_for_native(&bound.nodes[k]), removed[k] ? nullptr : records[k])
                    << "native " << k << " after " << n + 1 << " removals";
            }
            ASSERT_EQ(jsb_proxy_native_count(), kCount - n - 1);
        }
    }
}

// What binding a native costs the C library's heap (its record and its entry in the table of natives), at
// bunnymark's ten thousand sprites: where each took a heap block of its own and the table a node and a bucket,
// 84 bytes; as one of a block of records and two words of one array, 67.
TEST_F(ProxyTable, ABoundNativeTakesLittleOfTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#else
    constexpr size_t kCount = 10000;
    BoundNatives bound(cx(), _nodeType, kCount);
    const size_t before = mallinfo2().uordblks;
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_NE(jsb_proxy_new(&bound.nodes[i], JS::RootedObject(cx(), bound.object(i)), _nodeType), nullptr);
    const double perNative = static_cast<double>(mallinfo2().uordblks - before) / kCount;
    EXPECT_LE(perNative, 72.0);
    for (TestNode& node : bound.nodes) jsb_proxy_remove_all_for_native(&node);
    EXPECT_EQ(jsb_proxy_native_count(), 0u);
#endif
}

// Every growth of the table of natives moves each entry to a home of the new size: natives bound one after
// another stay findable through all of them, and so do they where removals between the growths move entries back
// (each removal takes a native bound just before, its probe run's later entries shifted into the hole).
TEST_F(ProxyTable, EveryNativeStaysFindableAsTheTableGrows) {
    constexpr size_t kCount = 6000;
    const struct {
        const char* name;
        size_t removeEvery; // after each such bind the native bound before it is removed; 0: none
    } cases[] = {{"bound one after another", 0}, {"every third removed as it grows", 3}, {"every other", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundNatives bound(cx(), _nodeType, kCount);
        std::vector<JSBProxy*> records(kCount, nullptr);
        std::vector<bool> removed(kCount, false);
        const size_t before = jsb_proxy_native_count();
        size_t live = 0;
        size_t checkAt = 1;
        for (size_t i = 0; i < kCount; ++i) {
            records[i] = jsb_proxy_new(&bound.nodes[i], JS::RootedObject(cx(), bound.object(i)), _nodeType);
            ASSERT_NE(records[i], nullptr);
            ++live;
            ASSERT_EQ(jsb_proxy_for_native(&bound.nodes[i]), records[i]) << "native " << i << " just bound";
            if (c.removeEvery && i > 0 && i % c.removeEvery == 0 && !removed[i - 1]) {
                jsb_proxy_remove(records[i - 1]);
                removed[i - 1] = true;
                --live;
            }
            ASSERT_EQ(jsb_proxy_native_count(), before + live);
            if (i + 1 != checkAt && i + 1 != kCount) continue;
            checkAt += checkAt / 8 + 1;
            for (size_t k = 0; k <= i; ++k)
                ASSERT_EQ(jsb_proxy_for_native(&bound.nodes[k]), removed[k] ? nullptr : records[k])
                    << "native " << k << " with " << i + 1 << " bound";
        }
        for (size_t k = 0; k < kCount; ++k)
            if (!removed[k]) jsb_proxy_remove(records[k]);
        EXPECT_EQ(jsb_proxy_native_count(), before);
    }
}

// What a growth of the table of natives adds to a bound native's cost, natives bound one at a time up to 50,000:
// a growth by half, taken when the table is three quarters full, adds a third of the table, 10.7 bytes a native
// bound; by doubling it would add 21.3. Measured as the step of one bind (the heap before and after it), so what
// a native costs besides (its record, whatever the machine's libraries take) and the table's size at the start
// cancel out.
TEST_F(ProxyTable, AGrowthOfTheTableAddsLittleToWhatEachBoundNativeCosts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#else
    constexpr size_t kCount = 50000;
    // A step this large is the table's growth (a block of records is 4 KB); past a few thousand natives only.
    constexpr size_t kGrowthStep = 16 * 1024;
    const size_t bound0 = jsb_proxy_native_count();
    BoundNatives bound(cx(), _nodeType, kCount);
    // A large table is a block the C library maps on its own, outside the heap's blocks in use.
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    size_t last = held();
    size_t growths = 0;
    double worst = 0;
    for (size_t i = 0; i < kCount; ++i) {
        ASSERT_NE(jsb_proxy_new(&bound.nodes[i], JS::RootedObject(cx(), bound.object(i)), _nodeType), nullptr);
        const size_t now = held();
        if (now > last + kGrowthStep) {
            ++growths;
            worst = std::max(worst, static_cast<double>(now - last) / static_cast<double>(bound0 + i + 1));
        }
        last = now;
    }
    EXPECT_GE(growths, 3u) << "the table grew too seldom to be measured";
    EXPECT_LE(worst, 16.0) << "bytes a bound native that one growth of the table added";
    for (TestNode& node : bound.nodes) jsb_proxy_remove_all_for_native(&node);
    EXPECT_EQ(jsb_proxy_native_count(), bound0);
#endif
}

TEST_F(ProxyTable, NullInputsMakeNothing) {
    JS::RootedObject obj(cx(), JS_NewPlainObject(cx()));
    TestNode node;
    EXPECT_EQ(jsb_proxy_new(nullptr, obj), nullptr);
    EXPECT_EQ(jsb_proxy_new(&node, nullptr), nullptr);
    EXPECT_EQ(jsb_get_or_new_jsobject(cx(), nullptr, _nodeType, "x"), nullptr);
    EXPECT_EQ(jsb_get_or_new_jsobject(cx(), &node, nullptr, "x"), nullptr);
    EXPECT_EQ(jsb_proxy_for_js(obj), nullptr);
    jsb_proxy_remove_pair(nullptr, nullptr);
    EXPECT_EQ(jsb_proxy_native_count(), 0u);
}

} // namespace
