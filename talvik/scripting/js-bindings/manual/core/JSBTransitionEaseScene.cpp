// TransitionEaseScene is a second base of some transitions, never a script object's own class: its one
// function takes any transition and reaches that base through the transition's own class.
#include <string>

#include "core_auto.hpp"
#include "scene/actions/ActionInterval.h"
#include "scene/extras/TransitionScene.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

// By hand: `this` is any transition, its ease base reached by a cast; a table's `this` is its own class.
bool js_talvik2dx_TransitionEaseScene_easeActionWithAction(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const name = "js_talvik2dx_TransitionEaseScene_easeActionWithAction";
    talvik2d::jsb::Call c(cx, argc, vp, name, js_talvik2dx_log_source);
    auto* transition = c.self<talvik2d::TransitionScene>(__LINE__);
    if (!transition) return false;
    // A transition without the ease interface has nothing this function could call.
    auto* ease = dynamic_cast<talvik2d::TransitionEaseScene*>(transition);
    if (!ease) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    if (argc != 1) return c.wrongCount(1);
    talvik2d::jsb::Arg<talvik2d::ActionInterval*> action;
    if (!c.convert(__LINE__, action)) return false;
    return c.ret(ease->easeActionWithAction(action.get()));
}
