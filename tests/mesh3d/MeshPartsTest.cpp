// Vertex and index data made from mesh records, skins and their palettes, skeletons and their blending,
// and the built-in materials. GL objects need the offscreen context.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/LogCapture.h"
#include "runtime/AutoreleasePool.h"
#include "kit/SceneRenderKit.h"
#include "mesh3d/Bundle3D.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/MeshVertexData.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3DMaterial.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/MeshVertexAttribute.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"

using namespace talvik2d;

namespace meshpartstest {

class MeshPartsTest : public testkit::SceneRenderTest {};

void drainPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

MeshData threePartRecord(size_t boxes) {
    MeshData mesh;
    mesh.attributes = {{3, 0x1406, 0, 12}, {3, 0x1406, 6, 12}, {2, 0x1406, 2, 8}};
    for (int v = 0; v < 10; ++v) {
        const float row[8] = {static_cast<float>(v), static_cast<float>(-v), 0, 0, 0, 1, 0, 0};
        mesh.vertices.insert(mesh.vertices.end(), row, row + 8);
    }
    mesh.partIndices = {{0, 1, 2}, {3, 4, 9}, {5, 6, 7}};
    mesh.partIds = {"a", "a"};
    for (size_t i = 0; i < boxes; ++i) mesh.partAABBs.emplace_back(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    return mesh;
}

TEST_F(MeshPartsTest, VertexDataFromARecord) {
    struct Case {
        const char* name;
        size_t boxes;
        bool storedBoxes;
    } cases[] = {{"two boxes for three lists: all computed", 2, false}, {"three boxes: used unchanged", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshVertexData* data = MeshVertexData::create(threePartRecord(c.boxes));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getSizePerVertex(), 32);
        ASSERT_NE(data->getVertexBuffer(), nullptr);
        EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 10);
        const int offsets[3][2] = {{0, 0}, {6, 12}, {2, 24}};
        for (const auto& o : offsets) {
            const MeshVertexAttribute* stream = data->getVertexData()->getStreamAttribute(o[0]);
            ASSERT_NE(stream, nullptr) << "slot " << o[0];
            EXPECT_EQ(stream->offset, o[1]);
        }
        EXPECT_TRUE(data->hasVertexAttrib(6));
        EXPECT_FALSE(data->hasVertexAttrib(7));
        ASSERT_EQ(data->getMeshIndexDataCount(), 3);
        EXPECT_EQ(data->findMeshIndexData("a"), data->getMeshIndexDataByIndex(0)) << "the earlier of two";
        EXPECT_EQ(data->findMeshIndexData(""), data->getMeshIndexDataByIndex(2)) << "ids past the list are empty";
        const AABB& box = data->getMeshIndexDataByIndex(1)->getAABB();
        if (c.storedBoxes) {
            EXPECT_FLOAT_EQ(box._max.x, 1);
        } else {
            EXPECT_FLOAT_EQ(box._min.x, 3);
            EXPECT_FLOAT_EQ(box._max.x, 9);
            EXPECT_FLOAT_EQ(box._min.y, -9);
        }
        EXPECT_EQ(data->getMeshIndexDataByIndex(1)->getVertexBuffer(), data->getVertexBuffer());
        EXPECT_EQ(data->getMeshIndexDataByIndex(1)->getPrimitiveType(), 4u);
    }
}

TEST_F(MeshPartsTest, VertexDataEdges) {
    MeshData record = threePartRecord(0);
    record.vertices.resize(record.vertices.size() - 3); // not a whole number of vertices
    record.partIndices.push_back({});                   // an empty list gives no part
    MeshVertexData* data = MeshVertexData::create(record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 9) << "rounded down";
    EXPECT_EQ(data->getMeshIndexDataCount(), 3);

    MeshData bare;
    bare.partIndices = {{0, 1, 2}};
    MeshVertexData* noVertices = MeshVertexData::create(bare);
    ASSERT_NE(noVertices, nullptr);
    EXPECT_EQ(noVertices->getVertexBuffer(), nullptr);
    EXPECT_EQ(noVertices->getMeshIndexDataCount(), 1) << "parts are still made";

    // A part outliving its vertex data no longer reaches back.
    MeshIndexData* part = data->getMeshIndexDataByIndex(0);
    part->retain();
    data->retain();
    drainPool();
    data->release();
    EXPECT_EQ(part->getMeshVertexData(), nullptr);
    EXPECT_EQ(part->getVertexBuffer(), nullptr);
    part->release();
}

Skeleton3D* treeSkeleton() {
    // root with children A and B; A with child A1
    NodeData root, a, b, a1;
    root.id = "root";
    auto makeChild = [](const char* id, float x) {
        auto node = std::make_unique<NodeData>();
        node->id = id;
        node->transform.m[12] = x;
        return node;
    };
    root.children.push_back(makeChild("A", 1));
    root.children.push_back(makeChild("B", 2));
    root.children[0]->children.push_back(makeChild("A1", 3));
    return Skeleton3D::create({&root});
}

TEST_F(MeshPartsTest, SkeletonOrderAndWorldMatrices) {
    Skeleton3D* skeleton = treeSkeleton();
    ASSERT_EQ(skeleton->getBoneCount(), 4);
    const char* order[] = {"A1", "A", "B", "root"};
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(skeleton->getBoneByIndex(i)->getName(), order[i]);
    EXPECT_EQ(skeleton->getBoneByIndex(4), nullptr);
    EXPECT_EQ(skeleton->getRootCount(), 1);
    EXPECT_EQ(skeleton->getRootBone(1), nullptr);
    Bone3D* root = skeleton->getRootBone(0);
    EXPECT_EQ(skeleton->getBoneIndex(root), 3);
    EXPECT_EQ(skeleton->getBoneByName("nobody"), nullptr);
    skeleton->updateBoneMatrix();
    EXPECT_FLOAT_EQ(skeleton->getBoneByName("A1")->getWorldMatrix().m[12], 4) << "A at 1, A1 3 further";

    // The update reaches a bone linked into a tree after an update, and no longer one taken out of it.
    Bone3D* extra = Bone3D::create("extra");
    skeleton->getBoneByName("B")->addChild(extra);
    const float move[3] = {7, 0, 0};
    extra->setBlendValue(move, nullptr, nullptr, this, 1);
    skeleton->updateBoneMatrix();
    EXPECT_EQ(extra->getBlendSampleCount(), 0u) << "linked: updated";
    EXPECT_FLOAT_EQ(extra->getWorldMatrix().m[12], 7) << "no parent link: its local matrix";
    extra->retain();
    skeleton->getBoneByName("B")->removeAllChildBone();
    extra->setBlendValue(move, nullptr, nullptr, this, 1);
    skeleton->updateBoneMatrix();
    EXPECT_EQ(extra->getBlendSampleCount(), 1u) << "taken out: left alone";
    extra->release();

    // A bone that outlives its parent no longer points at it.
    Bone3D* a1 = skeleton->getBoneByName("A1");
    a1->retain();
    skeleton->removeAllBones();
    drainPool();
    EXPECT_EQ(a1->getParent(), nullptr);
    a1->release();
}

Quaternion aboutZ(float degrees) { return Quaternion(Vec3(0, 0, 1), degrees * static_cast<float>(M_PI) / 180.0f); }

struct BlendCase {
    const char* name;
    std::vector<std::pair<Quaternion, float>> samples; // rotation and weight, tag = position
    Vec3 scale;                                        // of the blended local matrix
    Quaternion rotation;                               // expected, up to sign
};

TEST_F(MeshPartsTest, BlendSamplesFoldIntoTheLocalMatrix) {
    const Quaternion q = aboutZ(60);
    const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    const BlendCase cases[] = {
        {"one sample is taken whole, whatever its weight", {{q, 0.3f}}, Vec3(1, 1, 1), q},
        {"one sample of weight 0: zero scale", {{q, 0}}, Vec3(0, 0, 0), Quaternion()},
        {"q and -q cancel to the zero quaternion: the identity", {{q, 1}, {minusQ, 1}}, Vec3(1, 1, 1), Quaternion()},
        {"a sample pointing away is flipped once the sum points away", {{q, 1}, {minusQ, 2}, {q, 1}}, Vec3(1, 1, 1), q},
        {"all weights 0: zero scale", {{q, 0}, {q, 0}}, Vec3(0, 0, 0), Quaternion()},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bone3D* bone = Bone3D::create("b");
        int tag = 0;
        for (const auto& sample : c.samples) {
            const float r[4] = {sample.first.x, sample.first.y, sample.first.z, sample.first.w};
            bone->setBlendValue(nullptr, r, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(++tag)),
                                sample.second);
        }
        bone->getWorldMatrix();
        EXPECT_EQ(bone->getBlendSampleCount(), 0u) << "consumed";
        Vec3 scale, move;
        Quaternion rotation;
        bone->getLocalMatrix().decompose(&scale, &rotation, &move);
        EXPECT_NEAR(scale.x, c.scale.x, 1e-5f);
        EXPECT_NEAR(scale.z, c.scale.z, 1e-5f);
        if (c.scale.x > 0) {
            const float dot = rotation.x * c.rotation.x + rotation.y * c.rotation.y + rotation.z * c.rotation.z +
                              rotation.w * c.rotation.w;
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
        }
    }

    // One tag keeps one sample; a null channel keeps what the sample had.
    Bone3D* bone = Bone3D::create("b");
    const float first[4] = {q.x, q.y, q.z, q.w};
    const float move[3] = {5, 0, 0};
    bone->setBlendValue(nullptr, first, nullptr, this, 1);
    bone->setBlendValue(move, nullptr, nullptr, this, 1);
    EXPECT_EQ(bone->getBlendSampleCount(), 1u);
    bone->getWorldMatrix();
    Quaternion rotation;
    Vec3 scale, translation;
    bone->getLocalMatrix().decompose(&scale, &rotation, &translation);
    EXPECT_FLOAT_EQ(translation.x, 5);
    EXPECT_NEAR(rotation.z, q.z, 1e-5f);
}

TEST_F(MeshPartsTest, SkinPaletteAndPoses) {
    Skeleton3D* skeleton = treeSkeleton();
    skeleton->updateBoneMatrix();
    Mat4 bindA = skeleton->getBoneByName("A")->getWorldMatrix().getInversed();
    Mat4 shifted;
    Mat4::createTranslation(7, 8, 9, &shifted);
    MeshSkin* skin = nullptr;
    const std::string log = testkit::capturedLog([&] {
        skin = MeshSkin::create(skeleton, {"A", "ghost", "root", "B"}, {bindA, Mat4::IDENTITY, shifted});
    });
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line for the dropped name";
    ASSERT_EQ(skin->getBoneCount(), 2) << "the unknown name is dropped, B has no pose";
    EXPECT_EQ(skin->getMatrixPaletteSize(), 6);
    const Vec4* rows = skin->getMatrixPalette();
    // A at its bind pose: the identity rows.
    EXPECT_FLOAT_EQ(rows[0].x, 1);
    EXPECT_FLOAT_EQ(rows[0].w, 0);
    EXPECT_FLOAT_EQ(rows[1].y, 1);
    EXPECT_FLOAT_EQ(rows[2].z, 1);
    // The root times a translation: the translation in the w column.
    EXPECT_FLOAT_EQ(rows[3].w, 7);
    EXPECT_FLOAT_EQ(rows[4].w, 8);
    EXPECT_FLOAT_EQ(rows[5].w, 9);
    EXPECT_FLOAT_EQ(skin->getInverseBindPose(skeleton->getBoneByName("root")).m[12], 7);
    EXPECT_EQ(skin->getInverseBindPose(skeleton->getBoneByName("B")), Mat4::IDENTITY);

    MeshSkin* empty = MeshSkin::create(skeleton, {}, {});
    EXPECT_EQ(empty->getMatrixPaletteSize(), 0);
    EXPECT_EQ(MeshSkin::create(nullptr, {"A"}, {bindA}), nullptr);
}

std::string programOf(Material* material) {
    GLProgramState* state = material->getTechnique()->getPassByIndex(0)->getGLProgramState();
    for (const char* key :
         {GLProgram::SHADER_3D_POSITION, GLProgram::SHADER_3D_POSITION_TEXTURE,
          GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, GLProgram::SHADER_3D_POSITION_NORMAL,
          GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
          GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE})
        if (GLProgramCache::getInstance()->getGLProgram(key) == state->getGLProgram()) return key;
    return "?";
}

TEST_F(MeshPartsTest, BuiltInMaterials) {
    const struct {
        int kind;
        bool skinned;
        const char* program;
    } cases[] = {
        {0, false, "Shader3DPositionTexture"},
        {0, true, "Shader3DSkinPositionTexture"},
        {1, true, "Shader3DPosition"},
        {3, false, "Shader3DPositionNormalTexture"},
        {3, true, "Shader3DSkinPositionNormalTexture"},
        {4, true, "Shader3DPositionNormal"},
        {5, false, "Shader3DPositionBumpedNormalTexture"},
        {5, true, "Shader3DSkinPositionBumpedNormalTexture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Sprite3DMaterial* material = Sprite3DMaterial::cloneBuiltIn(c.kind, c.skinned);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getMaterialType(), c.kind);
        EXPECT_EQ(programOf(material), c.program);
    }
    for (int kind : {2, 6, -1}) EXPECT_EQ(Sprite3DMaterial::cloneBuiltIn(kind, false), nullptr) << kind;

    Sprite3DMaterial* a = Sprite3DMaterial::cloneBuiltIn(3, false);
    Sprite3DMaterial* b = Sprite3DMaterial::cloneBuiltIn(3, false);
    ASSERT_NE(a, b);
    EXPECT_NE(a->getTechnique(), b->getTechnique());
    EXPECT_NE(a->getTechnique()->getPassByIndex(0), b->getTechnique()->getPassByIndex(0));
    a->getStateBlock()->setCullFaceSide(0x0404);
    Sprite3DMaterial::makeBuiltInSet(); // clones handed out stay valid
    EXPECT_EQ(programOf(a), "Shader3DPositionNormalTexture");
    EXPECT_NE(a->getStateBlock(), b->getStateBlock());
}

} // namespace meshpartstest
