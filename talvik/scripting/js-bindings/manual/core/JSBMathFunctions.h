#pragma once

// Point, matrix and quaternion functions for scripts: plain functions over values (zq.pAdd, zq.math.mat4Multiply
// and so on), keeping nothing. Scripting code only: includes the engine's headers.
#include <jsapi.h>

namespace talvik2d {

// The point functions on zq.
void jsb_register_point_functions(JSContext* cx, JS::HandleObject zq);
// The matrix and quaternion functions on zq.math.
void jsb_register_math_functions(JSContext* cx, JS::HandleObject math);
// obbGetCorners, obbIntersectsObb and rayIntersectsObb on the global object, the same functions as on math.
void jsb_register_obb_globals(JSContext* cx, JS::HandleObject global, JS::HandleObject math);

bool js_talvik2dx_zqpAdd(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpSub(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpNeg(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpMult(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpMidpoint(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpDot(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpCross(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpPerp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpRPerp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpProject(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpRotate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpNormalize(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpClamp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpLengthSQ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpLength(JSContext* cx, unsigned argc, JS::Value* vp);
// Sets the enabled vertex attribute arrays of the GL state cache (bit i for array i).
bool js_talvik2dx_zqGLEnableVertexAttribs(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpDistanceSQ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqpDistance(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_talvik2dx_zqobbGetCorners(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqobbIntersects(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqrayIntersectsObb(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4CreateTranslation(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4CreateRotation(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4Multiply(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4MultiplyVec3(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4GetInversed(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4TransformVector(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqmat4TransformPoint(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_zqquatMultiply(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
