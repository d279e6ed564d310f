// zq.GLNode: a node whose drawing calls the script's draw each frame, registered with the gl object under
// its own log source, not a core table's.
#include "scripting/js-bindings/manual/gl/GLNode.h"

#include <typeinfo>

#include "core_auto.hpp"
#include "renderer/Renderer.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace {

constexpr const char* kGLNodeLogSource = "scripting/js-bindings/manual/GLNode";

// By hand: the class is registered here, its reports under its own log source, not a core table's; create is uncounted.
bool js_talvik2dx_GLNode_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_GLNode_constructor", kGLNodeLogSource);
    if (argc != 0) return c.wrongCount(0);
    return c.construct(jsb::make<GLNode>(), "talvik2d::GLNode");
}

bool js_talvik2dx_GLNode_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_GLNode_ctor", kGLNodeLogSource);
    return c.adopt(jsb::make<GLNode>(), "talvik2d::GLNode");
}

bool js_talvik2dx_GLNode_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_GLNode_create", kGLNodeLogSource);
    GLNode* node = jsb::make<GLNode>();
    if (node) node->autorelease();
    return c.retNew(node, "talvik2d::GLNode");
}

} // namespace

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_inScriptDraw) return;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host ? host->getContext() : nullptr;
    if (!cx) return;
    JS::RootedObject global(cx, host->getGlobalObject());
    if (!global) return;
    JSAutoRealm realm(cx, global);
    JS::RootedValue self(cx, jsb::objectValue(cx, static_cast<Node*>(this)));
    if (!self.isObject()) return;
    JS::RootedObject obj(cx, &self.toObject());
    bool hasDraw = false;
    if (!JS_HasProperty(cx, obj, "draw", &hasDraw) || !hasDraw) return;
    JS::RootedValue draw(cx), result(cx);
    // The inherited node binding is no script drawing.
    if (!JS_GetProperty(cx, obj, "draw", &draw)) {
        jsb_report_pending_exception(cx);
        return;
    }
    if (draw.isObject() && JS_IsNativeFunction(&draw.toObject(), js_talvik2dx_Node_draw)) return;
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, transform);
    _inScriptDraw = true;
    {
        CallWatchdog::Call call;
        // A draw that fails is told of like any other entry's failure; the frame goes on.
        jsb_call_reporting(cx, obj, draw, JS::HandleValueArray::empty(), &result);
    }
    _inScriptDraw = false;
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void js_talvik2dx_GLNode_register(JSContext* cx, JS::HandleObject zq) {
    static const JSFunctionSpec methods[] = {
        JS_FN("ctor", js_talvik2dx_GLNode_ctor, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT), JS_FS_END};
    static const JSFunctionSpec statics[] = {
        JS_FN("create", js_talvik2dx_GLNode_create, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT), JS_FS_END};
    const jsb::ClassSpec spec{"zq",
                              "GLNode",
                              "GLNode",
                              typeid(GLNode).name(),
                              typeid(Node).name(),
                              js_talvik2dx_GLNode_constructor,
                              methods,
                              statics,
                              true,
                              true};
    jsb::registerClass(cx, zq, spec);
}

} // namespace talvik2d
