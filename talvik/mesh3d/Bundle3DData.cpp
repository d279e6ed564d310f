#include "mesh3d/Bundle3DData.h"

#include <algorithm>
#include <limits>

namespace talvik2d {

int MeshData::getVertexSizeInBytes() const {
    // Sizes come from files: a sum past int's range stays at its limit (and fails the stride checks).
    long long size = 0;
    for (const MeshAttributeData& attribute : attributes) size += attribute.attribSizeBytes;
    return static_cast<int>(std::min<long long>(std::max<long long>(size, 0), std::numeric_limits<int>::max()));
}

void MeshData::reset() {
    vertices.clear();
    partIndices.clear();
    partIds.clear();
    partAABBs.clear();
    attributes.clear();
    vertexFloatCount = 0;
    partCount = 0;
    attributeCount = 0;
}

const MaterialTextureData* MaterialData::getTextureData(MaterialTextureData::Usage usage) const {
    for (const MaterialTextureData& texture : textures)
        if (texture.usage == usage) return &texture;
    return nullptr;
}

const MaterialData* MaterialDatas::getMaterialData(const std::string& materialId) const {
    for (const MaterialData& material : materials)
        if (material.id == materialId) return &material;
    return nullptr;
}

void SkinData::reset() {
    skinBones.clear();
    otherBones.clear();
    inverseBindPoses.clear();
    skinBoneTransforms.clear();
    otherBoneTransforms.clear();
    childrenByParent.clear();
    rootBone = -1;
}

void SkinData::addSkinBone(const std::string& name) {
    if (std::find(skinBones.begin(), skinBones.end(), name) == skinBones.end()) skinBones.push_back(name);
}

void SkinData::addOtherBone(const std::string& name) {
    if (std::find(otherBones.begin(), otherBones.end(), name) == otherBones.end()) otherBones.push_back(name);
}

int SkinData::findSkinBone(const std::string& name) const {
    auto found = std::find(skinBones.begin(), skinBones.end(), name);
    return found == skinBones.end() ? -1 : static_cast<int>(found - skinBones.begin());
}

int SkinData::findBone(const std::string& name) const {
    const int skin = findSkinBone(name);
    if (skin >= 0) return skin;
    auto found = std::find(otherBones.begin(), otherBones.end(), name);
    if (found == otherBones.end()) return -1;
    return static_cast<int>(skinBones.size()) + static_cast<int>(found - otherBones.begin());
}

namespace BundleNames {

int vertexAttribute(const std::string& name) {
    static const char* const kNames[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",        "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2",   "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
        "VERTEX_ATTRIB_TANGENT",    "VERTEX_ATTRIB_BINORMAL",
    };
    for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (name == kNames[i]) return i;
    return -1;
}

uint32_t glType(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t value;
    } kTypes[] = {
        {"GL_BYTE", 0x1400},           {"GL_UNSIGNED_BYTE", 0x1401}, {"GL_SHORT", 0x1402},
        {"GL_UNSIGNED_SHORT", 0x1403}, {"GL_INT", 0x1404},           {"GL_UNSIGNED_INT", 0x1405},
        {"GL_FLOAT", 0x1406},          {"REPEAT", 0x2901},           {"CLAMP", 0x812F},
    };
    for (const auto& type : kTypes)
        if (name == type.name) return type.value;
    return 0;
}

MaterialTextureData::Usage textureUsage(const std::string& name) {
    static const char* const kNames[] = {"NONE",      "DIFFUSE", "EMISSIVE", "AMBIENT",      "SPECULAR",
                                         "SHININESS", "NORMAL",  "BUMP",     "TRANSPARENCY", "REFLECTION"};
    for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (name == kNames[i]) return static_cast<MaterialTextureData::Usage>(i + 1);
    return MaterialTextureData::Usage::Unknown;
}

} // namespace BundleNames

} // namespace talvik2d
