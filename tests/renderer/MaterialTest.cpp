// Materials read from the files in tests/fixtures/materials, checked against GL: the programs and
// uniform values GL holds after a pass is bound, the textures' sampling parameters, and pixels drawn
// with each pass's fixed-function state.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "kit/DirectorKit.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexAttribBinding.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Mat4.h"
#include "runtime/Properties.h"
#include "scene/graph/Node.h"

namespace {

using namespace talvik2d;
using MaterialPixel = std::array<int, 4>;

const std::string kFixtures = TALVIK_FIXTURES_DIR;

// A node that draws with a program state of its own choosing.
class ProgramNode : public Node {
public:
    // The node holds its program state itself.
    explicit ProgramNode(GLProgramState* state) { setGLProgramState(state); }
};

class MaterialTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        director = testkit::directorOverGLSurface(width(), height());
        ASSERT_NE(director, nullptr);
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(kFixtures, true);
        // The director's set-up touched GL; start again from the state the default block mirrors.
        GL::invalidateStateCache();
        RenderState::finalize();
        RenderState::initialize();
        matchGLToDefaultBlock();
        gl().Viewport(0, 0, width(), height());
    }
    void TearDown() override {
        if (!director) return;
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        Director* current = Director::getInstance();
        current->end();
        current->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        rendertest::RendererGLTest::TearDown();
    }

    Material* load(const std::string& path) {
        Material* material = Material::createWithFilename(path);
        EXPECT_NE(material, nullptr) << path;
        return material;
    }

    // Clears to the colour, binds the pass, draws a quad over the whole surface with the given winding
    // and reads the centre pixel back.
    MaterialPixel drawWith(Pass* pass, bool counterClockwise = true, MaterialPixel clear = {0, 0, 255, 255}) {
        gl().ClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f);
        gl().DepthMask(GL_TRUE);
        gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl().DepthMask(GL_FALSE);
        // Counter-clockwise: bottom left, bottom right, top left, top right as a strip.
        static const float ccw[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        static const float cw[] = {-1, -1, 0, 1, -1, 1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};
        pass->bind(Mat4::IDENTITY);
        // Client-side vertices: no buffer may be bound (making a mesh binding leaves its buffer bound).
        gl().BindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, 0,
                                 counterClockwise ? ccw : cw);
        gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        pass->unbind();
        GL::enableVertexAttribs(0);
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint8_t> p = pixelAt(width() / 2, height() / 2);
        return {p[0], p[1], p[2], p[3]};
    }

    static void expectNear(const MaterialPixel& actual, const MaterialPixel& expected, const std::string& what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
    }

    GLint uniformLocation(Pass* pass, const char* name) {
        return gl().GetUniformLocation(pass->getGLProgramState()->getGLProgram()->getProgram(), name);
    }
    std::vector<float> uniformValues(Pass* pass, const char* name, size_t count) {
        std::vector<float> values(16, -1.0f);
        const GLint location = uniformLocation(pass, name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0)
            gl().GetUniformfv(pass->getGLProgramState()->getGLProgram()->getProgram(), location, values.data());
        values.resize(count);
        return values;
    }

    struct Sampling {
        GLint minFilter, magFilter, wrapS, wrapT;
    };
    Sampling samplingOf(Texture2D* texture) {
        Sampling s{};
        GL::bindTexture2D(texture->getName());
        gl().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.minFilter);
        gl().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &s.magFilter);
        gl().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s.wrapS);
        gl().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &s.wrapT);
        return s;
    }
    Texture2D* cachedTexture(const std::string& relativePath) {
        return director->getTextureCache()->getTextureForKey(
            FileUtils::getInstance()->fullPathForFilename(relativePath));
    }

    // A quad over the whole surface, counter-clockwise, as 16-bit indexed triangles.
    MeshIndexData* fullScreenMesh() {
        const std::vector<float> positions = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        MeshVertexData* vertices =
            MeshVertexData::create(positions, {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}});
        return vertices ? MeshIndexData::create(vertices, {0, 1, 2, 2, 1, 3}) : nullptr;
    }
    // Nothing of a vertex layout is bound: no vertex array object, no buffers.
    bool noLayoutBound() {
        int vao = 0;
        if (glDispatch().BindVertexArrayOES) vao = getInteger(GL_VERTEX_ARRAY_BINDING_OES);
        return vao == 0 && getInteger(GL_ARRAY_BUFFER_BINDING) == 0 && getInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING) == 0;
    }

    Director* director = nullptr;
    std::vector<std::string> savedSearchPaths;
};

TEST_F(MaterialTest, FileBecomesTechniquesAndPassesUnderTheirParents) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "crate");
    ASSERT_EQ(material->getTechniqueCount(), 2);
    Technique* lit = material->getTechniqueByIndex(0);
    Technique* unlit = material->getTechniqueByIndex(1);
    EXPECT_EQ(lit->getName(), "lit");
    EXPECT_EQ(unlit->getName(), "unlit");
    EXPECT_EQ(material->getTechnique(), lit) << "the first technique of the file is current";
    EXPECT_EQ(material->getTechniqueByName("unlit"), unlit);
    EXPECT_EQ(material->getTechniqueByName("shadow"), nullptr);

    for (Technique* technique : material->getTechniques()) {
        EXPECT_EQ(technique->getParent(), material);
        EXPECT_EQ(technique->getMaterial(), material);
        ASSERT_EQ(technique->getPassCount(), 2) << technique->getName();
        for (Pass* pass : technique->getPasses()) {
            EXPECT_EQ(pass->getParent(), technique);
            EXPECT_EQ(pass->getTopmost(nullptr), material);
            ASSERT_NE(pass->getGLProgramState(), nullptr) << technique->getName();
        }
    }

    // Each pass's program is the one compiled for its shader files and defines.
    struct ProgramCase {
        Pass* pass;
        const char* key;
    } programs[] = {
        {lit->getPassByIndex(0), "materials/shaders/quad.vert+materials/shaders/color.frag+"},
        {lit->getPassByIndex(1), "materials/shaders/quad.vert+materials/shaders/values.frag+"},
        {unlit->getPassByIndex(0), "materials/shaders/quad.vert+materials/shaders/texture.frag+"},
        {unlit->getPassByIndex(1), "materials/shaders/quad.vert+materials/shaders/color.frag+HALF_GREEN"},
    };
    for (const ProgramCase& c : programs) {
        GLProgram* cached = GLProgramCache::getInstance()->getGLProgram(c.key);
        ASSERT_NE(cached, nullptr) << c.key;
        EXPECT_EQ(c.pass->getGLProgramState()->getGLProgram(), cached) << c.key;
    }
    EXPECT_NE(programs[0].pass->getGLProgramState()->getGLProgram(),
              programs[3].pass->getGLProgramState()->getGLProgram())
        << "defines make a program of their own";
}

TEST_F(MaterialTest, RenderStateBlocksOnEveryLevel) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Technique* lit = material->getTechniqueByName("lit");
    Technique* unlit = material->getTechniqueByName("unlit");

    RenderState::StateBlock* own = material->getStateBlock();
    EXPECT_EQ(own->getMask(), static_cast<unsigned int>(RenderState::CULL_FACE | RenderState::DEPTH_FUNC));
    EXPECT_TRUE(own->isCullFace());
    EXPECT_EQ(own->getDepthFunction(), static_cast<unsigned int>(GL_LEQUAL));

    // A technique's block is its own: its sibling does not get it.
    EXPECT_EQ(lit->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::DEPTH_WRITE));
    EXPECT_EQ(unlit->getStateBlock()->getMask(), 0u);

    RenderState::StateBlock* base = lit->getPassByIndex(0)->getStateBlock();
    EXPECT_EQ(base->getMask(), static_cast<unsigned int>(RenderState::BLEND_FUNC));
    EXPECT_EQ(base->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(base->isStencilTest()) << "stencil keys are not material settings";

    RenderState::StateBlock* textured = unlit->getPassByIndex(0)->getStateBlock();
    EXPECT_EQ(textured->getMask(), static_cast<unsigned int>(RenderState::CULL_FACE_SIDE | RenderState::FRONT_FACE));
    EXPECT_EQ(textured->getCullFaceSide(), static_cast<unsigned int>(GL_FRONT));
    EXPECT_EQ(textured->getFrontFace(), static_cast<unsigned int>(GL_CW));

    // Binding a pass leaves GL with the settings of the whole chain.
    lit->getPassByIndex(0)->bind(Mat4::IDENTITY);
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean depthWrite = GL_FALSE;
    gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    lit->getPassByIndex(0)->unbind();
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    // The other technique's passes do not write depth.
    unlit->getPassByIndex(1)->bind(Mat4::IDENTITY);
    gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    unlit->getPassByIndex(1)->unbind();
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(RenderState::StateBlock::getDefault()->getMask(), 0u);
}

TEST_F(MaterialTest, UniformsOfEveryKindReachGL) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Pass* values = material->getTechniqueByName("lit")->getPassByIndex(1);
    values->bind(Mat4::IDENTITY);
    EXPECT_EQ(uniformValues(values, "u_float", 1), (std::vector<float>{0.25f}));
    EXPECT_EQ(uniformValues(values, "u_vec2", 2), (std::vector<float>{0.5f, 0.75f}));
    EXPECT_EQ(uniformValues(values, "u_vec3", 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(uniformValues(values, "u_vec4", 4), (std::vector<float>{4, 5, 6, 7}));
    EXPECT_EQ(uniformValues(values, "u_mat4", 16),
              (std::vector<float>{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1}));
    // Text is an automatic binding, not a value: the uniform keeps its zero.
    EXPECT_EQ(uniformValues(values, "u_auto", 4), (std::vector<float>{0, 0, 0, 0}));
    const auto& autoBindings = values->getGLProgramState()->getAutoBindings();
    EXPECT_EQ(autoBindings.size(), 1u);
    ASSERT_EQ(autoBindings.count("u_auto"), 1u);
    EXPECT_EQ(autoBindings.at("u_auto"), "MATERIAL_TINT");
    values->unbind();

    Pass* base = material->getTechniqueByName("lit")->getPassByIndex(0);
    base->bind(Mat4::IDENTITY);
    EXPECT_EQ(uniformValues(base, "u_color", 4), (std::vector<float>{1, 0, 0, 0.5f}));
    base->unbind();
}

TEST_F(MaterialTest, SamplersLoadTexturesWithTheirSettings) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Texture2D* red = cachedTexture("materials/red.png");
    Texture2D* green = cachedTexture("materials/green.png");
    Texture2D* blue = cachedTexture("materials/blue.png");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(blue, nullptr);

    struct Case {
        Texture2D* texture;
        bool mipmaps;
        Sampling expected;
    } cases[] = {
        // "TRUE" asks for mipmaps in any case; REPEAT in lower case.
        {red, true, {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE}},
        // Nothing said: linear, clamped.
        {green, false, {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}},
        // An unlisted wrap mode clamps.
        {blue, false, {GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE}},
    };
    for (const Case& c : cases) {
        const Sampling s = samplingOf(c.texture);
        EXPECT_EQ(c.texture->hasMipmaps(), c.mipmaps) << c.texture->getPath();
        EXPECT_EQ(s.minFilter, c.expected.minFilter) << c.texture->getPath();
        EXPECT_EQ(s.magFilter, c.expected.magFilter) << c.texture->getPath();
        EXPECT_EQ(s.wrapS, c.expected.wrapS) << c.texture->getPath();
        EXPECT_EQ(s.wrapT, c.expected.wrapT) << c.texture->getPath();
    }

    // The samplers get the units after the built-in ones, in file order, with their textures bound.
    Pass* textured = material->getTechniqueByName("unlit")->getPassByIndex(0);
    textured->bind(Mat4::IDENTITY);
    const GLuint program = textured->getGLProgramState()->getGLProgram()->getProgram();
    GLint diffuseUnit = -1, detailUnit = -1;
    gl().GetUniformiv(program, uniformLocation(textured, "u_diffuse"), &diffuseUnit);
    gl().GetUniformiv(program, uniformLocation(textured, "u_detail"), &detailUnit);
    EXPECT_EQ(diffuseUnit, 4);
    EXPECT_EQ(detailUnit, 5);
    EXPECT_EQ(textureBoundOn(4), red->getName());
    EXPECT_EQ(textureBoundOn(5), green->getName());
    textured->unbind();
}

TEST_F(MaterialTest, PassesDrawWithTheirState) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Technique* lit = material->getTechniqueByName("lit");
    Technique* unlit = material->getTechniqueByName("unlit");
    struct Case {
        const char* what;
        Pass* pass;
        bool counterClockwise;
        MaterialPixel expected;
    } cases[] = {
        // Half-transparent red over blue with SRC_ALPHA, ONE_MINUS_SRC_ALPHA.
        {"blended", lit->getPassByIndex(0), true, {128, 0, 128, 191}},
        // The material culls back faces: a clockwise quad is not drawn.
        {"back face culled", lit->getPassByIndex(0), false, {0, 0, 255, 255}},
        // Front faces clockwise and front faces culled: only the counter-clockwise quad shows.
        {"texture drawn", unlit->getPassByIndex(0), true, {255, 0, 0, 255}},
        {"front face culled", unlit->getPassByIndex(0), false, {0, 0, 255, 255}},
        // Compiled with the pass's defines; no blend factors of its own.
        {"defines", unlit->getPassByIndex(1), true, {0, 128, 255, 255}},
    };
    for (const Case& c : cases) expectNear(drawWith(c.pass, c.counterClockwise), c.expected, c.what);
}

TEST_F(MaterialTest, ChildMaterialTakesOverWhatItDoesNotName) {
    const std::string file = kFixtures + "/materials/family.material";
    Material* parent = load(file);
    Material* child = load(file + "#child");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent->getName(), "parent");
    EXPECT_EQ(child->getName(), "child");

    // Inherited: the material's block, the pass's block and shader files; replaced: the colour.
    EXPECT_EQ(child->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::BLEND));
    ASSERT_EQ(child->getTechniqueCount(), 2);
    EXPECT_EQ(child->getTechniqueByIndex(0)->getName(), "main");
    EXPECT_EQ(child->getTechniqueByIndex(1)->getName(), "extra");
    EXPECT_EQ(child->getTechniqueByIndex(1)->getPassCount(), 0);
    Pass* childPass = child->getTechnique()->getPassByIndex(0);
    Pass* parentPass = parent->getTechnique()->getPassByIndex(0);
    EXPECT_EQ(childPass->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::DEPTH_TEST));
    ASSERT_NE(childPass->getGLProgramState(), nullptr);
    EXPECT_EQ(childPass->getGLProgramState()->getGLProgram(), parentPass->getGLProgramState()->getGLProgram());
    EXPECT_NE(childPass->getGLProgramState(), parentPass->getGLProgramState());

    expectNear(drawWith(parentPass), {0, 255, 0, 255}, "parent");
    expectNear(drawWith(childPass), {255, 255, 0, 255}, "child");

    // The same through a namespace read by the caller.
    Properties* properties = Properties::createNonRefCounted(file + "#child");
    ASSERT_NE(properties, nullptr);
    Material* fromProperties = Material::createWithProperties(properties);
    delete properties;
    ASSERT_NE(fromProperties, nullptr);
    EXPECT_EQ(fromProperties->getName(), "child");
    EXPECT_EQ(fromProperties->getTechniqueCount(), 2);
}

TEST_F(MaterialTest, WhatCannotBeUsedIsSkipped) {
    Material* material = load("materials/faulty.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "faulty");
    EXPECT_EQ(material->getStateBlock()->getMask(), 0u) << "a namespace of another name is not a render state";
    ASSERT_EQ(material->getTechniqueCount(), 1);
    Technique* only = material->getTechnique();
    ASSERT_EQ(only->getPassCount(), 3);

    // No fragment shader: no program state. Unknown keys and values leave their states at the default.
    Pass* incomplete = only->getPassByIndex(0);
    EXPECT_EQ(incomplete->getGLProgramState(), nullptr);
    EXPECT_EQ(incomplete->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::BLEND));
    EXPECT_EQ(incomplete->getStateBlock()->getDepthFunction(), static_cast<unsigned int>(GL_LESS));

    // A namespace of another kind ends the pass: what followed it was not read.
    Pass* cutShort = only->getPassByIndex(1);
    EXPECT_EQ(cutShort->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::CULL_FACE));
    EXPECT_EQ(cutShort->getGLProgramState(), nullptr);

    // The sampler without an image is skipped; the next one gets the first free unit.
    Pass* missingImage = only->getPassByIndex(2);
    ASSERT_NE(missingImage->getGLProgramState(), nullptr);
    Texture2D* green = cachedTexture("materials/green.png");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(samplingOf(green).wrapT, GL_REPEAT);
    missingImage->bind(Mat4::IDENTITY);
    const GLuint program = missingImage->getGLProgramState()->getGLProgram()->getProgram();
    GLint detailUnit = -1;
    gl().GetUniformiv(program, uniformLocation(missingImage, "u_detail"), &detailUnit);
    EXPECT_EQ(detailUnit, 4);
    missingImage->unbind();
}

TEST_F(MaterialTest, FilesThatGiveNoMaterial) {
    const std::string cases[] = {
        "",
        "materials/absent.material",
        kFixtures + "/materials/absent.material",
        // Properties without any namespace.
        "materials/nomaterial.material",
        // A path to a namespace that is not there.
        kFixtures + "/materials/family.material#cousin",
    };
    for (const std::string& path : cases) EXPECT_EQ(Material::createWithFilename(path), nullptr) << path;
    EXPECT_EQ(Material::createWithProperties(nullptr), nullptr);
}

TEST_F(MaterialTest, SwitchingTechniques) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Technique* lit = material->getTechnique();
    material->setTechnique("unlit");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(1));
    material->setTechnique("shadow");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(1));
    material->setTechnique("lit");
    EXPECT_EQ(material->getTechnique(), lit);

    // An added technique is listed but does not become current.
    Technique* added = Technique::create(material);
    added->setName("added");
    material->addTechnique(added);
    EXPECT_EQ(material->getTechniqueCount(), 3);
    EXPECT_EQ(material->getTechnique(), lit);
    EXPECT_EQ(material->getTechniqueByName("added"), added);
}

TEST_F(MaterialTest, CloneCopiesTechniquesAndOwnsItsProgramStates) {
    Material* source = load("materials/crate.material");
    ASSERT_NE(source, nullptr);
    source->setTechnique("unlit");
    Texture2D* blue = cachedTexture("materials/blue.png");
    ASSERT_NE(blue, nullptr);
    source->getTechnique()->getPassByIndex(0)->setTexture(blue);
    MeshIndexData* mesh = fullScreenMesh();
    ASSERT_NE(mesh, nullptr);
    Pass* bound = source->getTechnique()->getPassByIndex(1);
    VertexAttribBinding* binding = VertexAttribBinding::create(mesh, bound->getGLProgramState());
    ASSERT_NE(binding, nullptr);
    bound->setVertexAttribBinding(binding);

    Material* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "") << "the material's own name stays with the source";
    ASSERT_EQ(copy->getTechniqueCount(), 2);
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByIndex(1));
    EXPECT_EQ(copy->getStateBlock()->getMask(), source->getStateBlock()->getMask());
    EXPECT_NE(copy->getStateBlock(), source->getStateBlock());

    for (ssize_t t = 0; t < 2; ++t) {
        Technique* from = source->getTechniqueByIndex(t);
        Technique* to = copy->getTechniqueByIndex(t);
        EXPECT_EQ(to->getName(), from->getName());
        EXPECT_EQ(to->getParent(), copy);
        EXPECT_EQ(to->getStateBlock()->getMask(), from->getStateBlock()->getMask());
        ASSERT_EQ(to->getPassCount(), from->getPassCount());
        for (ssize_t p = 0; p < from->getPassCount(); ++p) {
            Pass* a = from->getPassByIndex(p);
            Pass* b = to->getPassByIndex(p);
            EXPECT_EQ(b->getParent(), to);
            EXPECT_EQ(b->getTexture(), a->getTexture());
            EXPECT_EQ(b->getStateBlock()->getMask(), a->getStateBlock()->getMask());
            EXPECT_EQ(b->getVertexAttributeBinding(), a->getVertexAttributeBinding());
            ASSERT_NE(b->getGLProgramState(), nullptr);
            EXPECT_NE(b->getGLProgramState(), a->getGLProgramState());
            EXPECT_EQ(b->getGLProgramState()->getGLProgram(), a->getGLProgramState()->getGLProgram());
            EXPECT_EQ(b->getHash(), a->getHash());
        }
    }

    EXPECT_EQ(copy->getTechnique()->getPassByIndex(1)->getVertexAttributeBinding(), binding) << "shared, not copied";
    EXPECT_EQ(binding->getReferenceCount(), 3u); // the pool's and both passes'

    // The copy draws like the source, also once the source is gone.
    Pass* copiedPass = copy->getTechnique()->getPassByIndex(0);
    copy->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    expectNear(drawWith(copiedPass), {255, 0, 0, 255}, "copy");
    copy->release();
}

TEST_F(MaterialTest, MaterialFromAProgramState) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram("materials/shaders/quad.vert+materials/shaders/color.frag+");
    if (!program) {
        program = GLProgram::createWithFilenames("materials/shaders/quad.vert", "materials/shaders/color.frag");
    }
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", Vec4(1, 0, 1, 1));

    Material* material = Material::createWithGLStateProgram(state);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechniqueCount(), 1);
    Technique* technique = material->getTechnique();
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->getParent(), material);
    ASSERT_EQ(technique->getPassCount(), 1);
    Pass* pass = technique->getPassByIndex(0);
    EXPECT_EQ(pass->getParent(), technique);
    EXPECT_EQ(pass->getGLProgramState(), state);
    expectNear(drawWith(pass), {255, 0, 255, 255}, "program state");
}

TEST_F(MaterialTest, PassWithoutProgramStateDrawsWithTheTargetNode) {
    Material* material = load("materials/faulty.material");
    ASSERT_NE(material, nullptr);
    Pass* bare = material->getTechnique()->getPassByIndex(1); // no program state; culls back faces
    ASSERT_EQ(bare->getGLProgramState(), nullptr);

    Pass* colored = load("materials/crate.material")->getTechniqueByName("unlit")->getPassByIndex(1);
    GLProgramState* state = colored->getGLProgramState();
    auto* node = new ProgramNode(state);
    material->setTarget(node);
    EXPECT_EQ(material->getTarget(), node);
    expectNear(drawWith(bare), {0, 128, 255, 255}, "target's program");
    expectNear(drawWith(bare, false), {0, 0, 255, 255}, "target's program, back face");
    material->setTarget(nullptr);
    node->release();

    // Neither the pass nor a target has a program: the state block is still bound and nothing fails.
    bare->bind(Mat4::IDENTITY);
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    bare->unbind();
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
}

TEST_F(MaterialTest, HashFollowsProgramAndTexture) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    const unsigned int program = pass->getGLProgramState()->getGLProgram()->getProgram();
    EXPECT_EQ(pass->getHash(), program ^ 0xFFFFFFFFu ^ 0x12345678u);
    Texture2D* red = cachedTexture("materials/red.png");
    ASSERT_NE(red, nullptr);
    pass->setTexture(red);
    EXPECT_EQ(pass->getHash(), program ^ red->getName() ^ 0x12345678u);
    // Without any program the program part is 0.
    Pass* bare = load("materials/faulty.material")->getTechnique()->getPassByIndex(0);
    EXPECT_EQ(bare->getHash(), 0xFFFFFFFFu ^ 0x12345678u);
}

TEST_F(MaterialTest, MeshDrawsThroughThePassAttributeBinding) {
    Material* material = load("materials/crate.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    MeshIndexData* mesh = fullScreenMesh();
    ASSERT_NE(mesh, nullptr);
    VertexAttribBinding* binding = VertexAttribBinding::create(mesh, pass->getGLProgramState());
    ASSERT_NE(binding, nullptr);
    pass->setVertexAttribBinding(binding);
    pass->setVertexAttribBinding(binding);
    EXPECT_EQ(binding->getReferenceCount(), 2u);
    // Recording the layout leaves the mesh's buffers bound; start from none.
    gl().BindBuffer(GL_ARRAY_BUFFER, 0);
    gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Without attributes only the program and the states are bound.
    pass->bind(Mat4::IDENTITY, false);
    EXPECT_TRUE(noLayoutBound());
    pass->unbind();

    gl().ClearColor(0, 0, 1, 1);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pass->bind(Mat4::IDENTITY);
    EXPECT_FALSE(noLayoutBound());
    gl().DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    pass->unbind();
    EXPECT_TRUE(noLayoutBound());
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<uint8_t> p = pixelAt(width() / 2, height() / 2);
    expectNear({p[0], p[1], p[2], p[3]}, {128, 0, 128, 191}, "mesh");

    pass->setVertexAttribBinding(nullptr);
    EXPECT_EQ(binding->getReferenceCount(), 1u);
}

TEST_F(MaterialTest, MaterialWithoutTechniquesClonesWithoutOne) {
    // A pass namespace read as a material: its render state is the material's, and there is no technique.
    Properties* properties =
        Properties::createNonRefCounted(kFixtures + "/materials/faulty.material#faulty/only/incomplete");
    ASSERT_NE(properties, nullptr);
    Material* material = Material::createWithProperties(properties);
    delete properties;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "incomplete");
    EXPECT_EQ(material->getTechniqueCount(), 0);
    EXPECT_EQ(material->getTechnique(), nullptr);
    EXPECT_EQ(material->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::BLEND));

    Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTechnique(), nullptr);
    EXPECT_EQ(copy->getStateBlock()->getMask(), static_cast<unsigned int>(RenderState::BLEND));
}

} // namespace
