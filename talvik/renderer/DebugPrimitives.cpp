#include "renderer/DebugPrimitives.h"

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Vec2.h"

namespace talvik2d {
namespace DebugPrimitives {

namespace {
struct DebugPrimitivesState {
    bool initialized = false;
    GLProgram* program = nullptr;
    int colorLocation = -1;
    int pointSizeLocation = -1;
    RgbaFloatColor color{1.0f, 1.0f, 1.0f, 1.0f};
    float pointSize = 1.0f;
};

DebugPrimitivesState& debugState() {
    static DebugPrimitivesState state;
    return state;
}

// Uses the program with the caller's matrices and the draw colour; false without a program.
bool debugPrimitivesBegin() {
    ensureInitialized();
    DebugPrimitivesState& s = debugState();
    if (!s.program) {
        log("DebugPrimitives: no program \"%s\"; nothing drawn", GLProgram::SHADER_NAME_POSITION_U_COLOR);
        return false;
    }
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    s.program->use();
    s.program->setUniformsForBuiltins();
    s.program->setUniformLocationWith4fv(s.colorLocation, &s.color.r, 1);
    glDispatch().BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void debugPrimitivesDraw(GLenum mode, const Vec2* points, unsigned int count) {
    glDispatch().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDispatch().DrawArrays(mode, 0, static_cast<GLsizei>(count));
    Renderer::countDrawCall(count);
}
} // namespace

void ensureInitialized() {
    DebugPrimitivesState& s = debugState();
    if (s.initialized) return;
    s.program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!s.program) return;
    s.program->retain();
    s.colorLocation = s.program->getUniformLocation("u_color");
    s.pointSizeLocation = s.program->getUniformLocation("u_pointSize");
    s.initialized = true;
}

void free() {
    DebugPrimitivesState& s = debugState();
    if (s.program) s.program->release();
    s.program = nullptr;
    s.initialized = false;
}

void setDrawColorBytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    debugState().color = RgbaFloatColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize) {
    debugState().pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

void drawPoint(const Vec2& point) {
    if (!debugPrimitivesBegin()) return;
    DebugPrimitivesState& s = debugState();
    s.program->setUniformLocationWith1f(s.pointSizeLocation, s.pointSize);
    debugPrimitivesDraw(GL_POINTS, &point, 1);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    if (!debugPrimitivesBegin()) return;
    const Vec2 points[2] = {origin, destination};
    debugPrimitivesDraw(GL_LINES, points, 2);
}

void drawPoly(const Vec2* points, unsigned int count, bool closed) {
    if (!points || count == 0 || !debugPrimitivesBegin()) return;
    debugPrimitivesDraw(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, count);
}

} // namespace DebugPrimitives
} // namespace talvik2d
