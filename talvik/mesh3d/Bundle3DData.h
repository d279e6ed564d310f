#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mesh3d/MeshVertexAttrib.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec3.h"
#include "scene/graph/AABB.h"

// The plain records every model reader fills and the sprite, mesh and skeleton are built from.
namespace talvik2d {

using MeshAttributeData = MeshVertexAttrib;

struct MeshData {
    using IndexArray = std::vector<unsigned short>;

    std::vector<float> vertices;
    int vertexFloatCount = 0;
    std::vector<IndexArray> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partAABBs;
    int partCount = 0;
    std::vector<MeshAttributeData> attributes;
    int attributeCount = 0;

    // Bytes per vertex: the attributes' sizes added up.
    int getVertexSizeInBytes() const;
    void reset();
};

struct MeshDatas {
    std::vector<std::unique_ptr<MeshData>> meshes;
    void reset() { meshes.clear(); }
};

struct MaterialTextureData {
    enum class Usage : int32_t {
        Unknown = 0,
        None = 1,
        Diffuse = 2,
        Emissive = 3,
        Ambient = 4,
        Specular = 5,
        Shininess = 6,
        Normal = 7,
        Bump = 8,
        Transparency = 9,
        Reflection = 10,
    };

    std::string id;
    std::string filename;
    Usage usage = Usage::Unknown;
    // Clamp to edge until a reader says otherwise.
    uint32_t wrapS = 0x812F;
    uint32_t wrapT = 0x812F;
};

struct MaterialData {
    std::vector<MaterialTextureData> textures;
    std::string id;

    // The first texture of that usage, or null.
    const MaterialTextureData* getTextureData(MaterialTextureData::Usage usage) const;
};

struct MaterialDatas {
    std::vector<MaterialData> materials;

    // The first material of that id, or null.
    const MaterialData* getMaterialData(const std::string& materialId) const;
    void reset() { materials.clear(); }
};

struct ModelData {
    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> inverseBindPoses;

    virtual ~ModelData() = default;
    // Keeps the two ids.
    virtual void reset() {
        bones.clear();
        inverseBindPoses.clear();
    }
};

struct NodeData {
    std::string id;
    Mat4 transform;
    std::vector<std::unique_ptr<ModelData>> parts;
    std::vector<std::unique_ptr<NodeData>> children;

    virtual ~NodeData() { reset(); }
    virtual void reset() {
        id.clear();
        transform.setIdentity();
        children.clear();
        parts.clear();
    }
};

struct NodeDatas {
    std::vector<std::unique_ptr<NodeData>> skeleton;
    std::vector<std::unique_ptr<NodeData>> nodes;

    virtual ~NodeDatas() = default;
    void reset() {
        skeleton.clear();
        nodes.clear();
    }
};

struct SkinData {
    std::vector<std::string> skinBones;
    std::vector<std::string> otherBones;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneTransforms;
    std::vector<Mat4> otherBoneTransforms;
    std::map<int, std::vector<int>> childrenByParent;
    int rootBone = -1;

    void reset();
    void addSkinBone(const std::string& name);
    void addOtherBone(const std::string& name);
    int findSkinBone(const std::string& name) const;
    int findBone(const std::string& name) const;
};

struct Vec3Keyframe {
    float keytime = 0.0f;
    Vec3 value;
};

struct QuaternionKeyframe {
    float keytime = 0.0f;
    Quaternion value;
};

struct SkeletalAnimationData {
    std::map<std::string, std::vector<Vec3Keyframe>> translations;
    std::map<std::string, std::vector<QuaternionKeyframe>> rotations;
    std::map<std::string, std::vector<Vec3Keyframe>> scales;
    float length = 0.0f;

    void reset() {
        length = 0.0f;
        translations.clear();
        rotations.clear();
        scales.clear();
    }
};

// The name tables of the bundle formats: exact, case-sensitive.
namespace BundleNames {
// Engine attribute index, -1 for an unknown name.
int vertexAttribute(const std::string& name);
// GL type or wrap value, 0 for an unknown name.
uint32_t glType(const std::string& name);
MaterialTextureData::Usage textureUsage(const std::string& name);
} // namespace BundleNames

} // namespace talvik2d
