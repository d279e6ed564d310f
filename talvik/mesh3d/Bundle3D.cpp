#include "mesh3d/Bundle3D.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "device/FileUtils.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

bool isVersion(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* v : versions)
        if (version == v) return true;
    return false;
}

// Versions whose node transform is the identity for skinned or single nodes.
bool isEarlyNodeVersion(const std::string& version) {
    return isVersion(version, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"});
}

// The older attribute numbering of versions 0.1 and 0.2.
int mapOldAttribute(uint32_t usage) {
    switch (usage) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 6;
    case 4:
        return 7;
    case 5:
        return 8;
    default:
        return static_cast<int>(usage);
    }
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

Bundle3D* Bundle3D::createBundle() { return new (std::nothrow) Bundle3D(); }

void Bundle3D::destroyBundle(Bundle3D* bundle) { delete bundle; }

bool Bundle3D::isMeshDataSound(const MeshData& mesh) {
    if (mesh.attributes.empty()) return false;
    for (const MeshAttributeData& attribute : mesh.attributes)
        if (attribute.size < 1 || attribute.size > 4 || attribute.attribSizeBytes != attribute.size * 4) return false;
    const int stride = mesh.getVertexSizeInBytes();
    if (stride < 12) return false;
    const size_t floatsPerVertex = static_cast<size_t>(stride) / 4;
    if (mesh.vertices.size() % floatsPerVertex != 0) return false;
    const size_t vertexCount = mesh.vertices.size() / floatsPerVertex;
    if (vertexCount > kMaxMeshVertices) return false;
    for (const MeshData::IndexArray& indices : mesh.partIndices)
        for (unsigned short index : indices)
            if (index >= vertexCount) return false;
    return true;
}

AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride,
                             const std::vector<unsigned short>& indices) {
    AABB box;
    const size_t floats = stride > 0 ? static_cast<size_t>(stride) / 4 : 0;
    for (unsigned short index : indices) {
        const size_t at = static_cast<size_t>(index) * floats;
        if (at + 3 > vertices.size()) continue;
        const Vec3 point(vertices[at], vertices[at + 1], vertices[at + 2]);
        box.includePoints(&point, 1);
    }
    return box;
}

std::vector<Vec3> Bundle3D::getTrianglesList(const std::string& path) {
    std::vector<Vec3> triangles;
    if (path.length() <= 4) return triangles;
    MeshDatas meshes;
    const std::string ext = FileUtils::getInstance()->getFileExtension(path);
    if (ext == ".obj") {
        MaterialDatas materials;
        NodeDatas nodes;
        if (!loadObj(meshes, materials, nodes, path)) return triangles;
    } else {
        std::unique_ptr<Bundle3D> bundle(createBundle());
        if (!bundle || !bundle->load(path) || !bundle->loadMeshDatas(meshes)) return triangles;
    }
    return listTriangles(meshes);
}

std::vector<Vec3> Bundle3D::listTriangles(const MeshDatas& meshes) {
    std::vector<Vec3> triangles;
    for (const auto& mesh : meshes.meshes) {
        if (!mesh) continue;
        const size_t floats = static_cast<size_t>(mesh->getVertexSizeInBytes()) / 4;
        if (floats < 3) continue;
        const size_t vertexCount = mesh->vertices.size() / floats;
        for (const MeshData::IndexArray& indices : mesh->partIndices) {
            // Whole triangles only: one bad corner drops its triangle, so the later ones keep their corners.
            for (size_t first = 0; first + 3 <= indices.size(); first += 3) {
                if (indices[first] >= vertexCount || indices[first + 1] >= vertexCount ||
                    indices[first + 2] >= vertexCount)
                    continue;
                for (size_t corner = first; corner < first + 3; ++corner) {
                    const size_t at = static_cast<size_t>(indices[corner]) * floats;
                    triangles.emplace_back(mesh->vertices[at], mesh->vertices[at + 1], mesh->vertices[at + 2]);
                }
            }
        }
    }
    return triangles;
}

bool Bundle3D::load(const std::string& path) {
    if (path.empty()) return false;
    if (path == _path) return true;
    _modelPath = folderOf(path);
    const std::string ext = FileUtils::getInstance()->getFileExtension(path);
    bool loaded = false;
    if (ext == ".z3t") {
        _isBinary = false;
        loaded = loadJson(path);
    } else if (ext == ".z3b") {
        _isBinary = true;
        loaded = loadBinary(path);
    }
    if (loaded) {
        _path = path;
    } else {
        // Nothing of a file that did not load may be found by later operations.
        clear();
        _path.clear();
    }
    return loaded;
}

bool Bundle3D::countFits(uint64_t count, uint64_t minSize) const {
    const uint64_t left = static_cast<uint64_t>(_binaryReader.remaining());
    return minSize == 0 || count <= left / minSize;
}

bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    _binaryBuffer = FileUtils::getInstance()->getDataFromFile(path);
    if (_binaryBuffer.isNull()) return false;
    _binaryReader.init(reinterpret_cast<const char*>(_binaryBuffer.getBytes()), _binaryBuffer.getSize());

    char magic[4] = {};
    static const char kMagic[4] = {'Z', '3', 'B', '\0'};
    if (_binaryReader.read(magic, 1, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0) return false;
    unsigned char version[2] = {};
    if (_binaryReader.read(version, 1, 2) != 2) return false;
    char text[16];
    std::snprintf(text, sizeof(text), "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t count = 0;
    if (!_binaryReader.readValue(&count)) return false;
    // An entry holds an id (at least its count word and one byte), a type and an offset.
    if (!countFits(count, 13)) return false;
    std::vector<SectionEntry> references(count);
    for (SectionEntry& entry : references) {
        entry.id = _binaryReader.readString();
        if (entry.id.empty()) return false;
        if (!_binaryReader.readValue(&entry.type) || !_binaryReader.readValue(&entry.offset)) return false;
    }
    _references.swap(references);
    return true;
}

Bundle3D::SectionEntry* Bundle3D::seekToFirstType(uint32_t type, const std::string& id) {
    for (SectionEntry& entry : _references) {
        if (entry.type != type) continue;
        if (!id.empty() && entry.id != id) continue;
        return _binaryReader.seek(entry.offset, 0) ? &entry : nullptr;
    }
    return nullptr;
}

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas) {
    meshdatas.reset();
    if (_path.empty()) return false;
    bool ok;
    if (_isBinary) {
        ok = isVersion(_version, {"0.1", "0.2"}) ? loadMeshDatasBinaryOld(meshdatas) : loadMeshDatasBinary(meshdatas);
    } else {
        ok = isVersion(_version, {"1.2", "0.2"}) ? loadMeshDatasJsonOld(meshdatas) : loadMeshDatasJson(meshdatas);
    }
    if (!ok) meshdatas.reset();
    return ok;
}

bool Bundle3D::loadMeshDatasBinaryOld(MeshDatas& meshdatas) {
    if (!seekToFirstType(MESHES)) return false;
    auto mesh = std::make_unique<MeshData>();
    uint32_t attributeCount = 0;
    if (!_binaryReader.readValue(&attributeCount) || attributeCount == 0) return false;
    if (!countFits(attributeCount, 8)) return false;
    for (uint32_t i = 0; i < attributeCount; ++i) {
        uint32_t usage = 0, size = 0;
        if (!_binaryReader.readValue(&usage) || !_binaryReader.readValue(&size)) return false;
        if (size < 1 || size > 4) return false; // floats an attribute
        MeshAttributeData attribute;
        attribute.size = static_cast<int>(size);
        attribute.type = kGlFloat;
        attribute.vertexAttrib = mapOldAttribute(usage);
        attribute.attribSizeBytes = static_cast<int>(size * 4);
        mesh->attributes.push_back(attribute);
    }
    uint32_t floatCount = 0;
    if (!_binaryReader.readValue(&floatCount) || floatCount == 0 || !countFits(floatCount, 4)) return false;
    mesh->vertexFloatCount = static_cast<int>(floatCount);
    mesh->vertices.resize(floatCount);
    if (_binaryReader.read(mesh->vertices.data(), 4, floatCount) != floatCount) return false;
    uint32_t indexCount = 0;
    if (!_binaryReader.readValue(&indexCount) || !countFits(indexCount, 2)) return false;
    MeshData::IndexArray indices(indexCount);
    if (indexCount > 0 && _binaryReader.read(indices.data(), 2, indexCount) != indexCount) return false;
    mesh->partIndices.push_back(std::move(indices));
    if (!isMeshDataSound(*mesh)) return false;
    mesh->partAABBs.push_back(calculateAABB(mesh->vertices, mesh->getVertexSizeInBytes(), mesh->partIndices[0]));
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas) {
    if (!seekToFirstType(MESHES)) return false;
    uint32_t meshCount = 0;
    if (!_binaryReader.readValue(&meshCount)) return false;
    const bool computedBoxes = isVersion(_version, {"0.3", "0.4", "0.5"});
    // A mesh holds at least an attribute count, one attribute (size and two names), a float count and
    // one float.
    if (!countFits(meshCount, 28)) return false;
    for (uint32_t m = 0; m < meshCount; ++m) {
        uint32_t attributeCount = 0;
        if (!_binaryReader.readValue(&attributeCount) || attributeCount == 0) return false;
        if (!countFits(attributeCount, 12)) return false;
        auto mesh = std::make_unique<MeshData>();
        mesh->attributeCount = static_cast<int>(attributeCount);
        for (uint32_t i = 0; i < attributeCount; ++i) {
            uint32_t size = 0;
            if (!_binaryReader.readValue(&size)) return false;
            if (size < 1 || size > 4) return false; // floats an attribute
            MeshAttributeData attribute;
            attribute.size = static_cast<int>(size);
            attribute.type = BundleNames::glType(_binaryReader.readString());
            attribute.vertexAttrib = BundleNames::vertexAttribute(_binaryReader.readString());
            attribute.attribSizeBytes = static_cast<int>(size * 4);
            mesh->attributes.push_back(attribute);
        }
        uint32_t floatCount = 0;
        if (!_binaryReader.readValue(&floatCount) || floatCount == 0 || !countFits(floatCount, 4)) return false;
        mesh->vertices.resize(floatCount);
        if (_binaryReader.read(mesh->vertices.data(), 4, floatCount) != floatCount) return false;
        const int stride = mesh->getVertexSizeInBytes();

        uint32_t partCount = 1;
        if (!_binaryReader.readValue(&partCount)) partCount = 1;
        if (!countFits(partCount, 8)) return false;
        for (uint32_t p = 0; p < partCount; ++p) {
            mesh->partIds.push_back(_binaryReader.readString());
            uint32_t indexCount = 0;
            if (!_binaryReader.readValue(&indexCount) || !countFits(indexCount, 2)) return false;
            MeshData::IndexArray indices(indexCount);
            if (indexCount > 0 && _binaryReader.read(indices.data(), 2, indexCount) != indexCount) return false;
            mesh->partIndices.push_back(std::move(indices));
            mesh->partCount = static_cast<int>(mesh->partIndices.size());
            if (computedBoxes) {
                mesh->partAABBs.emplace_back(); // computed once the mesh is known sound
            } else {
                float box[6];
                if (_binaryReader.read(box, 4, 6) != 6) return false;
                mesh->partAABBs.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            }
        }
        if (!isMeshDataSound(*mesh)) return false;
        if (computedBoxes)
            for (size_t p = 0; p < mesh->partIndices.size(); ++p)
                mesh->partAABBs[p] = calculateAABB(mesh->vertices, stride, mesh->partIndices[p]);
        meshdatas.meshes.push_back(std::move(mesh));
    }
    return true;
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas) {
    materialdatas.reset();
    if (_path.empty()) return false;
    if (_isBinary) {
        if (_version == "0.1") return loadMaterialsBinaryOld(materialdatas, false);
        if (_version == "0.2") return loadMaterialsBinaryOld(materialdatas, true);
        return loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2") return loadMaterialsJsonOld(materialdatas, true);
    if (_version == "0.2") return loadMaterialsJsonOld(materialdatas, false);
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadMaterialsBinaryOld(MaterialDatas& materialdatas, bool list) {
    if (!seekToFirstType(MATERIALS)) return false;
    uint32_t count = 1;
    if (list) {
        if (!_binaryReader.readValue(&count)) count = 1;
        if (!countFits(count, 4)) return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const std::string path = _binaryReader.readString();
        if (path.empty()) return list;
        MaterialData material;
        MaterialTextureData texture;
        texture.filename = _modelPath + path;
        texture.usage = MaterialTextureData::Usage::Diffuse;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas) {
    if (!seekToFirstType(MATERIALS)) return false;
    uint32_t count = 1;
    if (!_binaryReader.readValue(&count)) count = 1;
    // A material holds its id's count word, 14 floats and a texture count.
    if (!countFits(count, 64)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        MaterialData material;
        material.id = _binaryReader.readString();
        float skipped[14];
        if (_binaryReader.read(skipped, 4, 14) != 14) return false;
        uint32_t textureCount = 1;
        if (!_binaryReader.readValue(&textureCount)) textureCount = 1;
        // A texture holds two non-empty strings, 4 floats and three string counts.
        if (!countFits(textureCount, 38)) return false;
        for (uint32_t t = 0; t < textureCount; ++t) {
            MaterialTextureData texture;
            texture.id = _binaryReader.readString();
            if (texture.id.empty()) return false;
            const std::string path = _binaryReader.readString();
            if (path.empty()) return false;
            texture.filename = _modelPath + path;
            float uv[4];
            if (_binaryReader.read(uv, 4, 4) != 4) return false;
            texture.usage = BundleNames::textureUsage(_binaryReader.readString());
            texture.wrapS = BundleNames::glType(_binaryReader.readString());
            texture.wrapT = BundleNames::glType(_binaryReader.readString());
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (_path.empty()) return true;
    if (isVersion(_version, {"0.1", "1.2", "0.2"})) return loadNodesFromSkin(nodedatas);
    return _isBinary ? loadNodesBinary(nodedatas) : loadNodesJson(nodedatas);
}

bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinData skin;
    if (!loadSkinData("", &skin)) {
        auto node = std::make_unique<NodeData>();
        node->parts.push_back(std::make_unique<ModelData>());
        nodedatas.nodes.push_back(std::move(node));
        return true;
    }

    const int skinCount = static_cast<int>(skin.skinBones.size());
    const int total = skinCount + static_cast<int>(skin.otherBones.size());
    auto nameOf = [&](int bone) -> const std::string& {
        return bone < skinCount ? skin.skinBones[bone] : skin.otherBones[bone - skinCount];
    };
    // A bone without a stored transform (a parent met only as a parent) keeps the identity.
    auto transformOf = [&](int bone) -> Mat4 {
        if (bone < skinCount)
            return bone < static_cast<int>(skin.skinBoneTransforms.size()) ? skin.skinBoneTransforms[bone]
                                                                           : Mat4::IDENTITY;
        const int other = bone - skinCount;
        return other < static_cast<int>(skin.otherBoneTransforms.size()) ? skin.otherBoneTransforms[other]
                                                                         : Mat4::IDENTITY;
    };

    // Each bone is attached once; a link that would give a bone a second parent or close a loop is
    // skipped, so the links always form a tree.
    std::vector<int> parentOf(static_cast<size_t>(total), -1);
    std::vector<std::vector<int>> childrenOf(static_cast<size_t>(total));
    for (const auto& link : skin.childrenByParent) {
        const int parent = link.first;
        if (parent < 0 || parent >= total) continue;
        for (int child : link.second) {
            if (child < 0 || child >= total || child == skin.rootBone || parentOf[child] != -1) continue;
            bool loops = false;
            for (int up = parent; up != -1; up = parentOf[up]) {
                if (up == child) {
                    loops = true;
                    break;
                }
            }
            if (loops) continue;
            parentOf[child] = parent;
            childrenOf[parent].push_back(child);
        }
    }

    if (skin.rootBone >= 0 && skin.rootBone < total) {
        // Depth first without recursion: a hostile chain of bones must not exhaust the stack.
        struct Pending {
            int bone;
            NodeData* node;
            int depth;
        };
        auto root = std::make_unique<NodeData>();
        root->id = nameOf(skin.rootBone);
        root->transform = transformOf(skin.rootBone);
        std::vector<Pending> pending{{skin.rootBone, root.get(), 0}};
        while (!pending.empty()) {
            const Pending at = pending.back();
            pending.pop_back();
            if (at.depth >= kMaxNodeDepth) continue;
            for (int child : childrenOf[at.bone]) {
                auto node = std::make_unique<NodeData>();
                node->id = nameOf(child);
                node->transform = transformOf(child);
                pending.push_back({child, node.get(), at.depth + 1});
                at.node->children.push_back(std::move(node));
            }
        }
        nodedatas.skeleton.push_back(std::move(root));
    }

    auto node = std::make_unique<NodeData>();
    auto part = std::make_unique<ModelData>();
    part->bones = skin.skinBones;
    part->inverseBindPoses = skin.inverseBindPoses;
    node->parts.push_back(std::move(part));
    nodedatas.nodes.push_back(std::move(node));
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToFirstType(NODES)) return true;
    uint32_t count = 0;
    if (!_binaryReader.readValue(&count)) return true;
    // A node holds an id count, a flag, a transform, a part count and a child count.
    if (!countFits(count, 77)) return true;
    for (uint32_t i = 0; i < count; ++i) {
        bool skeleton = false;
        std::unique_ptr<NodeData> node = parseNodesRecursivelyBinary(skeleton, count == 1, 0);
        if (skeleton)
            nodedatas.skeleton.push_back(std::move(node));
        else
            nodedatas.nodes.push_back(std::move(node));
    }
    return true;
}

std::unique_ptr<NodeData> Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool single, int depth) {
    if (depth >= kMaxNodeDepth) return nullptr;
    const std::string id = _binaryReader.readString();
    unsigned char flag = 0;
    if (!_binaryReader.readValue(&flag)) return nullptr;
    if (flag) skeleton = true;
    Mat4 transform;
    if (!_binaryReader.readMatrix(transform.m)) return nullptr;
    uint32_t partCount = 0;
    if (!_binaryReader.readValue(&partCount)) return nullptr;
    // A part holds two non-empty ids, a bone count and a mapping count.
    if (!countFits(partCount, 18)) return nullptr;

    auto node = std::make_unique<NodeData>();
    node->id = id;
    bool skinned = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        auto part = std::make_unique<ModelData>();
        part->meshPartId = _binaryReader.readString();
        part->materialId = _binaryReader.readString();
        if (part->meshPartId.empty() || part->materialId.empty()) {
            log("Node %s part is missing meshPartId or materialId", id.c_str());
            return nullptr;
        }
        uint32_t boneCount = 0;
        if (!_binaryReader.readValue(&boneCount) || !countFits(boneCount, 68)) return nullptr;
        for (uint32_t b = 0; b < boneCount; ++b) {
            part->bones.push_back(_binaryReader.readString());
            Mat4 pose;
            if (!_binaryReader.readMatrix(pose.m)) return nullptr;
            part->inverseBindPoses.push_back(pose);
        }
        if (boneCount > 0) skinned = true;
        uint32_t mappings = 0;
        if (!_binaryReader.readValue(&mappings) || !countFits(mappings, 4)) return nullptr;
        for (uint32_t u = 0; u < mappings; ++u) {
            uint32_t n = 0;
            if (!_binaryReader.readValue(&n) || !countFits(n, 4)) return nullptr;
            if (n > 0 && !_binaryReader.seek(static_cast<int64_t>(n) * 4, 1)) return nullptr;
        }
        node->parts.push_back(std::move(part));
    }
    if (isEarlyNodeVersion(_version) && (skinned || single))
        node->transform = Mat4::IDENTITY;
    else
        node->transform = transform;

    uint32_t childCount = 0;
    if (!_binaryReader.readValue(&childCount) || !countFits(childCount, 77)) return nullptr;
    for (uint32_t c = 0; c < childCount; ++c)
        node->children.push_back(parseNodesRecursivelyBinary(skeleton, single, depth + 1));
    return node;
}

bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skin) {
    if (!skin) return false;
    skin->reset();
    if (_path.empty()) return false;
    return _isBinary ? loadSkinDataBinary(skin) : loadSkinDataJson(skin);
}

bool Bundle3D::loadSkinDataBinary(SkinData* skin) {
    if (!seekToFirstType(SKIN)) return false;
    _binaryReader.readString();
    float skipped[16];
    if (!_binaryReader.readMatrix(skipped)) return false;
    uint32_t boneCount = 0;
    if (!_binaryReader.readValue(&boneCount) || boneCount == 0 || !countFits(boneCount, 68)) return false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        skin->skinBones.push_back(_binaryReader.readString());
        Mat4 pose;
        if (!_binaryReader.readMatrix(pose.m)) return false;
        skin->inverseBindPoses.push_back(pose);
    }
    skin->skinBoneTransforms.assign(skin->skinBones.size(), Mat4::IDENTITY);

    // A bone met with its transform: a skin bone gets its entry, any other bone is added once.
    auto placeBone = [skin](const std::string& name, const Mat4& transform) {
        int index = skin->findSkinBone(name);
        if (index == -1) {
            const size_t before = skin->otherBones.size();
            skin->addOtherBone(name);
            index = skin->findBone(name);
            if (skin->otherBones.size() > before) {
                skin->otherBoneTransforms.resize(skin->otherBones.size() - 1, Mat4::IDENTITY);
                skin->otherBoneTransforms.push_back(transform);
            } else if (static_cast<size_t>(index) - skin->skinBones.size() < skin->otherBoneTransforms.size()) {
                skin->otherBoneTransforms[static_cast<size_t>(index) - skin->skinBones.size()] = transform;
            }
        } else {
            skin->skinBoneTransforms[static_cast<size_t>(index)] = transform;
        }
        return index;
    };

    const std::string rootName = _binaryReader.readString();
    Mat4 rootTransform;
    _binaryReader.readMatrix(rootTransform.m);
    skin->rootBone = placeBone(rootName, rootTransform);

    uint32_t linkCount = 0;
    if (!_binaryReader.readValue(&linkCount)) linkCount = 0;
    if (!countFits(linkCount, 72)) return false;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string name = _binaryReader.readString();
        const std::string parentName = _binaryReader.readString();
        Mat4 transform;
        if (!_binaryReader.readMatrix(transform.m)) return false;
        const int index = placeBone(name, transform);
        int parent = skin->findSkinBone(parentName);
        if (parent == -1) {
            skin->addOtherBone(parentName);
            parent = skin->findBone(parentName);
        }
        skin->childrenByParent[parent].push_back(index);
    }
    return true;
}

bool Bundle3D::loadAnimationData(const std::string& id, SkeletalAnimationData* data) {
    if (!data) return false;
    data->reset();
    if (_path.empty()) return false;
    return _isBinary ? loadAnimationDataBinary(id, data) : loadAnimationDataJson(id, data);
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, SkeletalAnimationData* data) {
    const bool early = isVersion(_version, {"0.1", "0.2", "0.3", "0.4"});
    const SectionEntry* section =
        early || id.empty() ? seekToFirstType(ANIMATIONS) : seekToFirstType(ANIMATIONS, id + "animation");
    if (!section) return false;
    uint32_t count = 1;
    if (isVersion(_version, {"0.3", "0.4"})) {
        if (!_binaryReader.readValue(&count)) return false;
    }
    const bool flagged = !isVersion(_version, {"0.1", "0.2", "0.3"});
    for (uint32_t a = 0; a < count; ++a) {
        data->reset();
        const std::string animationId = _binaryReader.readString();
        if (!_binaryReader.readValue(&data->length)) return false;
        uint32_t boneCount = 0;
        if (!_binaryReader.readValue(&boneCount) || !countFits(boneCount, 8)) return false;
        for (uint32_t b = 0; b < boneCount; ++b) {
            const std::string bone = _binaryReader.readString();
            uint32_t keyCount = 0;
            if (!_binaryReader.readValue(&keyCount) || !countFits(keyCount, 4)) return false;
            auto& translations = data->translations[bone];
            auto& rotations = data->rotations[bone];
            auto& scales = data->scales[bone];
            for (uint32_t k = 0; k < keyCount; ++k) {
                float keytime = 0.0f;
                if (!_binaryReader.readValue(&keytime)) return false;
                unsigned char flags = 7;
                if (flagged && !_binaryReader.readValue(&flags)) return false;
                if (flags & 1) {
                    float q[4];
                    if (_binaryReader.read(q, 4, 4) != 4) return false;
                    rotations.push_back({keytime, Quaternion(q)});
                }
                if (flags & 2) {
                    float s[3];
                    if (_binaryReader.read(s, 4, 3) != 3) return false;
                    scales.push_back({keytime, Vec3(s[0], s[1], s[2])});
                }
                if (flags & 4) {
                    float t[3];
                    if (_binaryReader.read(t, 4, 3) != 3) return false;
                    translations.push_back({keytime, Vec3(t[0], t[1], t[2])});
                }
            }
        }
        if (id.empty() || id == animationId) return true;
    }
    data->reset();
    return false;
}

} // namespace talvik2d
