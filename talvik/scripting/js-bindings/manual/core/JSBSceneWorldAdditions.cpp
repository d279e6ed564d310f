// The scene's 3D physics world and navigation mesh: classes of later modules and a place after `ctor`,
// which core's class tables cannot name (core.places says where they go).
#include "core_places.hpp"

#include <string>

#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace sceneworlds {

constexpr const char* kSource = "scripting/js-bindings/manual/talvik2d_specifics";

struct SceneCall : jsb::Call {
    SceneCall(JSContext* cx, unsigned argc, JS::Value* vp, const char* name)
        : jsb::Call(cx, argc, vp, name, kSource), args(JS::CallArgsFromVp(argc, vp)) {}
    JS::CallArgs args;
};

// A setter of one object argument: this, the count, the argument, then the call.
template <class A, class Set> bool sceneSetter(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Set set) {
    SceneCall c(cx, argc, vp, name);
    auto* scene = c.self<Scene>(__LINE__);
    if (!scene) return false;
    if (argc != 1) return c.wrongCount(1);
    jsb::Arg<A> argument;
    if (!c.convert(__LINE__, argument)) return false;
    set(scene, argument.get());
    return c.done();
}

// By hand: as setPhysics3DDebugCamera, its place after `ctor` among the world functions.
bool js_talvik2dx_Scene_initWithPhysics(JSContext* cx, unsigned argc, JS::Value* vp) {
    SceneCall c(cx, argc, vp, "js_talvik2dx_Scene_initWithPhysics");
    auto* scene = c.self<Scene>(__LINE__);
    if (!scene) return false;
    if (argc != 0) return c.wrongCount(0);
    return c.ret(scene->initWithPhysics());
}

// By hand: the world is a class of a later module, reached by a cast; core's tables cannot name it.
bool js_talvik2dx_Scene_getPhysics3DWorld(JSContext* cx, unsigned argc, JS::Value* vp) {
    SceneCall c(cx, argc, vp, "js_talvik2dx_Scene_getPhysics3DWorld");
    auto* scene = c.self<Scene>(__LINE__);
    if (!scene) return false;
    if (argc != 0) return c.wrongCount(0);
    return c.ret(dynamic_cast<Physics3DWorld*>(scene->getPhysics3DWorld()));
}

// By hand: the mesh is a class of a later module, reached by a cast; core's tables cannot name it.
bool js_talvik2dx_Scene_getNavMesh(JSContext* cx, unsigned argc, JS::Value* vp) {
    SceneCall c(cx, argc, vp, "js_talvik2dx_Scene_getNavMesh");
    auto* scene = c.self<Scene>(__LINE__);
    if (!scene) return false;
    if (argc != 0) return c.wrongCount(0);
    return c.ret(dynamic_cast<NavMesh*>(scene->getNavMesh()));
}

#define JSB_PLACES_SCENEWORLDS
#include "core_places.inc"

} // namespace sceneworlds

} // namespace talvik2d
