// setUniformVec2v and setUniformVec3v: the state keeps the pointer it is given and reads it at every apply, so
// the vectors are copied into a uniform callback that owns them for as long as the state keeps the value.
#include <string>
#include <vector>

#include <js/Array.h>

#include "core_auto.hpp"
#include "renderer/GLProgramState.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace {

// An array of vectors ({x, y} or {x, y, z}) flattened into floats.
template <class V, int N> struct VectorList {
    std::vector<float> value;
    talvik2d::jsb::Converted from(JSContext* cx, JS::HandleValue v) {
        bool isArray = false;
        uint32_t length = 0;
        if (!v.isObject()) return talvik2d::jsb::Converted::Failed;
        JS::RootedObject array(cx, &v.toObject());
        if (!JS::IsArrayObject(cx, array, &isArray) || !isArray || !talvik2d::jsb_array_length(cx, array, &length)) {
            return talvik2d::jsb::Converted::Failed;
        }
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            V vector;
            if (!JS_GetElement(cx, array, i, &element) || !talvik2d::jsb::fromScript(cx, element, &vector)) {
                return talvik2d::jsb::Converted::Failed;
            }
            value.push_back(vector.x);
            value.push_back(vector.y);
            if constexpr (N == 3) value.push_back(vector.z);
        }
        return talvik2d::jsb::Converted::Ok;
    }
};

template <int N> talvik2d::UniformSetting::Callback ownedValues(std::vector<float> values, ssize_t count) {
    return [values = std::move(values), count](talvik2d::GLProgram* program, talvik2d::GLProgram::Uniform* uniform) {
        if (!program || !uniform || count == 0) return;
        auto n = static_cast<unsigned int>(count);
        if constexpr (N == 2)
            program->setUniformLocationWith2fv(uniform->location, values.data(), n);
        else
            program->setUniformLocationWith3fv(uniform->location, values.data(), n);
    };
}

// Forms (location, count, vectors) then (name, count, vectors); a count beyond the vectors never applies.
template <class V, int N> bool setVectors(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    talvik2d::jsb::Call c(cx, argc, vp, name, js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::GLProgramState>(__LINE__);
    if (!self) return false;
    if (argc != 3) return c.wrongCount();
    // One form keyed by location or by name: applied (1), not applied (0) or failed (-1).
    auto form = [&](auto key) {
        talvik2d::jsb::Arg<long> count;
        VectorList<V, N> values;
        talvik2d::jsb::Tried tried = c.tryConvert(key, count, values);
        if (tried == talvik2d::jsb::Tried::Abort) return -1;
        if (tried != talvik2d::jsb::Tried::Ok || count.get() < 0 ||
            static_cast<size_t>(count.get()) * N > values.value.size()) {
            return 0;
        }
        self->setUniformCallback(key.get(), ownedValues<N>(std::move(values.value), count.get()));
        return 1;
    };
    int applied = form(talvik2d::jsb::Arg<int>());
    if (applied == 0) applied = form(talvik2d::jsb::Arg<std::string>());
    if (applied < 0) return false;
    return applied > 0 ? c.done() : c.wrongCount();
}

} // namespace

// By hand (both): the vectors are copied into a callback the state keeps, and a count past them never applies.
bool js_talvik2dx_GLProgramState_setUniformVec2v(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setVectors<talvik2d::Vec2, 2>(cx, argc, vp, "js_talvik2dx_GLProgramState_setUniformVec2v");
}

bool js_talvik2dx_GLProgramState_setUniformVec3v(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setVectors<talvik2d::Vec3, 3>(cx, argc, vp, "js_talvik2dx_GLProgramState_setUniformVec3v");
}
