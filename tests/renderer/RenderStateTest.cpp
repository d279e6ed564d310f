#include <gtest/gtest.h>

#include "kit/GLRecorder.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;
using Block = RenderState::StateBlock;

// RenderState is a base class; materials, techniques and passes derive from it.
class TestState : public RenderState {
public:
    explicit TestState(const std::string& name = "") { _name = name; }
};

class RenderStateTest : public rendertest::RendererGLTest {
protected:
    Block* newBlock() {
        Block* block = Block::create();
        block->retain();
        blocks.push_back(block);
        return block;
    }
    void TearDown() override {
        for (Block* b : blocks) b->release();
        rendertest::RendererGLTest::TearDown();
    }
    // The default block must describe the GL state exactly.
    void expectMirrorMatchesGL() {
        Block* d = Block::getDefault();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->isBlend(), isEnabled(GL_BLEND));
        EXPECT_EQ(d->isCullFace(), isEnabled(GL_CULL_FACE));
        EXPECT_EQ(d->isDepthTest(), isEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(static_cast<int>(d->getCullFaceSide()), getInteger(GL_CULL_FACE_MODE));
        EXPECT_EQ(static_cast<int>(d->getFrontFace()), getInteger(GL_FRONT_FACE));
        EXPECT_EQ(static_cast<int>(d->getDepthFunction()), getInteger(GL_DEPTH_FUNC));
        GLboolean depthWrite = GL_FALSE;
        gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(d->isDepthWrite(), depthWrite == GL_TRUE);
        if (d->isBlend()) {
            EXPECT_EQ(static_cast<int>(d->getBlendFunc().src), getInteger(GL_BLEND_SRC_RGB));
            EXPECT_EQ(static_cast<int>(d->getBlendFunc().dst), getInteger(GL_BLEND_DST_RGB));
        }
    }
    std::vector<Block*> blocks;
};

TEST_F(RenderStateTest, NewBlockHoldsTheDefaults) {
    Block* b = newBlock();
    EXPECT_TRUE(b->isBlend());
    EXPECT_EQ(b->getBlendFunc(), BlendFunc::DISABLE);
    EXPECT_FALSE(b->isCullFace());
    EXPECT_EQ(b->getCullFaceSide(), static_cast<unsigned int>(GL_BACK));
    EXPECT_EQ(b->getFrontFace(), static_cast<unsigned int>(GL_CCW));
    EXPECT_TRUE(b->isDepthTest());
    EXPECT_FALSE(b->isDepthWrite());
    EXPECT_EQ(b->getDepthFunction(), static_cast<unsigned int>(GL_LESS));
    EXPECT_FALSE(b->isStencilTest());
    EXPECT_EQ(b->getStencilWrite(), 0xFFFFFFFFu);
    EXPECT_EQ(b->getStencilFunction(), static_cast<unsigned int>(GL_ALWAYS));
    EXPECT_EQ(b->getStencilOpDppass(), static_cast<unsigned int>(GL_KEEP));
    EXPECT_EQ(b->getMask(), 0u);
    EXPECT_TRUE(b->isDirty());
    EXPECT_EQ(b->getHash(), 0x12345678u);
}

TEST_F(RenderStateTest, SettingsFromMaterialFiles) {
    struct Step {
        const char* key;
        const char* value;
    };
    struct Case {
        std::vector<Step> steps;
        std::function<bool(Block*)> holds;
        unsigned int mask;
    };
    const std::vector<Case> cases = {
        {{{"blend", "true"}}, [](Block* b) { return b->isBlend(); }, 0},
        {{{"blend", "True"}}, [](Block* b) { return !b->isBlend(); }, RenderState::BLEND},
        {{{"blend", "false"}}, [](Block* b) { return !b->isBlend(); }, RenderState::BLEND},
        {{{"blendSrc", "SRC_ALPHA"}, {"blendDst", "ONE_MINUS_SRC_ALPHA"}},
         [](Block* b) { return b->getBlendFunc() == BlendFunc::ALPHA_NON_PREMULTIPLIED; },
         RenderState::BLEND_FUNC},
        {{{"blendSrc", "SRC_ALPHA"}, {"blendSrc", "one"}},
         [](Block* b) { return b->getBlendFunc() == BlendFunc::DISABLE; },
         0},
        {{{"blendDst", "one_minus_constant_alpha"}},
         [](Block* b) { return b->getBlendFunc().dst == GL_ONE_MINUS_CONSTANT_ALPHA; },
         RenderState::BLEND_FUNC},
        {{{"blendSrc", "SRC_ALPHA_SATURATE"}},
         [](Block* b) { return b->getBlendFunc().src == GL_SRC_ALPHA_SATURATE; },
         RenderState::BLEND_FUNC},
        // An unknown factor is ONE; with the destination at ZERO that is the default pair again.
        {{{"blendDst", "DST_ALPHA"}, {"blendDst", "NOT_A_FACTOR"}},
         [](Block* b) {
             return b->getBlendFunc() == (BlendFunc{GL_ONE, GL_ONE});
         },
         RenderState::BLEND_FUNC},
        {{{"blendSrc", "NOT_A_FACTOR"}}, [](Block* b) { return b->getBlendFunc() == BlendFunc::DISABLE; }, 0},
        {{{"cullFace", "true"}}, [](Block* b) { return b->isCullFace(); }, RenderState::CULL_FACE},
        {{{"cullFace", "TRUE"}}, [](Block* b) { return !b->isCullFace(); }, 0},
        {{{"cullFaceSide", "front"}},
         [](Block* b) { return b->getCullFaceSide() == GL_FRONT; },
         RenderState::CULL_FACE_SIDE},
        {{{"cullFaceSide", "FRONT_AND_BACK"}},
         [](Block* b) { return b->getCullFaceSide() == GL_FRONT_AND_BACK; },
         RenderState::CULL_FACE_SIDE},
        {{{"cullFaceSide", "FRONT"}, {"cullFaceSide", "sideways"}},
         [](Block* b) { return b->getCullFaceSide() == GL_BACK; },
         0},
        {{{"frontFace", "cw"}}, [](Block* b) { return b->getFrontFace() == GL_CW; }, RenderState::FRONT_FACE},
        {{{"frontFace", "CWW"}}, [](Block* b) { return b->getFrontFace() == GL_CCW; }, 0},
        {{{"depthTest", "false"}}, [](Block* b) { return !b->isDepthTest(); }, RenderState::DEPTH_TEST},
        {{{"depthTest", "true"}}, [](Block* b) { return b->isDepthTest(); }, 0},
        {{{"depthWrite", "true"}}, [](Block* b) { return b->isDepthWrite(); }, RenderState::DEPTH_WRITE},
        {{{"depthFunc", "lequal"}},
         [](Block* b) { return b->getDepthFunction() == GL_LEQUAL; },
         RenderState::DEPTH_FUNC},
        {{{"depthFunc", "ALWAYS"}},
         [](Block* b) { return b->getDepthFunction() == GL_ALWAYS; },
         RenderState::DEPTH_FUNC},
        {{{"depthFunc", "NEVER"}, {"depthFunc", "SOMETIMES"}},
         [](Block* b) { return b->getDepthFunction() == GL_LESS; },
         0},
        {{{"Blend", "false"}, {"depth_test", "false"}, {"", ""}}, [](Block* b) { return b->isBlend(); }, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Block* b = newBlock();
        std::string trace;
        for (const Step& s : cases[i].steps) {
            b->setState(s.key, s.value);
            trace += std::string(s.key) + "=" + s.value + " ";
        }
        EXPECT_TRUE(cases[i].holds(b)) << trace;
        EXPECT_EQ(b->getMask(), cases[i].mask) << trace;
    }
}

TEST_F(RenderStateTest, RestoreUndoesWhatTheNextBlockDoesNotSet) {
    Block* culling = newBlock();
    culling->setCullFace(true);
    Block* depthWrite = newBlock();
    depthWrite->setState("depthWrite", "true");

    culling->bind();
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    EXPECT_EQ(Block::getDefault()->getMask(), static_cast<unsigned int>(RenderState::CULL_FACE));

    GLRecorder rec;
    depthWrite->bind();
    const std::vector<std::string> names = rec.names();
    ASSERT_EQ(names, (std::vector<std::string>{"glDisable", "glDepthMask"}));
    EXPECT_EQ(rec.calls()[0].args[0], GL_CULL_FACE);
    EXPECT_EQ(rec.calls()[1].args[0], GL_TRUE);
    EXPECT_EQ(Block::getDefault()->getMask(), static_cast<unsigned int>(RenderState::DEPTH_WRITE));
    expectMirrorMatchesGL();

    // The same block again: nothing to do.
    rec.clear();
    depthWrite->bind();
    EXPECT_TRUE(rec.calls().empty()) << ::testing::PrintToString(rec.names());
}

TEST_F(RenderStateTest, EveryStateReachesGLAndComesBack) {
    Block* all = newBlock();
    all->setBlend(false);
    all->setBlendFunc(BlendFunc::ADDITIVE);
    all->setCullFace(true);
    all->setCullFaceSide(GL_FRONT);
    all->setFrontFace(GL_CW);
    all->setDepthTest(false);
    all->setDepthWrite(true);
    all->setDepthFunction(GL_GEQUAL);
    EXPECT_EQ(all->getMask(), 0x87Fu);
    all->bind();
    EXPECT_FALSE(isEnabled(GL_BLEND)) << "the block turns blending off, whatever its factors";
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    EXPECT_EQ(getInteger(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(getInteger(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_GEQUAL);
    EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE);
    expectMirrorMatchesGL();

    // An empty block restores every default.
    newBlock()->bind();
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    EXPECT_EQ(getInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(getInteger(GL_FRONT_FACE), GL_CCW);
    EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LESS);
    expectMirrorMatchesGL();
}

TEST_F(RenderStateTest, StencilSettingsAreCopiedButNeverApplied) {
    Block* stencil = newBlock();
    stencil->setStencilTest(true);
    stencil->setStencilWrite(0x0F);
    stencil->setStencilFunction(GL_EQUAL, 3, 0xF0);
    stencil->setStencilOperation(GL_INCR, GL_DECR, GL_REPLACE);
    stencil->setDepthFunction(GL_LEQUAL);
    EXPECT_EQ(stencil->getMask(), static_cast<unsigned int>(RenderState::DEPTH_FUNC));

    Block* copy = newBlock();
    stencil->cloneInto(copy);
    EXPECT_TRUE(copy->isStencilTest());
    EXPECT_EQ(copy->getStencilWrite(), 0x0Fu);
    EXPECT_EQ(copy->getStencilFunction(), static_cast<unsigned int>(GL_EQUAL));
    EXPECT_EQ(copy->getStencilFunctionRef(), 3);
    EXPECT_EQ(copy->getStencilFunctionMask(), 0xF0u);
    EXPECT_EQ(copy->getStencilOpSfail(), static_cast<unsigned int>(GL_INCR));
    EXPECT_EQ(copy->getStencilOpDpfail(), static_cast<unsigned int>(GL_DECR));
    EXPECT_EQ(copy->getStencilOpDppass(), static_cast<unsigned int>(GL_REPLACE));
    EXPECT_EQ(copy->getDepthFunction(), static_cast<unsigned int>(GL_LEQUAL));
    EXPECT_EQ(copy->getMask(), stencil->getMask());

    GLRecorder rec;
    copy->bind();
    for (const std::string& name : rec.names()) EXPECT_EQ(name.find("Stencil"), std::string::npos) << name;
    EXPECT_FALSE(isEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(getInteger(GL_STENCIL_FUNC), GL_ALWAYS);
}

TEST_F(RenderStateTest, ChainBindsFromTheRootDown) {
    TestState material("material"), technique("technique"), pass("pass");
    technique.setParent(&material);
    pass.setParent(&technique);
    EXPECT_EQ(pass.getTopmost(nullptr), &material);
    EXPECT_EQ(pass.getTopmost(&material), &technique);
    EXPECT_EQ(pass.getTopmost(&technique), &pass);
    EXPECT_EQ(pass.getTopmost(&pass), nullptr);
    TestState stranger;
    EXPECT_EQ(pass.getTopmost(&stranger), &material);

    material.getStateBlock()->setDepthFunction(GL_GREATER);
    material.getStateBlock()->setCullFace(true);
    pass.getStateBlock()->setDepthFunction(GL_LEQUAL);
    GLRecorder rec;
    pass.bind(nullptr);
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LEQUAL); // the lower state wins
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));            // the ancestor's setting stays
    EXPECT_EQ(rec.count("glDepthFunc"), 2);
    expectMirrorMatchesGL();
}

TEST_F(RenderStateTest, AFreedParentUnlinksItsChildren) {
    TestState pass, other;
    {
        TestState technique, moved;
        pass.setParent(&moved);
        pass.setParent(&technique); // leaves moved's list
        other.setParent(&technique);
        technique.cloneInto(&moved);
    }
    EXPECT_EQ(pass.getParent(), nullptr);
    EXPECT_EQ(other.getParent(), nullptr);
    EXPECT_EQ(pass.getTopmost(nullptr), &pass);
    // A child that goes first leaves its parent's list, so the parent's end touches nothing freed.
    TestState stays;
    {
        TestState parent;
        auto* first = new TestState();
        first->setParent(&parent);
        stays.setParent(&parent);
        delete first;
        EXPECT_EQ(stays.getTopmost(nullptr), &parent);
    }
    EXPECT_EQ(stays.getParent(), nullptr);
}

TEST_F(RenderStateTest, ADefaultInALowerBlockCannotUndoTheMaterial) {
    struct Case {
        bool materialBlend, passBlend, expected;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        TestState material, pass;
        pass.setParent(&material);
        material.getStateBlock()->setBlend(c.materialBlend);
        pass.getStateBlock()->setBlend(c.passBlend);
        pass.bind(nullptr);
        EXPECT_EQ(isEnabled(GL_BLEND), c.expected) << c.materialBlend << " " << c.passBlend;
        expectMirrorMatchesGL();
    }
}

TEST_F(RenderStateTest, CloneAndBlockOwnership) {
    TestState parent, source("lit"), target;
    source.setParent(&parent);
    source.getStateBlock()->setDepthWrite(true);
    source.cloneInto(&target);
    EXPECT_EQ(target.getName(), "lit");
    EXPECT_EQ(target.getParent(), &parent);
    EXPECT_TRUE(target.getStateBlock()->isDepthWrite());
    EXPECT_NE(target.getStateBlock(), source.getStateBlock());

    Block* shared = newBlock();
    EXPECT_EQ(shared->getReferenceCount(), 2u); // the pool's and ours
    target.setStateBlock(shared);
    EXPECT_EQ(shared->getReferenceCount(), 3u);
    target.setStateBlock(shared);
    EXPECT_EQ(shared->getReferenceCount(), 3u);
    target.setStateBlock(nullptr);
    EXPECT_EQ(shared->getReferenceCount(), 2u);
    target.bind(nullptr); // no block at all: nothing to bind
}

TEST_F(RenderStateTest, TheDefaultBlockLivesBetweenInitializeAndFinalize) {
    Block* first = Block::getDefault();
    ASSERT_NE(first, nullptr);
    RenderState::initialize();
    EXPECT_EQ(Block::getDefault(), first);
    RenderState::finalize();
    EXPECT_EQ(Block::getDefault(), nullptr);
    // Without it binding and restoring do nothing.
    Block* culling = newBlock();
    culling->setCullFace(true);
    GLRecorder rec;
    culling->bind();
    Block::restore(0);
    EXPECT_TRUE(rec.calls().empty());
    RenderState::initialize();
    EXPECT_NE(Block::getDefault(), nullptr);
}

TEST_F(RenderStateTest, TwoDimensionalBlendingAndBlocksAgree) {
    // The 2D code sets blending through the GL state cache; a 3D block bound afterwards starts from
    // what that did.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    expectMirrorMatchesGL();
    Block* opaque = newBlock(); // blending on with ONE, ZERO: the restore puts the pair back
    GLRecorder rec;
    opaque->bind();
    EXPECT_EQ(rec.count("glDisable"), 1) << ::testing::PrintToString(rec.names());
    EXPECT_EQ(Block::getDefault()->getMask() & RenderState::BLEND_FUNC, 0u);
    expectMirrorMatchesGL();

    Block* additive = newBlock();
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    additive->bind();
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE);
    expectMirrorMatchesGL();
}

TEST_F(RenderStateTest, TextureIsHeldBoundToUnitZeroAndCloned) {
    auto makeTexture = [](uint8_t red) {
        const uint8_t texel[4] = {red, 0, 0, 255};
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(texel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        return texture;
    };
    Texture2D* first = makeTexture(255);
    Texture2D* second = makeTexture(128);
    {
        TestState material, pass, copy;
        pass.setParent(&material);
        EXPECT_EQ(pass.getTexture(), nullptr);
        pass.setTexture(first);
        pass.setTexture(first); // the same texture again takes no second reference
        EXPECT_EQ(pass.getTexture(), first);
        EXPECT_EQ(first->getReferenceCount(), 2u);

        // Another unit active and another texture on unit 0: bind must put ours on unit 0.
        GL::bindTexture2DN(0, second->getName());
        GL::bindTexture2DN(3, second->getName());
        pass.bind(nullptr);
        EXPECT_EQ(textureBoundOn(0), first->getName());
        EXPECT_EQ(textureBoundOn(3), second->getName());

        pass.cloneInto(&copy);
        EXPECT_EQ(copy.getTexture(), first);
        EXPECT_EQ(first->getReferenceCount(), 3u);

        copy.setTexture(second);
        EXPECT_EQ(first->getReferenceCount(), 2u);
        EXPECT_EQ(second->getReferenceCount(), 2u);
        copy.setTexture(nullptr);
        EXPECT_EQ(second->getReferenceCount(), 1u);
        copy.setTexture(first);
    }
    // Both states that held it are gone.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(RenderStateTest, RestoredBlendFactorsKeepBlendingOn) {
    // The GL state cache turns blending off for ONE, ZERO; the defaults are blending on with that pair.
    struct Case {
        const char* what;
        bool blend;
        BlendFunc factors;
    } cases[] = {
        {"factors only", true, BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {"factors with blending off", false, BlendFunc::ADDITIVE},
    };
    for (const Case& c : cases) {
        Block* changed = newBlock();
        changed->setBlend(c.blend);
        changed->setBlendFunc(c.factors);
        changed->bind();
        newBlock()->bind();
        EXPECT_TRUE(isEnabled(GL_BLEND)) << c.what;
        EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_ONE) << c.what;
        EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ZERO) << c.what;
        EXPECT_EQ(Block::getDefault()->getMask(), 0u) << c.what;
        expectMirrorMatchesGL();
    }
}

} // namespace
