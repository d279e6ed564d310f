// Opens an offscreen GLES2 context, draws a shaded triangle and writes the frame as a PNG.
#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "talvik2d.h"

namespace {

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        return 0;
    }
    return shader;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = "talvik-demo.png";
    int size = 256;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) out = argv[++i];
        else if (!std::strcmp(argv[i], "--help")) {
            std::printf("usage: talvik-demo [--screenshot FILE]\n");
            return 0;
        }
    }
    auto ctx = talvik2d::EGLOffscreenContext::create(size, size);
    if (!ctx) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", talvik2d::EGLOffscreenContext::lastError().c_str());
        return 1;
    }
    std::printf("renderer: %s\n", ctx->renderer().c_str());

    const char* vs = "attribute vec2 a_position; attribute vec3 a_color; varying vec3 v_color;\n"
                     "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
    const char* fs = "precision mediump float; varying vec3 v_color;\n"
                     "void main() { gl_FragColor = vec4(v_color, 1.0); }\n";
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 1;
    glAttachShader(program, v);
    glAttachShader(program, f);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return 1;

    const float verts[] = {0.0f, 0.8f, 1, 0.3f, 0.2f, -0.8f, -0.7f, 0.2f, 0.8f, 0.3f, 0.8f, -0.7f, 0.2f, 0.4f, 1};
    glViewport(0, 0, size, size);
    glClearColor(0.1f, 0.1f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), verts);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), verts + 2);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();

    auto pixels = ctx->readPixels();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, out.c_str(), 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
