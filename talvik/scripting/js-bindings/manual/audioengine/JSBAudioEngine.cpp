// The audio engine's profile properties (their own setter reports) and the engine calls that unbind the
// engine's profiles before freeing them: messages and lifetimes no table form gives.
#include "scripting/js-bindings/manual/audioengine/JSBAudioEngine.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include <js/Conversions.h>

#include "audioengine_auto.hpp"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace {

// The engine's own profiles handed to scripts: end() frees them, so their script objects are unbound first.
std::unordered_set<AudioProfile*>& engineProfiles() {
    static std::unordered_set<AudioProfile*> profiles;
    return profiles;
}

bool returnEngineProfile(jsb::Call& c, AudioProfile* profile) {
    if (profile) engineProfiles().insert(profile);
    return c.ret(profile);
}

// ---- profile properties ----

// One field of the profile: its script name, binding names and conversions (a failed read changes nothing).
struct ProfileField {
    const char* name;
    const char* getterName;
    const char* setterName;
    JS::Value (*get)(JSContext* cx, const AudioProfile& profile);
    bool (*set)(JSContext* cx, JS::HandleValue value, AudioProfile* profile);
};

const ProfileField kProfileFields[] = {
    {"name", "js_talvik2dx_audioengine_AudioProfile_get_name", "js_talvik2dx_audioengine_AudioProfile_set_name",
     [](JSContext* cx, const AudioProfile& p) { return std_string_to_jsval(cx, p.name); },
     [](JSContext* cx, JS::HandleValue v, AudioProfile* p) {
         JS::RootedString text(cx, JS::ToString(cx, v));
         JS::UniqueChars chars = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
         if (chars) p->name = chars.get();
         return bool(chars);
     }},
    {"maxInstances", "js_talvik2dx_audioengine_AudioProfile_get_maxInstances",
     "js_talvik2dx_audioengine_AudioProfile_set_maxInstances",
     [](JSContext*, const AudioProfile& p) { return JS::NumberValue(p.maxInstances); },
     [](JSContext* cx, JS::HandleValue v, AudioProfile* p) {
         uint32_t value = 0;
         if (!jsval_to_uint32(cx, v, &value)) return false;
         p->maxInstances = value;
         return true;
     }},
    {"minDelay", "js_talvik2dx_audioengine_AudioProfile_get_minDelay",
     "js_talvik2dx_audioengine_AudioProfile_set_minDelay",
     [](JSContext*, const AudioProfile& p) { return JS::DoubleValue(p.minDelay); },
     [](JSContext* cx, JS::HandleValue v, AudioProfile* p) {
         double value = 0;
         if (!JS::ToNumber(cx, v, &value) || std::isnan(value)) return false;
         p->minDelay = value;
         return true;
     }},
};

// By hand: the setters report "Error processing new value" and the name reads any value as text, unlike field kinds.
template <size_t I> bool getProfileField(JSContext* cx, unsigned argc, JS::Value* vp) {
    const ProfileField& field = kProfileFields[I];
    jsb::Call c(cx, argc, vp, field.getterName, js_talvik2dx_audioengine_log_source);
    AudioProfile* profile = c.self<AudioProfile>(__LINE__);
    if (!profile) return false;
    c.rval().set(field.get(cx, *profile));
    return true;
}

template <size_t I> bool setProfileField(JSContext* cx, unsigned argc, JS::Value* vp) {
    const ProfileField& field = kProfileFields[I];
    jsb::Call c(cx, argc, vp, field.setterName, js_talvik2dx_audioengine_log_source);
    AudioProfile* profile = c.self<AudioProfile>(__LINE__);
    if (!profile) return false;
    JS::RootedValue value(cx, JS::CallArgsFromVp(argc, vp).get(0));
    if (!field.set(cx, value, profile)) {
        return c.report(__LINE__, std::string(field.setterName) + " : Error processing new value");
    }
    return c.done();
}

template <size_t... I> void defineProfileFields(JSContext* cx, JS::HandleObject proto, std::index_sequence<I...>) {
    (JS_DefineProperty(cx, proto, kProfileFields[I].name, getProfileField<I>, setProfileField<I>,
                       JSPROP_ENUMERATE | JSPROP_PERMANENT),
     ...);
}

} // namespace

void js_talvik2dx_audioengine_register(JSContext* cx, JS::HandleObject global) {
    // A new runtime starts without script objects for the engine's profiles.
    engineProfiles().clear();
    js_talvik2dx_audioengine_register_module(cx, global);
    JS::RootedObject proto(cx, jsb::prototypeOf<AudioProfile>());
    if (!proto) return;
    defineProfileFields(cx, proto, std::make_index_sequence<sizeof(kProfileFields) / sizeof(kProfileFields[0])>());
}

} // namespace talvik2d

// The hand-written bodies the table names (outside the engine's namespace, like the generated ones).

// By hand: the engine's own profile is remembered, so that end() can unbind its script object first.
bool js_talvik2dx_audioengine_AudioEngine_getDefaultProfile(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_audioengine_AudioEngine_getDefaultProfile",
                          js_talvik2dx_audioengine_log_source);
    if (argc != 0) return c.wrongCount();
    return talvik2d::returnEngineProfile(c, talvik2d::AudioEngine::getDefaultProfile());
}

// By hand: a name first (a number is its decimal text), an id only for a value that is no name; no overload does that.
bool js_talvik2dx_audioengine_AudioEngine_getProfile(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_audioengine_AudioEngine_getProfile",
                          js_talvik2dx_audioengine_log_source);
    if (argc != 1) return c.wrongCount();
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string name;
    if (talvik2d::jsval_to_std_string(cx, args[0], &name)) {
        return talvik2d::returnEngineProfile(c, talvik2d::AudioEngine::getProfile(name));
    }
    JS_ClearPendingException(cx);
    int32_t id = 0;
    if (!talvik2d::jsval_to_int32(cx, args[0], &id)) {
        return c.report(__LINE__, "js_talvik2dx_audioengine_AudioEngine_getProfile : Error processing arguments");
    }
    return talvik2d::returnEngineProfile(c, talvik2d::AudioEngine::getProfile(id));
}

// By hand: the script objects of the engine's profiles lose them before the engine frees them.
bool js_talvik2dx_audioengine_AudioEngine_end(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_audioengine_AudioEngine_end",
                          js_talvik2dx_audioengine_log_source);
    if (argc != 0) return c.wrongCount();
    for (talvik2d::AudioProfile* profile : talvik2d::engineProfiles())
        talvik2d::jsb_proxy_unroot_and_remove(cx, profile);
    talvik2d::engineProfiles().clear();
    talvik2d::AudioEngine::end();
    return c.done();
}
