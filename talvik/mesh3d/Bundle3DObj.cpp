// OBJ models with their material libraries, read through the file utilities and parsed by tinyobjloader.
// The library gives faces as index triples (position, normal, texture coordinate); equal triples of a
// shape become one vertex. It only warns about indices past its arrays, so every index is checked here.
#include <tiny_obj_loader.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <unordered_map>

#include "device/FileUtils.h"
#include "mesh3d/Bundle3D.h"

namespace talvik2d {

namespace {

constexpr uint32_t kClampToEdgeWrap = 0x812F;

// Material libraries come through the file utilities, so they follow the same path rules as the model.
class FileUtilsMaterialReader : public tinyobj::MaterialReader {
public:
    explicit FileUtilsMaterialReader(std::string basePath) : _basePath(std::move(basePath)) {}
    bool operator()(const std::string& matId, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* matMap, std::string* warn, std::string* err) override {
        const std::string path = _basePath + matId;
        const std::string text = FileUtils::getInstance()->getStringFromFile(path);
        if (text.empty()) {
            if (warn) *warn += "WARN: Material file [ " + path + " ] not found. Created a default material.";
            return false;
        }
        std::istringstream stream(text);
        tinyobj::LoadMtl(matMap, materials, &stream, warn, err);
        return true;
    }

private:
    std::string _basePath;
};

std::string decimal(size_t n) {
    char text[24];
    std::snprintf(text, sizeof(text), "%zu", n);
    return text;
}

struct TripleHash {
    size_t operator()(const tinyobj::index_t& i) const {
        return std::hash<long long>()((static_cast<long long>(i.vertex_index) * 73856093LL) ^
                                      (static_cast<long long>(i.normal_index) * 19349663LL) ^
                                      (static_cast<long long>(i.texcoord_index) * 83492791LL));
    }
};
struct TripleEqual {
    bool operator()(const tinyobj::index_t& a, const tinyobj::index_t& b) const {
        return a.vertex_index == b.vertex_index && a.normal_index == b.normal_index &&
               a.texcoord_index == b.texcoord_index;
    }
};

// One shape's vertices and triangles; false for an index past the library's arrays or more vertices
// than 16-bit indices reach.
bool convertShape(const tinyobj::attrib_t& attrib, const tinyobj::shape_t& shape, size_t materialCount, MeshData* mesh,
                  std::map<int, MeshData::IndexArray>* groups) {
    const size_t positions = attrib.vertices.size() / 3;
    const size_t normals = attrib.normals.size() / 3;
    const size_t texcoords = attrib.texcoords.size() / 2;
    bool hasNormals = false, hasTexcoords = false;
    for (const tinyobj::index_t& index : shape.mesh.indices) {
        if (index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positions) return false;
        if (index.normal_index >= 0) {
            if (static_cast<size_t>(index.normal_index) >= normals) return false;
            hasNormals = true;
        }
        if (index.texcoord_index >= 0) {
            if (static_cast<size_t>(index.texcoord_index) >= texcoords) return false;
            hasTexcoords = true;
        }
    }
    mesh->attributes.push_back({3, Bundle3D::kGlFloat, 0, 12});
    if (hasNormals) mesh->attributes.push_back({3, Bundle3D::kGlFloat, 6, 12});
    if (hasTexcoords) mesh->attributes.push_back({2, Bundle3D::kGlFloat, 2, 8});

    std::unordered_map<tinyobj::index_t, unsigned short, TripleHash, TripleEqual> vertexOf;
    auto vertexFor = [&](const tinyobj::index_t& index, unsigned short* out) {
        auto found = vertexOf.find(index);
        if (found != vertexOf.end()) {
            *out = found->second;
            return true;
        }
        if (vertexOf.size() >= Bundle3D::kMaxMeshVertices) return false;
        const size_t p = static_cast<size_t>(index.vertex_index) * 3;
        mesh->vertices.insert(mesh->vertices.end(), attrib.vertices.begin() + static_cast<long>(p),
                              attrib.vertices.begin() + static_cast<long>(p + 3));
        if (hasNormals) {
            if (index.normal_index >= 0) {
                const size_t n = static_cast<size_t>(index.normal_index) * 3;
                mesh->vertices.insert(mesh->vertices.end(), attrib.normals.begin() + static_cast<long>(n),
                                      attrib.normals.begin() + static_cast<long>(n + 3));
            } else {
                mesh->vertices.insert(mesh->vertices.end(), 3, 0.0f);
            }
        }
        if (hasTexcoords) {
            if (index.texcoord_index >= 0) {
                const size_t t = static_cast<size_t>(index.texcoord_index) * 2;
                mesh->vertices.push_back(attrib.texcoords[t]);
                mesh->vertices.push_back(attrib.texcoords[t + 1]);
            } else {
                mesh->vertices.insert(mesh->vertices.end(), 2, 0.0f);
            }
        }
        const auto vertex = static_cast<unsigned short>(vertexOf.size());
        vertexOf.emplace(index, vertex);
        *out = vertex;
        return true;
    };

    size_t offset = 0;
    for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
        const size_t corners = shape.mesh.num_face_vertices[face];
        if (offset + corners > shape.mesh.indices.size()) return false;
        if (corners == 3) {
            int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
            if (material < 0 || static_cast<size_t>(material) >= materialCount) material = -1;
            MeshData::IndexArray& group = (*groups)[material];
            for (size_t c = 0; c < 3; ++c) {
                unsigned short vertex = 0;
                if (!vertexFor(shape.mesh.indices[offset + c], &vertex)) return false;
                group.push_back(vertex);
            }
        }
        offset += corners;
    }
    return true;
}

} // namespace

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlBasePath) {
    meshdatas.reset();
    materialdatas.reset();
    nodedatas.reset();

    std::string basePath;
    if (mtlBasePath) {
        basePath = mtlBasePath;
    } else {
        const size_t slash = fullPath.find_last_of("/\\");
        if (slash != std::string::npos) basePath = fullPath.substr(0, slash + 1);
    }

    const std::string text = FileUtils::getInstance()->getStringFromFile(fullPath);
    if (text.empty()) return false;
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream stream(text);
    FileUtilsMaterialReader reader(basePath);
    const bool parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &reader, true);
    if (!parsed || !err.empty()) return false;

    const size_t slash = fullPath.find_last_of('/');
    const std::string textureFolder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);

    MaterialDatas readMaterials;
    for (size_t n = 0; n < materials.size(); ++n) {
        MaterialTextureData texture;
        if (!materials[n].diffuse_texname.empty()) texture.filename = textureFolder + materials[n].diffuse_texname;
        texture.usage = MaterialTextureData::Usage::Diffuse;
        texture.wrapS = kClampToEdgeWrap;
        texture.wrapT = kClampToEdgeWrap;
        MaterialData material;
        material.id = decimal(n);
        material.textures.push_back(texture);
        readMaterials.materials.push_back(material);
    }

    MeshDatas readMeshes;
    NodeDatas readNodes;
    size_t part = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        auto mesh = std::make_unique<MeshData>();
        std::map<int, MeshData::IndexArray> groups;
        if (!convertShape(attrib, shape, materials.size(), mesh.get(), &groups)) return false;
        auto node = std::make_unique<NodeData>();
        node->id = shape.name;
        const int stride = mesh->getVertexSizeInBytes();
        for (auto& group : groups) {
            mesh->partAABBs.push_back(calculateAABB(mesh->vertices, stride, group.second));
            mesh->partIndices.push_back(std::move(group.second));
            mesh->partIds.push_back(decimal(part));
            auto model = std::make_unique<ModelData>();
            model->meshPartId = decimal(part);
            model->materialId = group.first < 0 ? std::string() : decimal(static_cast<size_t>(group.first));
            node->parts.push_back(std::move(model));
            ++part;
        }
        if (!isMeshDataSound(*mesh)) return false;
        readNodes.nodes.push_back(std::move(node));
        readMeshes.meshes.push_back(std::move(mesh));
    }
    meshdatas.meshes = std::move(readMeshes.meshes);
    materialdatas.materials = std::move(readMaterials.materials);
    nodedatas.nodes = std::move(readNodes.nodes);
    return true;
}

} // namespace talvik2d
