// The JSON form of the model bundle. Every value's type is checked before it is read: a hostile
// document fails its operation instead of tripping the parser library's checks.
#include "runtime/RapidJsonCheck.h"

#include <rapidjson/document.h>

#include <limits>

#include "device/FileUtils.h"
#include "mesh3d/Bundle3D.h"

namespace talvik2d {

struct Bundle3D::JsonState {
    std::string text;
    rapidjson::Document document;
};

// Made and ended here, where the parse state is a complete type.
Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() { clear(); }

void Bundle3D::clear() {
    _binaryBuffer.clear();
    _binaryReader.init(nullptr, 0);
    _references.clear();
    _json.reset();
}

namespace {

using JsonValue = rapidjson::Value;

const JsonValue* member(const JsonValue& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

const JsonValue* arrayMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsArray() ? value : nullptr;
}

std::string stringMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

float numberMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsNumber() ? static_cast<float>(value->GetDouble()) : 0.0f;
}

// 0 for a missing key; false for a value that is no 32-bit integer.
bool intMember(const JsonValue& object, const char* key, int* out) {
    *out = 0;
    const JsonValue* value = member(object, key);
    if (!value) return true;
    if (!value->IsInt()) return false;
    *out = value->GetInt();
    return true;
}

bool numbersInto(const JsonValue& array, float* out, size_t count) {
    if (!array.IsArray() || array.Size() != count) return false;
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) {
        if (!array[i].IsNumber()) return false;
        out[i] = static_cast<float>(array[i].GetDouble());
    }
    return true;
}

// A missing key leaves the identity; anything there must be 16 numbers.
bool matrixMember(const JsonValue& object, const char* key, Mat4* matrix) {
    *matrix = Mat4::IDENTITY;
    const JsonValue* value = member(object, key);
    if (!value) return true;
    return numbersInto(*value, matrix->m, 16);
}

bool indicesInto(const JsonValue& array, size_t count, MeshData::IndexArray* indices) {
    if (!array.IsArray() || array.Size() < count) return false;
    indices->resize(count);
    for (size_t i = 0; i < count; ++i) {
        const JsonValue& index = array[static_cast<rapidjson::SizeType>(i)];
        if (!index.IsUint() || index.GetUint() > std::numeric_limits<unsigned short>::max()) return false;
        (*indices)[i] = static_cast<unsigned short>(index.GetUint());
    }
    return true;
}

bool attributesInto(const JsonValue& mesh, MeshData* data) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) return true;
    data->attributeCount = static_cast<int>(attributes->Size());
    for (const JsonValue& attribute : attributes->GetArray()) {
        MeshAttributeData record;
        if (!intMember(attribute, "size", &record.size)) return false;
        if (record.size < 0 || record.size > 4) return false;
        record.type = BundleNames::glType(stringMember(attribute, "type"));
        record.vertexAttrib = BundleNames::vertexAttribute(stringMember(attribute, "attribute"));
        record.attribSizeBytes = record.size * 4;
        data->attributes.push_back(record);
    }
    return true;
}

} // namespace

bool Bundle3D::loadJson(const std::string& path) {
    clear();
    auto state = std::make_unique<JsonState>();
    state->text = FileUtils::getInstance()->getStringFromFile(path);
    if (state->text.empty()) return false;
    // Iterative parsing: a deeply nested document must not exhaust the stack.
    state->document.ParseInsitu<rapidjson::kParseIterativeFlag>(&state->text[0]);
    if (state->document.HasParseError() || !state->document.IsObject()) return false;
    const JsonValue* version = member(state->document, "version");
    if (version && version->IsArray())
        _version = "1.2";
    else if (version && version->IsString())
        _version = version->GetString();
    else
        _version.clear();
    _json = std::move(state);
    return true;
}

bool Bundle3D::loadMeshDatasJsonOld(MeshDatas& meshdatas) {
    const JsonValue& root = _json->document;
    const JsonValue* meshes = arrayMember(root, "mesh");
    if (!meshes || meshes->Empty()) return true;
    const JsonValue& mesh = (*meshes)[0];
    const JsonValue* bodies = arrayMember(mesh, "body");
    if (!bodies || bodies->Empty()) return false;
    const JsonValue& body = (*bodies)[0];

    auto data = std::make_unique<MeshData>();
    if (!attributesInto(mesh, data.get())) return false;
    int floatCount = 0, indexCount = 0;
    if (!intMember(body, "vertexsize", &floatCount) || !intMember(body, "indexnum", &indexCount)) return false;
    const JsonValue* vertices = arrayMember(body, "vertices");
    const JsonValue* indices = arrayMember(body, "indices");
    // Declared sizes must lie within their arrays; only the declared part is kept.
    if (floatCount < 0 || indexCount < 0) return false;
    if (floatCount > 0 && (!vertices || vertices->Size() < static_cast<rapidjson::SizeType>(floatCount))) return false;
    data->vertexFloatCount = floatCount;
    data->vertices.resize(static_cast<size_t>(floatCount));
    for (int i = 0; i < floatCount; ++i) {
        const JsonValue& value = (*vertices)[static_cast<rapidjson::SizeType>(i)];
        if (!value.IsNumber()) return false;
        data->vertices[static_cast<size_t>(i)] = static_cast<float>(value.GetDouble());
    }
    MeshData::IndexArray list;
    if (indexCount > 0 && (!indices || !indicesInto(*indices, static_cast<size_t>(indexCount), &list))) return false;
    data->partIndices.push_back(std::move(list));
    if (!isMeshDataSound(*data)) return false;
    data->partAABBs.push_back(calculateAABB(data->vertices, data->getVertexSizeInBytes(), data->partIndices[0]));
    meshdatas.meshes.push_back(std::move(data));
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas) {
    const JsonValue* meshes = arrayMember(_json->document, "meshes");
    if (!meshes) return true;
    for (const JsonValue& mesh : meshes->GetArray()) {
        auto data = std::make_unique<MeshData>();
        if (!attributesInto(mesh, data.get())) return false;
        if (const JsonValue* vertices = arrayMember(mesh, "vertices")) {
            data->vertexFloatCount = static_cast<int>(vertices->Size());
            data->vertices.reserve(vertices->Size());
            for (const JsonValue& value : vertices->GetArray()) {
                if (!value.IsNumber()) return false;
                data->vertices.push_back(static_cast<float>(value.GetDouble()));
            }
        }
        const int stride = data->getVertexSizeInBytes();
        if (const JsonValue* parts = arrayMember(mesh, "parts")) {
            for (const JsonValue& part : parts->GetArray()) {
                data->partIds.push_back(stringMember(part, "id"));
                MeshData::IndexArray list;
                if (const JsonValue* indices = arrayMember(part, "indices")) {
                    if (!indicesInto(*indices, indices->Size(), &list)) return false;
                }
                data->partIndices.push_back(std::move(list));
                data->partCount = static_cast<int>(data->partIndices.size());
                float box[6];
                const JsonValue* aabb = arrayMember(part, "aabb");
                if (aabb && numbersInto(*aabb, box, 6))
                    data->partAABBs.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
                else
                    data->partAABBs.push_back(AABB()); // computed below, once the indices are known sound
            }
        }
        if (!isMeshDataSound(*data)) return false;
        if (const JsonValue* parts = arrayMember(mesh, "parts")) {
            for (rapidjson::SizeType p = 0; p < parts->Size(); ++p) {
                float box[6];
                const JsonValue* aabb = arrayMember((*parts)[p], "aabb");
                if (!aabb || !numbersInto(*aabb, box, 6))
                    data->partAABBs[p] = calculateAABB(data->vertices, stride, data->partIndices[p]);
            }
        }
        meshdatas.meshes.push_back(std::move(data));
    }
    return true;
}

bool Bundle3D::loadMaterialsJsonOld(MaterialDatas& materialdatas, bool base) {
    const JsonValue* materials = arrayMember(_json->document, "material");
    if (!materials) return false;
    auto textureFor = [this](const std::string& name) {
        MaterialTextureData texture;
        texture.usage = MaterialTextureData::Usage::Diffuse;
        if (!name.empty()) texture.filename = _modelPath + name;
        return texture;
    };
    if (base) {
        if (materials->Empty()) return true;
        const JsonValue* bases = arrayMember((*materials)[0], "base");
        if (!bases) return true;
        MaterialData material;
        material.textures.push_back(textureFor(bases->Empty() ? std::string() : stringMember((*bases)[0], "filename")));
        materialdatas.materials.push_back(material);
        return true;
    }
    MaterialData material;
    for (const JsonValue& element : materials->GetArray())
        material.textures.push_back(textureFor(stringMember(element, "textures")));
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas) {
    const JsonValue* materials = arrayMember(_json->document, "materials");
    if (!materials) return false;
    for (const JsonValue& element : materials->GetArray()) {
        MaterialData material;
        material.id = stringMember(element, "id");
        if (const JsonValue* textures = arrayMember(element, "textures")) {
            for (const JsonValue& entry : textures->GetArray()) {
                MaterialTextureData texture;
                const std::string name = stringMember(entry, "filename");
                if (!name.empty()) texture.filename = _modelPath + name;
                texture.usage = BundleNames::textureUsage(stringMember(entry, "type"));
                texture.wrapS = BundleNames::glType(stringMember(entry, "wrapModeU"));
                texture.wrapT = BundleNames::glType(stringMember(entry, "wrapModeV"));
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

namespace {

std::unique_ptr<NodeData> parseNodeJson(const JsonValue& object, bool single, bool early, int depth) {
    if (depth >= Bundle3D::kMaxNodeDepth || !object.IsObject()) return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = stringMember(object, "id");
    Mat4 transform;
    if (!matrixMember(object, "transform", &transform)) return nullptr;
    bool skinned = false;
    if (const JsonValue* parts = arrayMember(object, "parts")) {
        for (const JsonValue& part : parts->GetArray()) {
            auto model = std::make_unique<ModelData>();
            model->meshPartId = stringMember(part, "meshpartid");
            model->materialId = stringMember(part, "materialid");
            if (model->meshPartId.empty() || model->materialId.empty()) return nullptr;
            if (const JsonValue* bones = arrayMember(part, "bones")) {
                for (const JsonValue& bone : bones->GetArray()) {
                    const JsonValue* name = member(bone, "node");
                    if (!name || !name->IsString()) return nullptr;
                    Mat4 pose;
                    if (!matrixMember(bone, "transform", &pose)) return nullptr;
                    model->bones.emplace_back(name->GetString(), name->GetStringLength());
                    model->inverseBindPoses.push_back(pose);
                }
                if (!bones->Empty()) skinned = true;
            }
            node->parts.push_back(std::move(model));
        }
    }
    node->transform = early && (skinned || single) ? Mat4::IDENTITY : transform;
    if (const JsonValue* children = arrayMember(object, "children")) {
        for (const JsonValue& child : children->GetArray())
            node->children.push_back(parseNodeJson(child, single, early, depth + 1));
    }
    return node;
}

} // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    const JsonValue* nodes = arrayMember(_json->document, "nodes");
    if (!nodes) return true;
    const bool single = nodes->Size() == 1;
    const bool early = _version == "0.1" || _version == "0.2" || _version == "0.3" || _version == "0.4" ||
                       _version == "0.5" || _version == "0.6";
    for (const JsonValue& element : nodes->GetArray()) {
        std::unique_ptr<NodeData> node = parseNodeJson(element, single, early, 0);
        const JsonValue* skeleton = member(element, "skeleton");
        if (skeleton && skeleton->IsTrue())
            nodedatas.skeleton.push_back(std::move(node));
        else
            nodedatas.nodes.push_back(std::move(node));
    }
    return true;
}

namespace {

int boneIndexFor(SkinData* skin, const std::string& name) {
    int index = skin->findSkinBone(name);
    if (index == -1) {
        skin->addOtherBone(name);
        index = skin->findBone(name);
    }
    return index;
}

// One bone of the hierarchy and, depth first, its children; the bone's matrix is stored when the bone
// itself is visited. Levels past the deepest kept tree are dropped.
bool visitSkinBoneJson(const JsonValue& object, SkinData* skin, int depth) {
    if (!object.IsObject()) return false;
    Mat4 transform;
    if (!matrixMember(object, "tansform", &transform)) return false;
    const std::string name = stringMember(object, "id");
    int index = skin->findSkinBone(name);
    if (index == -1) {
        index = boneIndexFor(skin, name);
        const size_t other = static_cast<size_t>(index) - skin->skinBones.size();
        if (skin->otherBoneTransforms.size() <= other) skin->otherBoneTransforms.resize(other + 1, Mat4::IDENTITY);
        skin->otherBoneTransforms[other] = transform;
    } else {
        skin->skinBoneTransforms[static_cast<size_t>(index)] = transform;
    }
    if (skin->rootBone < 0) skin->rootBone = index;
    const JsonValue* children = arrayMember(object, "children");
    if (!children || depth + 1 >= Bundle3D::kMaxNodeDepth) return true;
    for (const JsonValue& child : children->GetArray()) {
        if (!child.IsObject()) return false;
        skin->childrenByParent[index].push_back(boneIndexFor(skin, stringMember(child, "id")));
        if (!visitSkinBoneJson(child, skin, depth + 1)) return false;
    }
    return true;
}

} // namespace

bool Bundle3D::loadSkinDataJson(SkinData* skin) {
    const JsonValue* elements = arrayMember(_json->document, "skin");
    if (!elements || elements->Empty()) return false;
    const JsonValue* bones = arrayMember((*elements)[0], "bones");
    if (!bones) return false;
    for (const JsonValue& bone : bones->GetArray()) {
        const std::string name = stringMember(bone, "node");
        const size_t before = skin->skinBones.size();
        skin->addSkinBone(name);
        if (skin->skinBones.size() == before) continue; // a repeated name keeps its first pose
        Mat4 pose;
        if (!matrixMember(bone, "bindshape", &pose)) return false;
        skin->inverseBindPoses.push_back(pose);
    }
    skin->skinBoneTransforms.assign(skin->skinBones.size(), Mat4::IDENTITY);
    if (elements->Size() < 2) return true;

    return visitSkinBoneJson((*elements)[1], skin, 0);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, SkeletalAnimationData* data) {
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* animations = arrayMember(_json->document, key);
    if (!animations || animations->Empty()) return false;
    const JsonValue* animation = nullptr;
    if (id.empty()) {
        animation = &(*animations)[0];
    } else {
        for (const JsonValue& element : animations->GetArray())
            if (stringMember(element, "id") == id) animation = &element;
    }
    if (!animation || !animation->IsObject()) return false;
    data->length = numberMember(*animation, "length");
    const JsonValue* bones = arrayMember(*animation, "bones");
    if (!bones) return true;
    for (const JsonValue& bone : bones->GetArray()) {
        const std::string name = stringMember(bone, "boneId");
        const JsonValue* keyframes = arrayMember(bone, "keyframes");
        if (!keyframes) continue;
        auto& translations = data->translations[name];
        auto& rotations = data->rotations[name];
        auto& scales = data->scales[name];
        for (const JsonValue& keyframe : keyframes->GetArray()) {
            const float keytime = numberMember(keyframe, "keytime");
            float v[4];
            if (const JsonValue* t = member(keyframe, "translation")) {
                if (!numbersInto(*t, v, 3)) return false;
                translations.push_back({keytime, Vec3(v[0], v[1], v[2])});
            }
            if (const JsonValue* r = member(keyframe, "rotation")) {
                if (!numbersInto(*r, v, 4)) return false;
                rotations.push_back({keytime, Quaternion(v)});
            }
            if (const JsonValue* s = member(keyframe, "scale")) {
                if (!numbersInto(*s, v, 3)) return false;
                scales.push_back({keytime, Vec3(v[0], v[1], v[2])});
            }
        }
    }
    return true;
}

} // namespace talvik2d
