// The hand-written node setters and conversions, file functions, program, program-state and texture functions: their
// two calling forms, byte arrays both ways, string lists that skip what is no string, and their failure texts.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "CoreModuleFixture.h"
#include "kit/GLTestContext.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexAttributeSetting.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

using NodeAndFileAdditions = GeneratedBindings;

TEST_F(NodeAndFileAdditions, NodeSettersTakeNumbersOrOneObject) {
    EXPECT_EQ(evalToString("var p = new zq.Node(), k = new zq.Node(); p.addChild(k); p.setPosition(5, 5);"
                           "k.setPosition({x: 1, y: 2}); var a = JSON.stringify(k.getPosition());"
                           "k.setPosition(1, 2); k.setContentSize({width: 4, height: 6}); k.setAnchorPoint(0.5, 0.5);"
                           "[a === JSON.stringify(k.getPosition()), JSON.stringify(k.getContentSize()),"
                           " JSON.stringify(k.convertToWorldSpace()), JSON.stringify(k.convertToWorldSpaceAR()),"
                           " JSON.stringify(k.convertToWorldSpace({x: 1, y: 1}))].join(' ')"),
              "true {\"width\":4,\"height\":6} {\"x\":4,\"y\":4} {\"x\":6,\"y\":7} {\"x\":5,\"y\":5}");
    const FailureCase cases[] = {
        {"k.setPosition(1, 2, 3)", "wrong number of arguments: 3, was expecting 1", false},
        {"k.setPosition('a')", "Error processing arguments", true},
        {"k.setAnchorPoint(1, NaN)", "Error processing arguments", true},
        {"k.setContentSize({valueOf() { throw new Error('seven'); }}, 2)", "seven", true},
        {"zq.Node.prototype.setContentSize.call({}, 1, 2)", "Invalid Native Object", false},
        {"k.convertToWorldSpaceAR(5)", "js_talvik2dx_ZQNode_convertToWorldSpaceAR : Error processing arguments", true},
        {"zq.Node.prototype.convertToWorldSpace.call(zq.FileUtils.getInstance())",
         "js_talvik2dx_ZQNode_convertToWorldSpace : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("JSON.stringify(k.getPosition())"), "{\"x\":1,\"y\":2}");
}

TEST_F(NodeAndFileAdditions, FilesAsBytesAndSearchLists) {
    writeFile("three.bin", "abc");
    writeFile("empty.bin", "");
    const std::string dir = path("");
    ASSERT_TRUE(core()->evalString(
        ("var fu = zq.FileUtils.getInstance(); var dir = '" + dir + "'; var saved = fu.getSearchPaths();").c_str()));
    EXPECT_EQ(evalToString("var b = fu.getDataFromFile(dir + 'three.bin');"
                           "var ok = fu.writeDataToFile(new Uint8Array([1, 2, 250]), dir + 'out.bin');"
                           "var back = fu.getDataFromFile(dir + 'out.bin');"
                           "[b instanceof Uint8Array, Array.from(b).join('-'), ok, Array.from(back).join('-')].join()"),
              "true,97-98-99,true,1-2-250");
    // What is no string is skipped: the lists equal those set from the strings alone.
    EXPECT_EQ(evalToString("fu.setSearchPaths([dir + 'one', 3, dir + 'two']); var now = fu.getSearchPaths().join();"
                           "fu.setSearchPaths([dir + 'one', dir + 'two']); var ref = fu.getSearchPaths().join();"
                           "fu.setSearchPaths(saved); var order = fu.getSearchResolutionsOrder();"
                           "fu.setSearchResolutionsOrder(['hd', {}]); var o2 = fu.getSearchResolutionsOrder().join();"
                           "fu.setSearchResolutionsOrder(['hd']); var oref = fu.getSearchResolutionsOrder().join();"
                           "fu.setSearchResolutionsOrder(order);"
                           "[now === ref, now.indexOf('two') > 0, o2 === oref, fu.getSearchPaths().join() ==="
                           " saved.join(), Object.keys(fu).indexOf('setSearchPaths')].join()"),
              "true,true,true,true,-1");
    EXPECT_EQ(evalToString("var d = fu.createDictionaryWithContentsOfFile('" + std::string(TALVIK_FIXTURES_DIR) +
                           "/../../samples/demo/res/sheet.plist'); typeof d.frames['gem.png']"),
              "object");
    const std::string emptyFails = "get file(" + dir + "empty.bin) data fails";
    const std::string absentFails = "get file(" + dir + "absent.bin) data fails";
    const FailureCase cases[] = {
        {"fu.getDataFromFile(dir + 'empty.bin')", emptyFails.c_str(), false},
        {"fu.getDataFromFile(dir + 'absent.bin')", absentFails.c_str(), false},
        {"fu.getDataFromFile(1, 2)", "wrong number of arguments: 2, was expecting 1", false},
        {"fu.getSearchPaths(1)", "wrong number of arguments: 1, was expecting 0", false},
        {"fu.setSearchPaths('x')", "Object must be an array", true},
        {"fu.writeDataToFile([1, 2], dir + 'x.bin')",
         "js_talvik2dx_ZQFileUtils_writeDataToFile : Error processing arguments", true},
        {"fu.writeDataToFile(new Uint8Array(1))",
         "js_talvik2dx_ZQFileUtils_writeDataToFile : wrong number of arguments: 1, was expecting 2", false},
        {"zq.FileUtils.prototype.writeDataToFile.call(new zq.Node(), new Uint8Array(1), 'x')",
         "js_talvik2dx_ZQFileUtils_writeDataToFile : Invalid Native Object", true},
        {"fu.createDictionaryWithContentsOfFile()", "wrong number of arguments: 0, was expecting 1", false},
        {"fu.createDictionaryWithContentsOfFile(null)", "Error processing arguments", true},
    };
    expectFailures(cases);
}

const char* const kAdditionsVertex = "attribute vec4 a_position; uniform vec4 u_tint; varying vec4 v_tint;"
                                     "void main() { gl_Position = a_position; v_tint = u_tint; }";
const char* const kAdditionsFragment =
    "precision mediump float; varying vec4 v_tint; void main() { gl_FragColor = v_tint; }";

TEST_F(NodeAndFileAdditions, ProgramStateAndTextureFunctions) {
    ASSERT_NE(testkit::sharedGLContext(), nullptr);
    talvik2d::GLProgram* program = talvik2d::GLProgram::createWithByteArrays(kAdditionsVertex, kAdditionsFragment);
    ASSERT_NE(program, nullptr);
    talvik2d::GLProgramState* state = talvik2d::GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->retain();
    JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), state));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "state", value));
    const int tint = glGetUniformLocation(program->getProgram(), "u_tint");
    ASSERT_GE(tint, 0);
    ASSERT_TRUE(core()->evalString("state.setVertexAttribPointer('a_position', 2, 0x1406, 257, 8, 16);"
                                   "state.setUniformVec4('u_tint', {x: 0.25, y: 0.5, z: 0.75, w: 1});"));
    const talvik2d::VertexAttributeSetting* attribute = state->getVertexAttributeSetting("a_position");
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->getPointer().size, 2);
    EXPECT_EQ(attribute->getPointer().type, static_cast<unsigned>(GL_FLOAT));
    // Only the low byte of the flag counts: 257 is true, 256 would be false.
    EXPECT_TRUE(attribute->getPointer().normalized);
    EXPECT_EQ(attribute->getPointer().stride, 8);
    EXPECT_EQ(attribute->getPointer().pointer, reinterpret_cast<const void*>(16));
    program->use();
    state->applyUniforms();
    float seen[4] = {};
    glGetUniformfv(program->getProgram(), tint, seen);
    EXPECT_EQ(seen[2], 0.75f);
    // A number is a name (its text), never the location: the location form is for values such as true.
    ASSERT_TRUE(
        core()->evalString(("state.setUniformVec4(" + std::to_string(tint) + ", {x: 1, y: 1, z: 1, w: 1});").c_str()));
    state->applyUniforms();
    glGetUniformfv(program->getProgram(), tint, seen);
    EXPECT_EQ(seen[2], 0.75f) << "a number names a uniform by its text";

    EXPECT_EQ(evalToString("var tex = new zq.Texture2D(); tex.setTexParameters(0x2600, 0x2600, 0x812F, 0x812F); 'set'"),
              "set");
    const FailureCase cases[] = {
        {"state.setVertexAttribPointer('a_position', 2, 0x1406, 0, 8)",
         "js_talvik2dx_GLProgramState_setVertexAttribPointer : wrong number of arguments: 5, was expecting 6", false},
        {"state.setVertexAttribPointer('a_position', 'x', 0x1406, 0, 8, 0)",
         "js_talvik2dx_GLProgramState_setVertexAttribPointer : Error processing arguments", true},
        {"state.setUniformVec4('u_tint', 5)",
         "js_talvik2dx_GLProgramState_setUniformVec4 : wrong number of arguments: "
         "2, was expecting 2",
         false},
        {"state.setUniformVec4('u_tint')",
         "js_talvik2dx_GLProgramState_setUniformVec4 : wrong number of arguments: 1, was expecting 2", false},
        {"tex.setTexParameters(1, 2, 3)", "wrong number of arguments: 3, was expecting 4", false},
        {"tex.setTexParameters(1, 2, 3, 'a')", "js_talvik2dx_ZQTexture2D_setTexParameters : Error processing arguments",
         true},
        {"zq.Texture2D.prototype.setTexParameters.call({}, 1, 2, 3, 4)", "Invalid Native Object", false},
    };
    expectFailures(cases);
    state->release();
}

const char* const kProgramUniformsVertex =
    "attribute vec4 a_position; uniform float u_f; uniform vec3 u_v3; uniform mat2 u_m2; uniform mat3 u_m3;"
    "uniform mat4 u_m4; varying vec4 v_out;"
    "void main() { gl_Position = u_m4 * a_position; v_out = vec4(u_m2[1], u_m3[2].xy) * u_f + vec4(u_v3, 0.0); }";
const char* const kProgramUniformsFragment =
    "precision mediump float; varying vec4 v_out; void main() { gl_FragColor = v_out; }";

TEST_F(NodeAndFileAdditions, ProgramUniformsFromScript) {
    ASSERT_NE(testkit::sharedGLContext(), nullptr);
    talvik2d::GLProgram* program =
        talvik2d::GLProgram::createWithByteArrays(kProgramUniformsVertex, kProgramUniformsFragment);
    ASSERT_NE(program, nullptr);
    program->retain();
    const GLuint name = program->getProgram();
    JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), program));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "prog", value));
    auto location = [&](const char* uniform) {
        int at = glGetUniformLocation(name, uniform);
        EXPECT_GE(at, 0) << uniform;
        return std::to_string(at);
    };
    auto seen = [&](const std::string& at, int count) {
        float values[16] = {};
        glGetUniformfv(name, std::stoi(at), values);
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(static_cast<int>(values[i]));
        return text;
    };
    const std::string f = location("u_f"), v3 = location("u_v3"), m2 = location("u_m2"), m3 = location("u_m3"),
                      m4 = location("u_m4");
    EXPECT_EQ(evalToString("'' + prog.getProgram()"), std::to_string(name));
    program->use();
    ASSERT_TRUE(core()->evalString(("prog.setUniformLocationF32(" + f + ", 7);" + "prog.setUniformLocationF32(" + v3 +
                                    ", 1, 2, 3); prog.setUniformLocationF32(" + f + ");" +
                                    "prog.setUniformLocationF32(" + f + ", 1, 2, 3, 4, 5);")
                                       .c_str()));
    EXPECT_EQ(seen(f, 1), "7") << "one value only, and counts outside two to five set nothing";
    EXPECT_EQ(seen(v3, 3), "1 2 3");
    // The size picks the setter; an unknown size, or fewer floats than the matrices need, sets nothing.
    ASSERT_TRUE(core()->evalString(
        ("prog.setUniformLocationWithMatrixfvUnion(" + m2 + ", [1, 2, 3, 4], 1, 2);" +
         "prog.setUniformLocationWithMatrixfvUnion(" + m3 + ", [1, 2, 3, 4, 5, 6, 7, 8, 9], 1, 3);" +
         "prog.setUniformLocationWithMatrixfvUnion(" + m4 +
         ", [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2], 1, 4);" + "prog.setUniformLocationWithMatrixfvUnion(" +
         m2 + ", [9, 9, 9, 9], 1, 5);" + "prog.setUniformLocationWithMatrixfvUnion(" + m3 + ", [9, 9, 9], 1, 3);" +
         "prog.setUniformLocationWithMatrixfvUnion(" + m4 + ", new Array(16).fill(9), 2, 4);")
            .c_str()));
    EXPECT_EQ(seen(m2, 4), "1 2 3 4");
    EXPECT_EQ(seen(m3, 9), "1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(seen(m4, 16), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2");
    const FailureCase cases[] = {
        {"prog.setUniformLocationF32(0, 'a')", "Error processing arguments", true},
        {"prog.setUniformLocationF32(NaN, 1)", "Error processing arguments", true},
        {"prog.getProgram(1)", "wrong number of arguments: 1, was expecting 0", false},
        {"zq.GLProgram.prototype.getProgram.call(new zq.Node())", "Invalid Native Object", true},
        {"prog.setUniformLocationWithMatrixfvUnion(0, [1, 2, 3, 4], 1)",
         "wrong number of arguments: 3, was expecting 4", false},
        {"prog.setUniformLocationWithMatrixfvUnion(0, 5, 1, 2)", "Error processing arguments", true},
    };
    expectFailures(cases);
    EXPECT_EQ(seen(m2, 4), "1 2 3 4");
    program->release();
}

} // namespace
