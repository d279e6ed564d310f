// The model readers: every version branch of the binary form, the JSON form and OBJ, against the
// fixtures tools/fixtures/model3d_writer.py writes from one description per model.
#include <gtest/gtest.h>

#include "mesh3d/ModelFixtures.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/ImageCompare.h"
#include "kit/LogCapture.h"
#include "mesh3d/Bundle3D.h"

using namespace talvik2d;
using modeltest::model;

namespace bundletest {

struct Records {
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
};

// Loads the whole model as the 3D sprite does.
bool loadAll(const std::string& path, Records* records, std::string* version = nullptr) {
    if (path.size() > 4 && path.substr(path.size() - 4) == ".obj")
        return Bundle3D::loadObj(records->meshes, records->materials, records->nodes, path);
    Bundle3D bundle;
    if (!bundle.load(path)) return false;
    if (version) *version = bundle.getVersion();
    return bundle.loadMeshDatas(records->meshes) && bundle.loadMaterials(records->materials) &&
           bundle.loadNodes(records->nodes);
}

void expectBox(const AABB& box, const Vec3& min, const Vec3& max, const std::string& what) {
    EXPECT_FLOAT_EQ(box._min.x, min.x) << what;
    EXPECT_FLOAT_EQ(box._min.y, min.y) << what;
    EXPECT_FLOAT_EQ(box._min.z, min.z) << what;
    EXPECT_FLOAT_EQ(box._max.x, max.x) << what;
    EXPECT_FLOAT_EQ(box._max.y, max.y) << what;
    EXPECT_FLOAT_EQ(box._max.z, max.z) << what;
}

std::vector<std::vector<float>> corners(const MeshData& mesh) {
    const size_t floats = static_cast<size_t>(mesh.getVertexSizeInBytes()) / 4;
    std::vector<std::vector<float>> out;
    for (const auto& indices : mesh.partIndices)
        for (unsigned short i : indices)
            out.emplace_back(mesh.vertices.begin() + static_cast<long>(i * floats),
                             mesh.vertices.begin() + static_cast<long>((i + 1) * floats));
    return out;
}

struct CubeVersion {
    const char* file;
    const char* version;
    bool olderMesh;     // one part without id, the float count recorded
    bool nodesFromSkin; // one node without ids
    bool oldMaterials;  // a path only: no ids, no wrap modes
};

TEST(Bundle3DTest, EveryVersionBranchReadsTheCube) {
    const CubeVersion versions[] = {
        {"cube_v01.z3b", "0.1", true, true, true},    {"cube_v02.z3b", "0.2", true, true, true},
        {"cube_v03.z3b", "0.3", false, false, false}, {"cube_v04.z3b", "0.4", false, false, false},
        {"cube_v05.z3b", "0.5", false, false, false}, {"cube_v06.z3b", "0.6", false, false, false},
        {"cube_v07.z3b", "0.7", false, false, false}, {"cube_v12.z3b", "1.2", false, true, false},
        {"cube_v07.z3t", "0.7", false, false, false}, {"cube_v12.z3t", "1.2", true, true, true},
        {"cube_v02.z3t", "0.2", true, true, true},
    };
    const std::string folder = testkit::fixturePath("models/");
    for (const CubeVersion& v : versions) {
        SCOPED_TRACE(v.file);
        Records r;
        std::string version;
        ASSERT_TRUE(loadAll(model(v.file), &r, &version));
        EXPECT_EQ(version, v.version);
        const bool json = std::string(v.file).find(".z3t") != std::string::npos;

        ASSERT_EQ(r.meshes.meshes.size(), 1u);
        const MeshData& mesh = *r.meshes.meshes[0];
        ASSERT_EQ(mesh.attributes.size(), 3u);
        const int sizes[] = {3, 3, 2}, slots[] = {0, 6, 2};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(mesh.attributes[a].size, sizes[a]);
            EXPECT_EQ(mesh.attributes[a].vertexAttrib, slots[a]);
            EXPECT_EQ(mesh.attributes[a].attribSizeBytes, sizes[a] * 4);
            EXPECT_EQ(mesh.attributes[a].type, 0x1406u);
        }
        EXPECT_EQ(mesh.vertices.size(), 192u);
        EXPECT_EQ(mesh.vertexFloatCount, v.olderMesh || json ? 192 : 0);
        ASSERT_EQ(mesh.partIndices.size(), 1u);
        EXPECT_EQ(mesh.partIndices[0].size(), 36u);
        EXPECT_EQ(mesh.partIds.size(), v.olderMesh ? 0u : 1u);
        if (!v.olderMesh) {
            EXPECT_EQ(mesh.partIds[0], v.nodesFromSkin ? "" : "cube_part");
        }
        ASSERT_EQ(mesh.partAABBs.size(), 1u);
        expectBox(mesh.partAABBs[0], Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f), "part box");

        ASSERT_EQ(r.materials.materials.size(), 1u);
        const MaterialData& material = r.materials.materials[0];
        EXPECT_EQ(material.id, v.oldMaterials ? "" : "cube_mat");
        ASSERT_EQ(material.textures.size(), 1u);
        EXPECT_EQ(material.textures[0].filename, folder + "cube.png");
        EXPECT_EQ(material.textures[0].usage, MaterialTextureData::Usage::Diffuse);
        EXPECT_EQ(material.textures[0].id, v.oldMaterials || json ? "" : "cube_mat_diffuse");
        EXPECT_EQ(material.textures[0].wrapS, v.oldMaterials ? 0x812Fu : 0x2901u);

        EXPECT_TRUE(r.nodes.skeleton.empty());
        ASSERT_EQ(r.nodes.nodes.size(), 1u);
        const NodeData& node = *r.nodes.nodes[0];
        EXPECT_EQ(node.id, v.nodesFromSkin ? "" : "cube");
        ASSERT_EQ(node.parts.size(), 1u);
        EXPECT_EQ(node.parts[0]->meshPartId, v.nodesFromSkin ? "" : "cube_part");
        EXPECT_EQ(node.parts[0]->materialId, v.nodesFromSkin ? "" : "cube_mat");
    }
}

// The three forms of one model give the same geometry; the differences are those of the forms.
TEST(Bundle3DTest, OneModelInThreeFormsLoadsEqualRecords) {
    for (const char* name : {"cube", "pair"}) {
        SCOPED_TRACE(name);
        const std::string base = name;
        Records binary, json, obj;
        ASSERT_TRUE(loadAll(model(base + "_v07.z3b"), &binary));
        ASSERT_TRUE(loadAll(model(base + "_v07.z3t"), &json));
        ASSERT_TRUE(loadAll(model(base + ".obj"), &obj));
        for (const Records* other : {&json, &obj}) {
            ASSERT_EQ(other->meshes.meshes.size(), 1u);
            const MeshData& a = *binary.meshes.meshes[0];
            const MeshData& b = *other->meshes.meshes[0];
            // OBJ numbers vertices by first use: compare the corners of every triangle.
            EXPECT_EQ(a.vertices.size(), b.vertices.size());
            EXPECT_EQ(corners(a), corners(b));
            ASSERT_EQ(a.attributes.size(), b.attributes.size());
            for (size_t i = 0; i < a.attributes.size(); ++i) {
                EXPECT_EQ(a.attributes[i].size, b.attributes[i].size);
                EXPECT_EQ(a.attributes[i].vertexAttrib, b.attributes[i].vertexAttrib);
                EXPECT_EQ(a.attributes[i].type, b.attributes[i].type);
            }
            ASSERT_EQ(a.partAABBs.size(), b.partAABBs.size());
            for (size_t i = 0; i < a.partAABBs.size(); ++i)
                expectBox(b.partAABBs[i], a.partAABBs[i]._min, a.partAABBs[i]._max, "box");
            ASSERT_EQ(other->materials.materials.size(), binary.materials.materials.size());
            for (size_t m = 0; m < binary.materials.materials.size(); ++m)
                EXPECT_EQ(other->materials.materials[m].textures[0].filename,
                          binary.materials.materials[m].textures[0].filename);
        }
        // Binary and JSON share ids; OBJ numbers parts and materials.
        EXPECT_EQ(binary.meshes.meshes[0]->partIds, json.meshes.meshes[0]->partIds);
        EXPECT_EQ(binary.nodes.nodes[0]->id, json.nodes.nodes[0]->id);
        EXPECT_EQ(binary.nodes.nodes[0]->id, obj.nodes.nodes[0]->id) << "the OBJ shape is named like the node";
        const size_t parts = binary.meshes.meshes[0]->partIndices.size();
        for (size_t p = 0; p < parts; ++p) {
            EXPECT_EQ(obj.meshes.meshes[0]->partIds[p], std::to_string(p));
            EXPECT_EQ(obj.nodes.nodes[0]->parts[p]->meshPartId, std::to_string(p));
            EXPECT_EQ(obj.nodes.nodes[0]->parts[p]->materialId, std::to_string(p));
            EXPECT_EQ(obj.materials.materials[p].id, std::to_string(p));
            EXPECT_EQ(binary.nodes.nodes[0]->parts[p]->materialId, json.nodes.nodes[0]->parts[p]->materialId);
        }
        EXPECT_EQ(obj.materials.materials[0].textures[0].wrapS, 0x812Fu);
        EXPECT_EQ(json.materials.materials[0].textures[0].id, "");
        EXPECT_NE(binary.materials.materials[0].textures[0].id, "");
        EXPECT_EQ(json.meshes.meshes[0]->vertexFloatCount, static_cast<int>(json.meshes.meshes[0]->vertices.size()));
        EXPECT_EQ(binary.meshes.meshes[0]->vertexFloatCount, 0);
        EXPECT_EQ(obj.meshes.meshes[0]->vertexFloatCount, 0);
    }
}

void expectStripSkeleton(const NodeDatas& nodes) {
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    const NodeData& root = *nodes.skeleton[0];
    EXPECT_EQ(root.id, "bone_root");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->id, "bone_tip");
    EXPECT_FLOAT_EQ(root.children[0]->transform.m[12], 1.0f);
}

TEST(Bundle3DTest, SkinnedStripFromNodesAndFromTheSkin) {
    for (const char* file : {"strip_v07.z3b", "strip_v07.z3t", "strip_v02.z3b", "strip_v12.z3t"}) {
        SCOPED_TRACE(file);
        Records r;
        ASSERT_TRUE(loadAll(model(file), &r));
        expectStripSkeleton(r.nodes);
        ASSERT_EQ(r.nodes.nodes.size(), 1u);
        ASSERT_EQ(r.nodes.nodes[0]->parts.size(), 1u);
        const ModelData& part = *r.nodes.nodes[0]->parts[0];
        EXPECT_EQ(part.bones, (std::vector<std::string>{"bone_root", "bone_tip"}));
        ASSERT_EQ(part.inverseBindPoses.size(), 2u);
        EXPECT_FLOAT_EQ(part.inverseBindPoses[1].m[12], -1.0f);
        EXPECT_EQ(r.meshes.meshes[0]->attributes.size(), 5u);
    }
}

TEST(Bundle3DTest, AnimationsByIdAndByVersion) {
    for (const char* file : {"strip_v07.z3b", "strip_v07.z3t", "strip_v02.z3b", "strip_v12.z3t"}) {
        SCOPED_TRACE(file);
        Bundle3D bundle;
        ASSERT_TRUE(bundle.load(model(file)));
        SkeletalAnimationData animation;
        for (const char* id : {"bend", ""}) {
            ASSERT_TRUE(bundle.loadAnimationData(id, &animation)) << "id '" << id << "'";
            EXPECT_FLOAT_EQ(animation.length, 1.0f);
            ASSERT_EQ(animation.rotations["bone_tip"].size(), 2u);
            EXPECT_NEAR(animation.rotations["bone_tip"][1].value.z, 0.70710677f, 1e-6f);
            EXPECT_FLOAT_EQ(animation.rotations["bone_tip"][1].keytime, 1.0f);
            ASSERT_EQ(animation.translations["bone_tip"].size(), 2u);
            EXPECT_FLOAT_EQ(animation.translations["bone_tip"][0].value.x, 1.0f);
        }
        EXPECT_FALSE(bundle.loadAnimationData("walk", &animation));
        EXPECT_TRUE(animation.rotations.empty()) << "no animation matched: the record ends empty";
    }
}

TEST(Bundle3DTest, LoadRules) {
    Bundle3D bundle;
    EXPECT_FALSE(bundle.load(""));
    EXPECT_FALSE(bundle.load(model("missing.z3b")));
    EXPECT_FALSE(bundle.load(model("cube.png")));
    EXPECT_TRUE(bundle.load(model("cube_v07.z3b")));
    EXPECT_TRUE(bundle.isBinary());
    EXPECT_TRUE(bundle.load(model("cube_v07.z3t")));
    EXPECT_FALSE(bundle.isBinary());
    MeshDatas meshes;
    EXPECT_TRUE(bundle.loadMeshDatas(meshes));
    EXPECT_FALSE(bundle.load(model("nothing.z3t")));
    EXPECT_FALSE(bundle.loadMeshDatas(meshes)) << "a failed load leaves nothing to read";
    EXPECT_TRUE(meshes.meshes.empty());
    EXPECT_TRUE(Bundle3D::getTrianglesList("x.z3").empty());
    EXPECT_EQ(Bundle3D::getTrianglesList(model("cube_v07.z3b")).size(), 36u);
    EXPECT_EQ(Bundle3D::getTrianglesList(model("pair.obj")).size(), 12u);
}

TEST(Bundle3DTest, ObjGroupsTrianglesByMaterial) {
    const std::string dir = testkit::testOutputDir() + "/";
    auto write = [&dir](const std::string& name, const std::string& text) {
        std::ofstream(dir + name) << text;
        return dir + name;
    };
    write("three.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nnewmtl c\nmap_Kd c.png\n");
    const std::string path =
        write("three.obj", "mtllib three.mtl\no first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 1\n"
                           "usemtl c\nf 1/1 2/2 3/1\nusemtl a\nf 2/1 4/2 3/1\nusemtl c\nf 1/2 4/2 3/2\n"
                           "o second\nf 1 2 3\n");
    Records r;
    ASSERT_TRUE(Bundle3D::loadObj(r.meshes, r.materials, r.nodes, path));
    ASSERT_EQ(r.materials.materials.size(), 3u);
    EXPECT_EQ(r.materials.materials[2].id, "2");
    EXPECT_EQ(r.materials.materials[2].textures[0].filename, dir + "c.png");
    EXPECT_EQ(r.materials.materials[1].textures[0].filename, "") << "no diffuse texture";
    ASSERT_EQ(r.meshes.meshes.size(), 2u);
    const MeshData& first = *r.meshes.meshes[0];
    EXPECT_EQ(first.getVertexSizeInBytes(), 20) << "positions and texture coordinates, no normals";
    EXPECT_EQ(first.partIds, (std::vector<std::string>{"0", "1"}));
    ASSERT_EQ(first.partIndices.size(), 2u);
    EXPECT_EQ(first.partIndices[0].size(), 3u) << "material 0 first";
    EXPECT_EQ(first.partIndices[1].size(), 6u) << "both triangles of material 2 in file order";
    EXPECT_EQ(r.nodes.nodes[0]->parts[0]->materialId, "0");
    EXPECT_EQ(r.nodes.nodes[0]->parts[1]->materialId, "2");
    // The second shape's triangle keeps the last material; parts number on across shapes.
    EXPECT_EQ(r.meshes.meshes[1]->partIds, (std::vector<std::string>{"2"}));
    EXPECT_EQ(r.nodes.nodes[1]->id, "second");

    // Without its library every triangle has no material.
    const std::string bare = write("bare.obj", "mtllib nowhere.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl x\nf 1 2 3\n");
    ASSERT_TRUE(Bundle3D::loadObj(r.meshes, r.materials, r.nodes, bare));
    EXPECT_TRUE(r.materials.materials.empty());
    EXPECT_EQ(r.nodes.nodes[0]->parts[0]->materialId, "");
}

TEST(Bundle3DTest, ObjShapeBeyondSixteenBitIndicesFails) {
    std::ostringstream text;
    const int vertices = 65537;
    for (int i = 0; i < vertices; ++i) text << "v " << i << " 0 0\n";
    for (int i = 0; i + 2 < vertices; i += 3) text << "f " << i + 1 << " " << i + 2 << " " << i + 3 << "\n";
    text << "f 65535 65536 65537\n";
    const std::string path = testkit::testOutputDir() + "/big.obj";
    std::ofstream(path) << text.str();
    Records r;
    EXPECT_FALSE(Bundle3D::loadObj(r.meshes, r.materials, r.nodes, path));
    EXPECT_TRUE(r.meshes.meshes.empty());
    EXPECT_TRUE(r.nodes.nodes.empty());
}

// Hostile files fail their load, never crash, allocate what they claim or log more than a line.
TEST(Bundle3DTest, HostileFilesFail) {
    const char* files[] = {
        "hostile_truncated_header.z3b",    "hostile_empty_section_id.z3b",    "hostile_huge_count.z3b",
        "hostile_index_past_vertices.z3b", "hostile_attribute_size_zero.z3b", "hostile_huge_count.z3t",
        "hostile_wrong_types.z3t",         "hostile_index_past_vertices.obj",
    };
    std::vector<std::string> paths;
    for (const char* file : files) paths.push_back(model(file));
    // The fuzzer's find: attribute sizes whose sum passes int's range, read before the mesh's checks.
    paths.push_back(testkit::fixturePath("fuzz/bundle3d_binary/attribute-sizes-overflow.z3b"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Records r;
        bool loaded = true;
        const std::string log = testkit::capturedLog([&] { loaded = loadAll(path, &r); });
        EXPECT_FALSE(loaded);
        EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1);
        EXPECT_TRUE(Bundle3D::getTrianglesList(path).empty());
    }
    // A file cut inside its last node keeps its meshes; the node that did not read is a null entry.
    Records r;
    ASSERT_TRUE(loadAll(model("hostile_truncated_last_word.z3b"), &r));
    EXPECT_EQ(r.meshes.meshes.size(), 1u);
    ASSERT_EQ(r.nodes.nodes.size(), 1u);
    EXPECT_EQ(r.nodes.nodes[0], nullptr);
}

TEST(Bundle3DTest, CyclicSkinLinksMakeATree) {
    Records r;
    ASSERT_TRUE(loadAll(model("hostile_cyclic_skin.z3b"), &r));
    ASSERT_EQ(r.nodes.skeleton.size(), 1u);
    // Every bone once, though the links name the root as the tip's child, the tip as its own child and
    // the loose bone under two parents.
    std::multiset<std::string> seen;
    std::vector<const NodeData*> pending{r.nodes.skeleton[0].get()};
    while (!pending.empty()) {
        const NodeData* node = pending.back();
        pending.pop_back();
        seen.insert(node->id);
        for (const auto& child : node->children) pending.push_back(child.get());
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"bone_root", "bone_tip", "bone_loose"}));
    // Links are taken by ascending parent: the root claims both before the tip's links are seen.
    const NodeData& root = *r.nodes.skeleton[0];
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->id, "bone_tip");
    EXPECT_EQ(root.children[1]->id, "bone_loose");
    EXPECT_TRUE(root.children[0]->children.empty());
}

// Four vertices of a position and a texture coordinate, vertex i at (i, 10 i, 100 i); every row lists one
// part's triangles as vertex numbers. A bad corner drops its whole triangle, never shifts the later ones.
TEST(Bundle3DTest, TrianglesListKeepsWholeTrianglesOnly) {
    struct Case {
        const char* what;
        std::vector<unsigned short> indices;
        std::vector<int> corners;
    } cases[] = {
        {"two sound triangles", {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}},
        {"a first corner past the vertices", {4, 1, 2, 2, 1, 3}, {2, 1, 3}},
        {"a middle corner past the vertices", {0, 1, 2, 2, 9, 3, 3, 2, 1}, {0, 1, 2, 3, 2, 1}},
        {"a last corner past the vertices", {0, 1, 2, 2, 1, 65535}, {0, 1, 2}},
        {"a short last triangle", {0, 1, 2, 3, 1}, {0, 1, 2}},
        {"no whole triangle", {0, 1}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& row : cases) {
        MeshDatas meshes;
        auto mesh = std::make_unique<MeshData>();
        mesh->attributes = {{3, 0x1406, 0, 12}, {2, 0x1406, 2, 8}};
        for (int v = 0; v < 4; ++v)
            mesh->vertices.insert(mesh->vertices.end(), {float(v), 10.0f * v, 100.0f * v, 0.5f, 0.5f});
        mesh->partIndices = {row.indices};
        meshes.meshes.push_back(std::move(mesh));
        // A mesh with no position's worth of floats a vertex lists nothing.
        auto narrow = std::make_unique<MeshData>();
        narrow->attributes = {{2, 0x1406, 2, 8}};
        narrow->vertices = {1, 2, 3, 4};
        narrow->partIndices = {{0, 1, 0}};
        meshes.meshes.push_back(std::move(narrow));
        meshes.meshes.push_back(nullptr);
        const std::vector<Vec3> listed = Bundle3D::listTriangles(meshes);
        ASSERT_EQ(listed.size(), row.corners.size()) << row.what;
        for (size_t i = 0; i < listed.size(); ++i) {
            const float v = static_cast<float>(row.corners[i]);
            EXPECT_EQ(listed[i], Vec3(v, 10.0f * v, 100.0f * v)) << row.what << ", corner " << i;
        }
    }
}

TEST(Bundle3DTest, RecordHelpers) {
    SkinData skin;
    for (const char* name : {"a", "b", "c", "a"}) skin.addSkinBone(name);
    skin.addOtherBone("x");
    EXPECT_EQ(skin.skinBones.size(), 3u);
    EXPECT_EQ(skin.findBone("x"), 3);
    EXPECT_EQ(skin.findBone("nobody"), -1);
    MeshData mesh;
    mesh.attributes = {{3, 0x1406, 0, 12}, {3, 0x1406, 6, 12}, {2, 0x1406, 2, 8}};
    mesh.vertices.resize(24);
    mesh.vertices[16] = 7;
    mesh.vertices[17] = 8;
    mesh.vertices[18] = 9;
    const AABB box = Bundle3D::calculateAABB(mesh.vertices, mesh.getVertexSizeInBytes(), {2});
    expectBox(box, Vec3(7, 8, 9), Vec3(7, 8, 9), "index 2 reads floats 16 to 18");
    const AABB empty = Bundle3D::calculateAABB(mesh.vertices, 32, {});
    expectBox(empty, Vec3(99999, 99999, 99999), Vec3(-99999, -99999, -99999), "no indices");
    ModelData part;
    part.meshPartId = "p";
    part.bones = {"a"};
    part.reset();
    EXPECT_EQ(part.meshPartId, "p");
    EXPECT_TRUE(part.bones.empty());
}

} // namespace bundletest
