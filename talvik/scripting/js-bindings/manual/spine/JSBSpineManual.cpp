// The skeleton snapshots that share objects along their chains (bones and their data up to the root, the
// track entries of a queue) and addAnimation's own delay and count rules: no table form makes shared objects
// or converts that way.
#include "scripting/js-bindings/manual/spine/JSBSpineManual.h"
#include "scripting/js-bindings/manual/spine/JSBSpineRecords.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <js/Conversions.h>

#include "editor-support/spine/SkeletonAnimation.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "spine_auto.hpp"

namespace talvik2d {

// Named rather than anonymous: auto/spine/spine.places defines addAnimation on its prototype.
namespace manualspine {

const char* const kSpineSource = "scripting/js-bindings/manual/spine/jsb_talvik2dx_spine_manual";

bool isRootName(const char* name) { return name && std::strcmp(name, "root") == 0; }

// The chain from a bone data up to (not past) the root: the root-most first. No parent is given for the bone
// named "root", so a chain stops there even when that bone has a parent of its own.
std::vector<const spBoneData*> dataChain(const spBoneData* data) {
    std::vector<const spBoneData*> chain;
    // Parents always come before their children in the data, so the chain ends.
    for (const spBoneData* d = data; d; d = isRootName(d->name) ? nullptr : d->parent) chain.push_back(d);
    return {chain.rbegin(), chain.rend()};
}

// Bone data objects of a chain, built from the top so each one's parent is the one made before it.
bool boneDataObjects(JSContext* cx, const std::vector<const spBoneData*>& chain, JS::MutableHandleObjectVector out) {
    for (size_t i = 0; i < chain.size(); ++i) {
        const spBoneData* d = chain[i];
        Snapshot s(cx);
        s.text("name", d->name);
        if (i == 0) {
            s.undefined("parent");
        } else {
            s.object("parent", JS::ObjectValue(*out[i - 1]));
        }
        s.number("length", d->length)
            .number("x", d->x)
            .number("y", d->y)
            .number("rotation", d->rotation)
            .number("scaleX", d->scaleX)
            .number("scaleY", d->scaleY)
            .integer("inheritScale", d->inheritScale)
            .integer("inheritRotation", d->inheritRotation);
        JS::Value v = s.result();
        if (v.isNull() || !out.append(&v.toObject())) return false;
    }
    return true;
}

JS::Value boneValue(JSContext* cx, const spBone* bone) {
    // The bones up to the root by the data's rule, the root-most first.
    std::vector<const spBone*> bones;
    for (const spBone* b = bone; b; b = (b->data && isRootName(b->data->name)) ? nullptr : b->parent) bones.push_back(b);
    // A bone's parent is the bone of its data's parent, so one chain of data objects serves every bone of the
    // chain (b.parent.data is b.data.parent): a deep skeleton costs no more objects than bones.
    JS::RootedObjectVector data(cx);
    if (!boneDataObjects(cx, dataChain(bone->data), &data)) return JS::NullValue();
    const bool shared = data.length() == bones.size();
    JS::RootedObject previous(cx);
    for (size_t i = 0; i < bones.size(); ++i) {
        const spBone* b = bones[bones.size() - 1 - i];
        Snapshot s(cx);
        s.object("data", shared ? JS::ObjectValue(*data[i]) : spBoneData_to_jsval(cx, b->data));
        if (previous) {
            s.object("parent", JS::ObjectValue(*previous));
        } else {
            s.undefined("parent");
        }
        s.number("x", b->x)
            .number("y", b->y)
            .number("rotation", b->rotation)
            .number("scaleX", b->scaleX)
            .number("scaleY", b->scaleY)
            .number("m00", b->m00)
            .number("m01", b->m01)
            .number("worldX", b->worldX)
            .number("m10", b->m10)
            .number("m11", b->m11)
            .number("worldY", b->worldY)
            .number("worldRotation", b->worldRotation)
            .number("worldScaleX", b->worldScaleX)
            .number("worldScaleY", b->worldScaleY);
        JS::Value v = s.result();
        if (v.isNull()) return v;
        previous = &v.toObject();
    }
    return previous ? JS::ObjectValue(*previous) : JS::NullValue();
}

// Every entry reachable along next and previous gets one object, made first and filled after, so a queue of
// any length costs no native recursion (and a chain that came back on itself would not loop).
JS::Value trackEntryValue(JSContext* cx, const spTrackEntry* first) {
    std::vector<const spTrackEntry*> entries;
    std::unordered_map<const spTrackEntry*, size_t> index;
    std::vector<const spTrackEntry*> pending{first};
    while (!pending.empty()) {
        const spTrackEntry* e = pending.back();
        pending.pop_back();
        if (!e || index.count(e)) continue;
        index.emplace(e, entries.size());
        entries.push_back(e);
        pending.push_back(e->previous);
        pending.push_back(e->next);
    }
    JS::RootedObjectVector objects(cx);
    for (size_t i = 0; i < entries.size(); ++i) {
        JSObject* obj = JS_NewPlainObject(cx);
        if (!obj || !objects.append(obj)) return JS::NullValue();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const spTrackEntry* e = entries[i];
        Snapshot s(cx, objects[i]);
        s.number("delay", e->delay)
            .number("time", e->time)
            .number("lastTime", e->lastTime)
            .number("endTime", e->endTime)
            .number("timeScale", e->timeScale)
            .number("mixTime", e->mixTime)
            .number("mixDuration", e->mixDuration)
            .object("animation", spAnimation_to_jsval(cx, e->animation));
        auto link = [&](const char* name, const spTrackEntry* other) {
            if (other) {
                s.object(name, JS::ObjectValue(*objects[index[other]]));
            } else {
                s.undefined(name);
            }
        };
        link("next", e->next);
        link("previous", e->previous);
        if (s.result().isNull()) return JS::NullValue();
    }
    return JS::ObjectValue(*objects[0]);
}

// ---- the hand-written functions ----

bool wrongCount(JSContext* cx, unsigned given, unsigned expected) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", static_cast<int>(given),
                       static_cast<int>(expected));
    return false;
}

bool invalidArguments(jsb::Call& c, int line) { return c.report(line, "Error processing arguments"); }

// A conversion that gave null because the engine ran out of memory leaves its exception for the script.
bool result(jsb::Call& c, const JS::Value& v) {
    if (v.isNull() && JS_IsExceptionPending(c.cx())) return false;
    c.rval().set(v);
    return true;
}

template <class Node> Node* nodeOf(jsb::Call& c, int line) {
    Node* node = c.selfOrNull<Node>();
    if (!node) c.report(line, "Invalid Native Object");
    return node;
}

// By hand: the delay converts by the number rule (NaN too) and a wrong count expects 4, unlike a table form.
// The track, the name, the loop and the delay (0 when not given).
bool addAnimation(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "jsb_talvik2dx_spine_addAnimation", kSpineSource);
    auto* node = nodeOf<spine::SkeletonAnimation>(c, __LINE__);
    if (!node) return false;
    if (argc != 3 && argc != 4) return wrongCount(cx, argc, 4);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t track = 0;
    std::string name;
    bool ok = jsval_to_int32(cx, args[0], &track);
    ok = ok && jsval_to_std_string(cx, args[1], &name);
    const bool loop = JS::ToBoolean(args[2]);
    double delay = 0;
    if (ok && argc == 4) ok = args[3].isNumber() ? (delay = args[3].toNumber(), true) : JS::ToNumber(cx, args[3], &delay);
    if (!ok) return invalidArguments(c, __LINE__);
    spTrackEntry* entry = node->addAnimation(track, name, loop, static_cast<float>(delay));
    return result(c, entry ? spTrackEntry_to_jsval(cx, entry) : JS::NullValue());
}

} // namespace manualspine

using namespace manualspine;

// ---- conversions ----

JS::Value spBoneData_to_jsval(JSContext* cx, const spBoneData* data) {
    if (!data) return JS::NullValue();
    JS::RootedObjectVector objects(cx);
    if (!boneDataObjects(cx, dataChain(data), &objects)) return JS::NullValue();
    return JS::ObjectValue(*objects.back());
}

JS::Value spBone_to_jsval(JSContext* cx, const spBone* bone) { return bone ? boneValue(cx, bone) : JS::NullValue(); }

JS::Value spAnimation_to_jsval(JSContext* cx, const spAnimation* animation) {
    if (!animation) return JS::NullValue();
    const bool hasTimeline = animation->timelinesCount > 0 && animation->timelines;
    Snapshot s(cx);
    s.number("duration", animation->duration)
        .integer("timelineCount", animation->timelinesCount)
        .text("name", animation->name)
        .objectOrNull("timelines", hasTimeline,
                      hasTimeline ? spTimeline_to_jsval(cx, animation->timelines[0]) : JS::NullValue());
    return s.result();
}

JS::Value spTrackEntry_to_jsval(JSContext* cx, const spTrackEntry* entry) {
    return entry ? trackEntryValue(cx, entry) : JS::NullValue();
}

} // namespace talvik2d
