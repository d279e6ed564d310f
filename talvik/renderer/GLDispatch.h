#pragma once

// Included only by the renderer, the platform views and the scripts' GL bindings: the engine calls GL
// through this table so tests can wrap entries to count or record calls.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace talvik2d {

// Every OpenGL ES 2.0 core entry point, named without its "gl" prefix.
// clang-format off
#define TALVIK_GL_CORE_ENTRIES(X) \
    X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) \
    X(BindTexture) X(BlendColor) X(BlendEquation) X(BlendEquationSeparate) X(BlendFunc) X(BlendFuncSeparate) \
    X(BufferData) X(BufferSubData) X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(ClearDepthf) \
    X(ClearStencil) X(ColorMask) X(CompileShader) X(CompressedTexImage2D) X(CompressedTexSubImage2D) \
    X(CopyTexImage2D) X(CopyTexSubImage2D) X(CreateProgram) X(CreateShader) X(CullFace) X(DeleteBuffers) \
    X(DeleteFramebuffers) X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) X(DeleteTextures) X(DepthFunc) \
    X(DepthMask) X(DepthRangef) X(DetachShader) X(Disable) X(DisableVertexAttribArray) X(DrawArrays) \
    X(DrawElements) X(Enable) X(EnableVertexAttribArray) X(Finish) X(Flush) X(FramebufferRenderbuffer) \
    X(FramebufferTexture2D) X(FrontFace) X(GenBuffers) X(GenerateMipmap) X(GenFramebuffers) X(GenRenderbuffers) \
    X(GenTextures) X(GetActiveAttrib) X(GetActiveUniform) X(GetAttachedShaders) X(GetAttribLocation) \
    X(GetBooleanv) X(GetBufferParameteriv) X(GetError) X(GetFloatv) X(GetFramebufferAttachmentParameteriv) \
    X(GetIntegerv) X(GetProgramiv) X(GetProgramInfoLog) X(GetRenderbufferParameteriv) X(GetShaderiv) \
    X(GetShaderInfoLog) X(GetShaderPrecisionFormat) X(GetShaderSource) X(GetString) X(GetTexParameterfv) \
    X(GetTexParameteriv) X(GetUniformfv) X(GetUniformiv) X(GetUniformLocation) X(GetVertexAttribfv) \
    X(GetVertexAttribiv) X(GetVertexAttribPointerv) X(Hint) X(IsBuffer) X(IsEnabled) X(IsFramebuffer) \
    X(IsProgram) X(IsRenderbuffer) X(IsShader) X(IsTexture) X(LineWidth) X(LinkProgram) X(PixelStorei) \
    X(PolygonOffset) X(ReadPixels) X(ReleaseShaderCompiler) X(RenderbufferStorage) X(SampleCoverage) X(Scissor) \
    X(ShaderBinary) X(ShaderSource) X(StencilFunc) X(StencilFuncSeparate) X(StencilMask) X(StencilMaskSeparate) \
    X(StencilOp) X(StencilOpSeparate) X(TexImage2D) X(TexParameterf) X(TexParameterfv) X(TexParameteri) \
    X(TexParameteriv) X(TexSubImage2D) X(Uniform1f) X(Uniform1fv) X(Uniform1i) X(Uniform1iv) X(Uniform2f) \
    X(Uniform2fv) X(Uniform2i) X(Uniform2iv) X(Uniform3f) X(Uniform3fv) X(Uniform3i) X(Uniform3iv) X(Uniform4f) \
    X(Uniform4fv) X(Uniform4i) X(Uniform4iv) X(UniformMatrix2fv) X(UniformMatrix3fv) X(UniformMatrix4fv) \
    X(UseProgram) X(ValidateProgram) X(VertexAttrib1f) X(VertexAttrib1fv) X(VertexAttrib2f) X(VertexAttrib2fv) \
    X(VertexAttrib3f) X(VertexAttrib3fv) X(VertexAttrib4f) X(VertexAttrib4fv) X(VertexAttribPointer) X(Viewport)

// Extension entry points, fetched from the platform loader; null where the driver has none.
#define TALVIK_GL_EXTENSION_ENTRIES(X) \
    X(GenVertexArraysOES, PFNGLGENVERTEXARRAYSOESPROC) \
    X(BindVertexArrayOES, PFNGLBINDVERTEXARRAYOESPROC) \
    X(DeleteVertexArraysOES, PFNGLDELETEVERTEXARRAYSOESPROC) \
    X(IsVertexArrayOES, PFNGLISVERTEXARRAYOESPROC) \
    X(MapBufferOES, PFNGLMAPBUFFEROESPROC) \
    X(UnmapBufferOES, PFNGLUNMAPBUFFEROESPROC) \
    X(DiscardFramebufferEXT, PFNGLDISCARDFRAMEBUFFEREXTPROC)
// clang-format on

// A thin table of GL entry points. The process-wide table starts filled with the real functions;
// a test may replace entries and must put them back.
struct GLDispatch {
#define TALVIK_GL_CORE_MEMBER(name) decltype(&::gl##name) name = &::gl##name;
#define TALVIK_GL_EXTENSION_MEMBER(name, type) type name = nullptr;
    TALVIK_GL_CORE_ENTRIES(TALVIK_GL_CORE_MEMBER)
    TALVIK_GL_EXTENSION_ENTRIES(TALVIK_GL_EXTENSION_MEMBER)
#undef TALVIK_GL_CORE_MEMBER
#undef TALVIK_GL_EXTENSION_MEMBER

    // The real functions: core entries linked in, extension entries from the platform loader.
    static GLDispatch real();
};

// The table the engine calls through.
GLDispatch& glDispatch();

// The heap the driver takes inside GL calls (llvmpipe's bins, buffer and texture storage), apart from the
// engine's: once started, every entry of the table reads the C library's heap in use before and after the
// call. Costs two heap walks a GL call: for measuring runs only (the player's --driver-heap). Main thread only;
// GL called around the table (and other threads' heap changes during a call) is not told apart.
class GLHeapProbe {
public:
    // Wraps the table's entries from now on (the counts go on from where they were).
    static void start();
    // Puts the table's entries back as they were at start().
    static void stop();
    static bool isRunning();
    // What GL calls took from the heap so far, net of what they gave back; and the most that ever was.
    static long long heldBytes();
    static long long mostHeldBytes();
};

} // namespace talvik2d
