#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"

#include <GLES2/gl2.h>

#include <jsapi.h>

#include "scripting/js-bindings/manual/gl/GLNode.h"
#include "scripting/js-bindings/manual/gl/JSBGLArguments.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_functions.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_manual.h"

namespace talvik2d {

namespace {

struct GLFunction {
    const char* name;
    JSNative native;
    unsigned length;
};

// In definition order: "getSupportedExtensions" first, then by entry point. Each length is the entry
// point's parameter count, whatever the script passes.
const GLFunction kFunctions[] = {
    {"getSupportedExtensions", JSB_glGetSupportedExtensions, 0},
    {"activeTexture", JSB_glActiveTexture, jsb_gl_param_count(&glActiveTexture)},
    {"_attachShader", JSB_glAttachShader, jsb_gl_param_count(&glAttachShader)},
    {"_bindAttribLocation", JSB_glBindAttribLocation, jsb_gl_param_count(&glBindAttribLocation)},
    {"_bindBuffer", JSB_glBindBuffer, jsb_gl_param_count(&glBindBuffer)},
    {"_bindFramebuffer", JSB_glBindFramebuffer, jsb_gl_param_count(&glBindFramebuffer)},
    {"_bindRenderbuffer", JSB_glBindRenderbuffer, jsb_gl_param_count(&glBindRenderbuffer)},
    {"_bindTexture", JSB_glBindTexture, jsb_gl_param_count(&glBindTexture)},
    {"blendColor", JSB_glBlendColor, jsb_gl_param_count(&glBlendColor)},
    {"blendEquation", JSB_glBlendEquation, jsb_gl_param_count(&glBlendEquation)},
    {"blendEquationSeparate", JSB_glBlendEquationSeparate, jsb_gl_param_count(&glBlendEquationSeparate)},
    {"blendFunc", JSB_glBlendFunc, jsb_gl_param_count(&glBlendFunc)},
    {"blendFuncSeparate", JSB_glBlendFuncSeparate, jsb_gl_param_count(&glBlendFuncSeparate)},
    {"bufferData", JSB_glBufferData, jsb_gl_param_count(&glBufferData)},
    {"bufferSubData", JSB_glBufferSubData, jsb_gl_param_count(&glBufferSubData)},
    {"checkFramebufferStatus", JSB_glCheckFramebufferStatus, jsb_gl_param_count(&glCheckFramebufferStatus)},
    {"clear", JSB_glClear, jsb_gl_param_count(&glClear)},
    {"clearColor", JSB_glClearColor, jsb_gl_param_count(&glClearColor)},
    {"clearDepthf", JSB_glClearDepthf, jsb_gl_param_count(&glClearDepthf)},
    {"clearStencil", JSB_glClearStencil, jsb_gl_param_count(&glClearStencil)},
    {"colorMask", JSB_glColorMask, jsb_gl_param_count(&glColorMask)},
    {"_compileShader", JSB_glCompileShader, jsb_gl_param_count(&glCompileShader)},
    {"compressedTexImage2D", JSB_glCompressedTexImage2D, jsb_gl_param_count(&glCompressedTexImage2D)},
    {"compressedTexSubImage2D", JSB_glCompressedTexSubImage2D, jsb_gl_param_count(&glCompressedTexSubImage2D)},
    {"copyTexImage2D", JSB_glCopyTexImage2D, jsb_gl_param_count(&glCopyTexImage2D)},
    {"copyTexSubImage2D", JSB_glCopyTexSubImage2D, jsb_gl_param_count(&glCopyTexSubImage2D)},
    {"_createProgram", JSB_glCreateProgram, jsb_gl_param_count(&glCreateProgram)},
    {"_createShader", JSB_glCreateShader, jsb_gl_param_count(&glCreateShader)},
    {"cullFace", JSB_glCullFace, jsb_gl_param_count(&glCullFace)},
    {"_deleteBuffer", JSB_glDeleteBuffers, jsb_gl_param_count(&glDeleteBuffers)},
    {"_deleteFramebuffer", JSB_glDeleteFramebuffers, jsb_gl_param_count(&glDeleteFramebuffers)},
    {"_deleteProgram", JSB_glDeleteProgram, jsb_gl_param_count(&glDeleteProgram)},
    {"_deleteRenderbuffer", JSB_glDeleteRenderbuffers, jsb_gl_param_count(&glDeleteRenderbuffers)},
    {"_deleteShader", JSB_glDeleteShader, jsb_gl_param_count(&glDeleteShader)},
    {"_deleteTexture", JSB_glDeleteTextures, jsb_gl_param_count(&glDeleteTextures)},
    {"depthFunc", JSB_glDepthFunc, jsb_gl_param_count(&glDepthFunc)},
    {"depthMask", JSB_glDepthMask, jsb_gl_param_count(&glDepthMask)},
    {"depthRangef", JSB_glDepthRangef, jsb_gl_param_count(&glDepthRangef)},
    {"detachShader", JSB_glDetachShader, jsb_gl_param_count(&glDetachShader)},
    {"disable", JSB_glDisable, jsb_gl_param_count(&glDisable)},
    {"disableVertexAttribArray", JSB_glDisableVertexAttribArray, jsb_gl_param_count(&glDisableVertexAttribArray)},
    {"drawArrays", JSB_glDrawArrays, jsb_gl_param_count(&glDrawArrays)},
    {"drawElements", JSB_glDrawElements, jsb_gl_param_count(&glDrawElements)},
    {"enable", JSB_glEnable, jsb_gl_param_count(&glEnable)},
    {"enableVertexAttribArray", JSB_glEnableVertexAttribArray, jsb_gl_param_count(&glEnableVertexAttribArray)},
    {"finish", JSB_glFinish, jsb_gl_param_count(&glFinish)},
    {"flush", JSB_glFlush, jsb_gl_param_count(&glFlush)},
    {"framebufferRenderbuffer", JSB_glFramebufferRenderbuffer, jsb_gl_param_count(&glFramebufferRenderbuffer)},
    {"framebufferTexture2D", JSB_glFramebufferTexture2D, jsb_gl_param_count(&glFramebufferTexture2D)},
    {"frontFace", JSB_glFrontFace, jsb_gl_param_count(&glFrontFace)},
    {"_createBuffer", JSB_glGenBuffers, jsb_gl_param_count(&glGenBuffers)},
    {"_createFramebuffer", JSB_glGenFramebuffers, jsb_gl_param_count(&glGenFramebuffers)},
    {"_createRenderbuffer", JSB_glGenRenderbuffers, jsb_gl_param_count(&glGenRenderbuffers)},
    {"_createTexture", JSB_glGenTextures, jsb_gl_param_count(&glGenTextures)},
    {"generateMipmap", JSB_glGenerateMipmap, jsb_gl_param_count(&glGenerateMipmap)},
    {"_getActiveAttrib", JSB_glGetActiveAttrib, jsb_gl_param_count(&glGetActiveAttrib)},
    {"_getActiveUniform", JSB_glGetActiveUniform, jsb_gl_param_count(&glGetActiveUniform)},
    {"_getAttachedShaders", JSB_glGetAttachedShaders, jsb_gl_param_count(&glGetAttachedShaders)},
    {"_getAttribLocation", JSB_glGetAttribLocation, jsb_gl_param_count(&glGetAttribLocation)},
    {"getError", JSB_glGetError, jsb_gl_param_count(&glGetError)},
    {"_getProgramInfoLog", JSB_glGetProgramInfoLog, jsb_gl_param_count(&glGetProgramInfoLog)},
    {"_getProgramParameter", JSB_glGetProgramiv, jsb_gl_param_count(&glGetProgramiv)},
    {"_getShaderInfoLog", JSB_glGetShaderInfoLog, jsb_gl_param_count(&glGetShaderInfoLog)},
    {"_getShaderSource", JSB_glGetShaderSource, jsb_gl_param_count(&glGetShaderSource)},
    {"_getShaderParameter", JSB_glGetShaderiv, jsb_gl_param_count(&glGetShaderiv)},
    {"getTexParameter", JSB_glGetTexParameterfv, jsb_gl_param_count(&glGetTexParameterfv)},
    {"_getUniformLocation", JSB_glGetUniformLocation, jsb_gl_param_count(&glGetUniformLocation)},
    {"_getUniform", JSB_glGetUniformfv, jsb_gl_param_count(&glGetUniformfv)},
    {"hint", JSB_glHint, jsb_gl_param_count(&glHint)},
    {"isBuffer", JSB_glIsBuffer, jsb_gl_param_count(&glIsBuffer)},
    {"isEnabled", JSB_glIsEnabled, jsb_gl_param_count(&glIsEnabled)},
    {"isFramebuffer", JSB_glIsFramebuffer, jsb_gl_param_count(&glIsFramebuffer)},
    {"isProgram", JSB_glIsProgram, jsb_gl_param_count(&glIsProgram)},
    {"isRenderbuffer", JSB_glIsRenderbuffer, jsb_gl_param_count(&glIsRenderbuffer)},
    {"isShader", JSB_glIsShader, jsb_gl_param_count(&glIsShader)},
    {"isTexture", JSB_glIsTexture, jsb_gl_param_count(&glIsTexture)},
    {"lineWidth", JSB_glLineWidth, jsb_gl_param_count(&glLineWidth)},
    {"_linkProgram", JSB_glLinkProgram, jsb_gl_param_count(&glLinkProgram)},
    {"pixelStorei", JSB_glPixelStorei, jsb_gl_param_count(&glPixelStorei)},
    {"polygonOffset", JSB_glPolygonOffset, jsb_gl_param_count(&glPolygonOffset)},
    {"readPixels", JSB_glReadPixels, jsb_gl_param_count(&glReadPixels)},
    {"releaseShaderCompiler", JSB_glReleaseShaderCompiler, jsb_gl_param_count(&glReleaseShaderCompiler)},
    {"renderbufferStorage", JSB_glRenderbufferStorage, jsb_gl_param_count(&glRenderbufferStorage)},
    {"sampleCoverage", JSB_glSampleCoverage, jsb_gl_param_count(&glSampleCoverage)},
    {"scissor", JSB_glScissor, jsb_gl_param_count(&glScissor)},
    {"_shaderSource", JSB_glShaderSource, jsb_gl_param_count(&glShaderSource)},
    {"stencilFunc", JSB_glStencilFunc, jsb_gl_param_count(&glStencilFunc)},
    {"stencilFuncSeparate", JSB_glStencilFuncSeparate, jsb_gl_param_count(&glStencilFuncSeparate)},
    {"stencilMask", JSB_glStencilMask, jsb_gl_param_count(&glStencilMask)},
    {"stencilMaskSeparate", JSB_glStencilMaskSeparate, jsb_gl_param_count(&glStencilMaskSeparate)},
    {"stencilOp", JSB_glStencilOp, jsb_gl_param_count(&glStencilOp)},
    {"stencilOpSeparate", JSB_glStencilOpSeparate, jsb_gl_param_count(&glStencilOpSeparate)},
    {"_texImage2D", JSB_glTexImage2D, jsb_gl_param_count(&glTexImage2D)},
    {"texParameterf", JSB_glTexParameterf, jsb_gl_param_count(&glTexParameterf)},
    {"texParameteri", JSB_glTexParameteri, jsb_gl_param_count(&glTexParameteri)},
    {"_texSubImage2D", JSB_glTexSubImage2D, jsb_gl_param_count(&glTexSubImage2D)},
    {"uniform1f", JSB_glUniform1f, jsb_gl_param_count(&glUniform1f)},
    {"uniform1fv", JSB_glUniform1fv, jsb_gl_param_count(&glUniform1fv)},
    {"uniform1i", JSB_glUniform1i, jsb_gl_param_count(&glUniform1i)},
    {"uniform1iv", JSB_glUniform1iv, jsb_gl_param_count(&glUniform1iv)},
    {"uniform2f", JSB_glUniform2f, jsb_gl_param_count(&glUniform2f)},
    {"uniform2fv", JSB_glUniform2fv, jsb_gl_param_count(&glUniform2fv)},
    {"uniform2i", JSB_glUniform2i, jsb_gl_param_count(&glUniform2i)},
    {"uniform2iv", JSB_glUniform2iv, jsb_gl_param_count(&glUniform2iv)},
    {"uniform3f", JSB_glUniform3f, jsb_gl_param_count(&glUniform3f)},
    {"uniform3fv", JSB_glUniform3fv, jsb_gl_param_count(&glUniform3fv)},
    {"uniform3i", JSB_glUniform3i, jsb_gl_param_count(&glUniform3i)},
    {"uniform3iv", JSB_glUniform3iv, jsb_gl_param_count(&glUniform3iv)},
    {"uniform4f", JSB_glUniform4f, jsb_gl_param_count(&glUniform4f)},
    {"uniform4fv", JSB_glUniform4fv, jsb_gl_param_count(&glUniform4fv)},
    {"uniform4i", JSB_glUniform4i, jsb_gl_param_count(&glUniform4i)},
    {"uniform4iv", JSB_glUniform4iv, jsb_gl_param_count(&glUniform4iv)},
    {"uniformMatrix2fv", JSB_glUniformMatrix2fv, jsb_gl_param_count(&glUniformMatrix2fv)},
    {"uniformMatrix3fv", JSB_glUniformMatrix3fv, jsb_gl_param_count(&glUniformMatrix3fv)},
    {"uniformMatrix4fv", JSB_glUniformMatrix4fv, jsb_gl_param_count(&glUniformMatrix4fv)},
    {"_useProgram", JSB_glUseProgram, jsb_gl_param_count(&glUseProgram)},
    {"_validateProgram", JSB_glValidateProgram, jsb_gl_param_count(&glValidateProgram)},
    {"vertexAttrib1f", JSB_glVertexAttrib1f, jsb_gl_param_count(&glVertexAttrib1f)},
    {"vertexAttrib1fv", JSB_glVertexAttrib1fv, jsb_gl_param_count(&glVertexAttrib1fv)},
    {"vertexAttrib2f", JSB_glVertexAttrib2f, jsb_gl_param_count(&glVertexAttrib2f)},
    {"vertexAttrib2fv", JSB_glVertexAttrib2fv, jsb_gl_param_count(&glVertexAttrib2fv)},
    {"vertexAttrib3f", JSB_glVertexAttrib3f, jsb_gl_param_count(&glVertexAttrib3f)},
    {"vertexAttrib3fv", JSB_glVertexAttrib3fv, jsb_gl_param_count(&glVertexAttrib3fv)},
    {"vertexAttrib4f", JSB_glVertexAttrib4f, jsb_gl_param_count(&glVertexAttrib4f)},
    {"vertexAttrib4fv", JSB_glVertexAttrib4fv, jsb_gl_param_count(&glVertexAttrib4fv)},
    {"vertexAttribPointer", JSB_glVertexAttribPointer, jsb_gl_param_count(&glVertexAttribPointer)},
    {"viewport", JSB_glViewport, jsb_gl_param_count(&glViewport)},
};

} // namespace

void jsb_opengl_register(JSContext* cx, JS::Handle<JSObject*> global) {
    JS::RootedObject gl(cx, JS_NewPlainObject(cx));
    JS::RootedValue glValue(cx);
    if (gl) glValue.setObject(*gl);
    JS::RootedObject zq(cx);
    if (!gl || !JS_SetProperty(cx, global, "gl", glValue) || !jsb_get_or_create_object(cx, global, "zq", &zq)) {
        jsb_report_pending_exception(cx);
        return;
    }
    constexpr unsigned kAttributes = JSPROP_READONLY | JSPROP_PERMANENT | JSPROP_ENUMERATE;
    for (const GLFunction& function : kFunctions) {
        if (!JS_DefineFunction(cx, gl, function.name, function.native, function.length, kAttributes)) break;
    }
    js_talvik2dx_GLNode_register(cx, zq);
    // A failed definition leaves its exception for the start-up to see in the log.
    jsb_report_pending_exception(cx);
}

} // namespace talvik2d
