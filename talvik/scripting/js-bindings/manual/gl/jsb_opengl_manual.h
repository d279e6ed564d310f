#pragma once

// The hand-written functions of the script object "gl": entry points that fill output parameters, take
// arrays of object names or return text whose length only GL knows.
#include <string>
#include <vector>

#include <jsapi.h>

namespace talvik2d {

bool JSB_glGetSupportedExtensions(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glDeleteBuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glDeleteFramebuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glDeleteRenderbuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glDeleteTextures(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGenBuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGenFramebuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGenRenderbuffers(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGenTextures(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetActiveAttrib(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetActiveUniform(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetAttachedShaders(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetProgramInfoLog(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetProgramiv(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetShaderInfoLog(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetShaderSource(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetShaderiv(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetTexParameterfv(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glGetUniformfv(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_glShaderSource(JSContext* cx, unsigned argc, JS::Value* vp);

// The names of an extension list as "getSupportedExtensions" returns them: cut at every blank or comma and
// at the end, the character after a cut never cutting again.
std::vector<std::string> jsb_split_extension_names(const char* text);

} // namespace talvik2d
