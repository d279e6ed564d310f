// The hand-written "gl" call wrappers the entry-point tables (auto/gl) cannot say (data checked against the
// bound buffer, draw calls checked against the enabled arrays, a print), and the pixel rectangle check of the
// tables' {pixels} form. GL is called directly, past the renderer's cached state.
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gl_functions.hpp"
#include "runtime/Limits.h"
#include "scripting/js-bindings/manual/gl/JSBGLArguments.h"
#include "scripting/js-bindings/manual/gl/jsb_gl_runtime.hpp"

namespace talvik2d {

namespace {

const char* const kJsbOpenglFunctionsSource = "scripting/js-bindings/manual/jsb_opengl_functions";

uint64_t mulSaturated(uint64_t a, uint64_t b) {
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

uint64_t addSaturated(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// Whether the space-separated extension list of the current context names `extension`.
bool hasExtension(const char* extension) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list) return false;
    size_t length = std::strlen(extension);
    for (const char* at = std::strstr(list, extension); at; at = std::strstr(at + 1, extension)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

int glMajorVersion() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d", &major) != 1) return 2;
    return major;
}

// How rows of client pixels are laid out: the alignment, and where the context has them (OpenGL ES 3 or
// the subimage extensions) the row length and skips, which make GL read or write further into memory.
struct PixelLayout {
    GLint alignment = 4;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
};

PixelLayout pixelLayout(bool pack) {
    constexpr GLenum kPackRowLength = 0x0D02, kPackSkipRows = 0x0D03, kPackSkipPixels = 0x0D04;
    constexpr GLenum kUnpackRowLength = 0x0CF2, kUnpackSkipRows = 0x0CF3, kUnpackSkipPixels = 0x0CF4;
    PixelLayout layout;
    glGetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &layout.alignment);
    if (glMajorVersion() >= 3 || hasExtension(pack ? "GL_NV_pack_subimage" : "GL_EXT_unpack_subimage")) {
        glGetIntegerv(pack ? kPackRowLength : kUnpackRowLength, &layout.rowLength);
        glGetIntegerv(pack ? kPackSkipRows : kUnpackSkipRows, &layout.skipRows);
        glGetIntegerv(pack ? kPackSkipPixels : kUnpackSkipPixels, &layout.skipPixels);
    }
    return layout;
}

// Bytes of one pixel of client data; 0 for a format and type whose size is not known here.
unsigned pixelBytes(GLenum format, GLenum type) {
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case 0x8368: // GL_UNSIGNED_INT_2_10_10_10_REV
    case 0x8C3B: // GL_UNSIGNED_INT_10F_11F_11F_REV
    case 0x8C3E: // GL_UNSIGNED_INT_5_9_9_9_REV
    case 0x84FA: // GL_UNSIGNED_INT_24_8
        return 4;
    case 0x8DAD: // GL_FLOAT_32_UNSIGNED_INT_24_8_REV
        return 8;
    default:
        break;
    }
    unsigned componentBytes = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        componentBytes = 1;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case 0x140B: // GL_HALF_FLOAT
    case 0x8D61: // GL_HALF_FLOAT_OES
        componentBytes = 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        componentBytes = 4;
        break;
    default:
        return 0;
    }
    unsigned components = 0;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case 0x1901: // GL_STENCIL_INDEX
    case 0x1903: // GL_RED
    case 0x8D94: // GL_RED_INTEGER
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
    case 0x8227: // GL_RG
    case 0x8228: // GL_RG_INTEGER
        components = 2;
        break;
    case GL_RGB:
    case 0x8D98: // GL_RGB_INTEGER
        components = 3;
        break;
    case GL_RGBA:
    case 0x8D99: // GL_RGBA_INTEGER
    case 0x80E1: // GL_BGRA_EXT
        components = 4;
        break;
    default:
        return 0;
    }
    return components * componentBytes;
}

// The bytes GL touches for a width x height rectangle of client pixels; false when the format and type
// are not known (the call is refused rather than let GL run past the array).
bool pixelRectangleBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, bool pack, uint64_t* bytes) {
    unsigned size = pixelBytes(format, type);
    if (size == 0) return false;
    *bytes = 0;
    if (width <= 0 || height <= 0) return true; // GL reads or writes nothing
    PixelLayout layout = pixelLayout(pack);
    uint64_t alignment = layout.alignment > 0 ? static_cast<uint64_t>(layout.alignment) : 1;
    uint64_t rowPixels = layout.rowLength > 0 ? static_cast<uint64_t>(layout.rowLength) : static_cast<uint64_t>(width);
    uint64_t rowBytes = mulSaturated(rowPixels, size);
    uint64_t stride = mulSaturated(addSaturated(rowBytes, alignment - 1) / alignment, alignment);
    uint64_t rowsBefore = static_cast<uint64_t>(layout.skipRows > 0 ? layout.skipRows : 0) + uint64_t(height - 1);
    uint64_t lastRow = mulSaturated(addSaturated(static_cast<uint64_t>(layout.skipPixels > 0 ? layout.skipPixels : 0),
                                                 static_cast<uint64_t>(width)),
                                    size);
    *bytes = addSaturated(mulSaturated(rowsBefore, stride), lastRow);
    return true;
}

// The binding query of a buffer target; 0 for targets not known here.
GLenum bufferBindingOf(GLenum target) {
    switch (target) {
    case GL_ARRAY_BUFFER:
        return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case 0x88EB: // GL_PIXEL_PACK_BUFFER
        return 0x88ED;
    case 0x88EC: // GL_PIXEL_UNPACK_BUFFER
        return 0x88EF;
    case 0x8F36: // GL_COPY_READ_BUFFER
    case 0x8F37: // GL_COPY_WRITE_BUFFER
        return target;
    case 0x8A11: // GL_UNIFORM_BUFFER
        return 0x8A28;
    case 0x8C8E: // GL_TRANSFORM_FEEDBACK_BUFFER
        return 0x8C8F;
    default:
        return 0;
    }
}

// The size of the buffer bound to `target`; false when none is bound or the target is not known here.
bool boundBufferSize(GLenum target, GLint* size) {
    GLenum binding = bufferBindingOf(target);
    if (binding == 0) return false;
    GLint name = 0;
    glGetIntegerv(binding, &name);
    if (name == 0) return false;
    *size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, size);
    return true;
}

// Bytes of one component of a vertex attribute array of the given type.
uint64_t attributeComponentBytes(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case 0x8D61: // GL_HALF_FLOAT_OES
        return 2;
    default:
        return 4;
    }
}

// Every enabled attribute array must come from a bound buffer that holds `vertices` vertices: an
// attribute left without one (its buffer deleted, or enabled afterwards) has GL take its offset as a
// client memory address. Vertex counts of 0 only need the bindings.
bool checkDrawAttributes(JSContext* cx, const char* binding, uint64_t vertices) {
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    GLint failedIndex = -1;
    bool unbound = false;
    uint64_t needed = 0;
    GLint bufferSize = 0;
    for (GLint index = 0; index < attributes && failedIndex < 0; ++index) {
        GLuint attribute = static_cast<GLuint>(index);
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled) continue;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0) {
            failedIndex = index;
            unbound = true;
            break;
        }
        if (vertices == 0) continue;
        GLint components = 0, type = 0, stride = 0;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        GLvoid* pointer = nullptr;
        glGetVertexAttribPointerv(attribute, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        uint64_t element =
            uint64_t(components > 0 ? components : 0) * attributeComponentBytes(static_cast<GLenum>(type));
        uint64_t step = stride > 0 ? uint64_t(stride) : element;
        uint64_t offset = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
        needed = addSaturated(addSaturated(offset, mulSaturated(step, vertices - 1)), element);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
        bufferSize = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bufferSize);
        if (needed > static_cast<uint64_t>(bufferSize > 0 ? bufferSize : 0)) failedIndex = index;
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    if (failedIndex < 0) return true;
    if (unbound)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "Vertex attribute %d is enabled without an array buffer", failedIndex);
    JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                "Vertex attribute %d reads past its array buffer: %d bytes, %llu needed", failedIndex,
                                bufferSize, static_cast<unsigned long long>(needed));
}

// The highest index among the first `count` indices of the view, which holds them all.
uint64_t highestIndex(const void* indices, GLsizei count, unsigned indexBytes) {
    uint64_t highest = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(indices);
    for (GLsizei i = 0; i < count; ++i) {
        uint64_t index = 0;
        if (indexBytes == 1) {
            index = bytes[i];
        } else if (indexBytes == 2) {
            uint16_t value;
            std::memcpy(&value, bytes + size_t(i) * 2, 2);
            index = value;
        } else {
            uint32_t value;
            std::memcpy(&value, bytes + size_t(i) * 4, 4);
            index = value;
        }
        if (index > highest) highest = index;
    }
    return highest;
}

} // namespace

// The rectangle GL reads or writes must lie in the view: a format and type not known here are refused rather
// than let GL run past it.
bool gl::pixelsFit(JSContext* cx, const char* source, const char* binding, GLsizei width, GLsizei height, GLenum format,
                   GLenum type, bool pack, size_t available) {
    uint64_t needed = 0;
    if (!pixelRectangleBytes(width, height, format, type, pack, &needed))
        JSB_REPORT_ERROR_AND_RETURN(cx, source, binding, "Unsupported pixel format or type: 0x%x, 0x%x", format, type);
    if (needed > available) return gl::reportViewTooSmall(cx, source, binding, available, needed);
    return true;
}

// By hand: the data must lie inside the bound buffer, a check against GL's state.
bool JSB_glBufferSubData(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glBufferSubData";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLenum, GLintptr, const void*> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglFunctionsSource, binding)) return false;
    GLintptr offset = arguments.at<1>().value;
    size_t bytes = arguments.at<2>().byteLength();
    GLint bufferSize = 0;
    if (boundBufferSize(arguments.at<0>().value, &bufferSize) &&
        (offset < 0 || addSaturated(static_cast<uint64_t>(offset), bytes) > static_cast<uint64_t>(bufferSize)))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "Data outside the bound buffer: offset %ld, %zu bytes, size %d",
                                    static_cast<long>(offset), bytes, bufferSize);
    auto size = static_cast<GLsizeiptr>(bytes);
    arguments.apply([size](GLenum target, GLintptr at, const void* data) { glBufferSubData(target, at, size, data); });
    args.rval().setUndefined();
    return true;
}

// By hand: the count is held to the vertex limit and every enabled array must hold the vertices drawn.
bool JSB_glDrawArrays(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glDrawArrays";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLenum, GLint, GLsizei> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglFunctionsSource, binding)) return false;
    GLint first = arguments.at<1>().value;
    GLsizei count = arguments.at<2>().value;
    // With no array enabled no buffer bounds the count, yet every vertex runs the vertex stage.
    if (count > limits::DRAW_VERTICES)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "Vertex count past the limit: %d, at most %lld", count,
                                    static_cast<long long>(limits::DRAW_VERTICES));
    // Negative values are GL's own errors; nothing is read then.
    uint64_t vertices = first >= 0 && count > 0 ? uint64_t(first) + uint64_t(count) : 0;
    if (!checkDrawAttributes(cx, binding, vertices)) return false;
    arguments.apply(glDrawArrays);
    args.rval().setUndefined();
    return true;
}

// By hand: the indices come from the view, checked for type and length and against the enabled arrays.
bool JSB_glDrawElements(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glDrawElements";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLenum, GLsizei, GLenum, const void*> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglFunctionsSource, binding)) return false;
    // With an element array buffer bound GL would take the view's address as an offset into that buffer.
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (elementBuffer != 0)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "Indices come from the ArrayBufferView: no element array buffer may be bound");
    GLenum type = arguments.at<2>().value;
    unsigned indexBytes = type == GL_UNSIGNED_BYTE    ? 1
                          : type == GL_UNSIGNED_SHORT ? 2
                          : type == GL_UNSIGNED_INT   ? 4
                                                      : 0;
    if (indexBytes == 0)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding, "Unsupported index type: 0x%x", type);
    GLsizei count = arguments.at<1>().value;
    uint64_t needed = count > 0 ? uint64_t(count) * indexBytes : 0;
    size_t available = arguments.at<3>().byteLength();
    if (needed > available) return gl::reportViewTooSmall(cx, kJsbOpenglFunctionsSource, binding, available, needed);
    uint64_t vertices = 0;
    if (count > 0) {
        JS::AutoCheckCannotGC nogc;
        vertices = highestIndex(arguments.get<3>(nogc), count, indexBytes) + 1;
    }
    if (!checkDrawAttributes(cx, binding, vertices)) return false;
    arguments.apply(glDrawElements);
    args.rval().setUndefined();
    return true;
}

// By hand: it writes the name to standard output before asking GL.
bool JSB_glGetUniformLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLuint, const GLchar*> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglFunctionsSource, "JSB_glGetUniformLocation")) return false;
    std::printf("%s ", arguments.at<1>().value);
    GLint location = arguments.apply(glGetUniformLocation);
    args.rval().setInt32(location);
    return true;
}

// By hand: the offset must lie in the bound array buffer, or GL would read client memory.
bool JSB_glVertexAttribPointer(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glVertexAttribPointer";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLuint, GLint, GLenum, GLboolean, GLsizei, GLint> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglFunctionsSource, binding)) return false;
    // Without a bound array buffer GL would take the offset as a client memory address.
    GLint bufferSize = 0;
    if (!boundBufferSize(GL_ARRAY_BUFFER, &bufferSize))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "No array buffer bound: the offset needs one");
    GLint offset = arguments.at<5>().value;
    if (offset < 0 || offset > bufferSize)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglFunctionsSource, binding,
                                    "Offset outside the bound array buffer: %d, size %d", offset, bufferSize);
    arguments.apply([](GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLint at) {
        glVertexAttribPointer(index, size, type, normalized, stride,
                              reinterpret_cast<const void*>(static_cast<intptr_t>(at)));
    });
    args.rval().setUndefined();
    return true;
}

} // namespace talvik2d
