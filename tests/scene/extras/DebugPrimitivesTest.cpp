#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "kit/GLRecorder.h"
#include "kit/LogCapture.h"
#include "kit/SceneRenderKit.h"
#include "renderer/DebugPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "runtime/Vec2.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class DebugPrimitivesTest : public testkit::SceneRenderTest {};

TEST_F(DebugPrimitivesTest, EachCallDrawsOnceInItsModeAndComesBackAfterFree) {
    drawFrame(Scene::create());
    const Vec2 points[] = {Vec2(10, 10), Vec2(100, 10), Vec2(50, 80)};
    struct Expected {
        GLenum mode;
        int count;
    };
    const Expected expected[] = {{GL_LINE_STRIP, 3}, {GL_LINE_LOOP, 3}, {GL_LINES, 2}, {GL_POINTS, 1}, {GL_LINES, 2}};
    testkit::GLRecorder recorder;
    DebugPrimitives::setDrawColorBytes(255, 0, 0, 128);
    DebugPrimitives::drawPoly(points, 3, false);
    DebugPrimitives::drawPoly(points, 3, true);
    DebugPrimitives::drawLine(points[0], points[1]);
    DebugPrimitives::setPointSize(2);
    DebugPrimitives::drawPoint(points[2]);
    DebugPrimitives::free();
    DebugPrimitives::drawLine(points[0], points[2]); // takes the program from the cache again
    const std::vector<testkit::GLCall> draws = recorder.callsTo("glDrawArrays");
    ASSERT_EQ(draws.size(), std::size(expected));
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].args[0], expected[i].mode) << i;
        EXPECT_EQ(draws[i].args[2], expected[i].count) << i;
    }
    DebugPrimitives::free();
}

// A cache without the flat-colour program (a game replaced or dropped it): every call draws nothing and
// says so, and drawing comes back once the program is there again.
TEST_F(DebugPrimitivesTest, WithoutItsProgramNothingIsDrawnAndEachCallLogsALine) {
    drawFrame(Scene::create());
    GLProgramCache* cache = GLProgramCache::getInstance();
    const std::string key = GLProgram::SHADER_NAME_POSITION_U_COLOR;
    GLProgram* program = cache->getGLProgram(key);
    ASSERT_NE(program, nullptr);
    program->retain();
    DebugPrimitives::free();
    cache->addGLProgram(nullptr, key); // takes it out
    const Vec2 points[] = {Vec2(10, 10), Vec2(100, 10), Vec2(50, 80)};
    testkit::GLRecorder recorder;
    const std::string logged = testkit::capturedLog([&] {
        DebugPrimitives::drawLine(points[0], points[1]);
        DebugPrimitives::drawPoly(points, 3, true);
        DebugPrimitives::drawPoint(points[2]);
    });
    EXPECT_EQ(recorder.count("glDrawArrays"), 0);
    size_t lines = 0;
    for (size_t at = logged.find("no program \"ShaderPosition_uColor\""); at != std::string::npos;
         at = logged.find("no program", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << logged;

    cache->addGLProgram(program, key);
    program->release();
    DebugPrimitives::drawLine(points[0], points[2]);
    EXPECT_EQ(recorder.count("glDrawArrays"), 1);
    DebugPrimitives::free();
}

} // namespace
