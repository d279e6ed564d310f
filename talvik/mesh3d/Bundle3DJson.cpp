// The JSON form of the model bundle, read through the engine's JSON reader. Every value's type is checked
// before it is read: a hostile document fails its operation.
#include <limits>

#include "device/FileUtils.h"
#include "mesh3d/Bundle3D.h"
#include "runtime/Json.h"

namespace talvik2d {

struct Bundle3D::JsonState {
    JsonValue document;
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

const JsonValue* member(const JsonValue& object, const char* key) { return object.find(key); }

const JsonValue* arrayMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->isArray() ? value : nullptr;
}

std::string stringMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->isString() ? value->asString() : std::string();
}

float numberMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->isNumber() ? static_cast<float>(value->asDouble()) : 0.0f;
}

// 0 for a missing key; false for a value that is no 32-bit integer.
bool intMember(const JsonValue& object, const char* key, int* out) {
    *out = 0;
    const JsonValue* value = member(object, key);
    if (!value) return true;
    if (!value->isInteger() || value->asInt64() < std::numeric_limits<int>::min() ||
        value->asInt64() > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(value->asInt64());
    return true;
}

bool numbersInto(const JsonValue& array, float* out, size_t count) {
    if (!array.isArray() || array.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const JsonValue& value = array.items()[i];
        if (!value.isNumber()) return false;
        out[i] = static_cast<float>(value.asDouble());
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
    if (!array.isArray() || array.size() < count) return false;
    indices->resize(count);
    for (size_t i = 0; i < count; ++i) {
        const JsonValue& index = array.items()[i];
        if (!index.isInteger() || index.asInt64() < 0 || index.asInt64() > std::numeric_limits<unsigned short>::max())
            return false;
        (*indices)[i] = static_cast<unsigned short>(index.asInt64());
    }
    return true;
}

bool attributesInto(const JsonValue& mesh, MeshData* data) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) return true;
    data->attributeCount = static_cast<int>(attributes->size());
    for (const JsonValue& attribute : attributes->items()) {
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
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) return false;
    auto state = std::make_unique<JsonState>();
    // The reader bounds the nesting: a deeply nested document cannot exhaust the stack.
    if (!parseJson(text, &state->document) || !state->document.isObject()) return false;
    const JsonValue* version = member(state->document, "version");
    if (version && version->isArray())
        _version = "1.2";
    else if (version && version->isString())
        _version = version->asString();
    else
        _version.clear();
    _json = std::move(state);
    return true;
}

bool Bundle3D::loadMeshDatasJsonOld(MeshDatas& meshdatas) {
    const JsonValue& root = _json->document;
    const JsonValue* meshes = arrayMember(root, "mesh");
    if (!meshes || meshes->items().empty()) return true;
    const JsonValue& mesh = meshes->items()[0];
    const JsonValue* bodies = arrayMember(mesh, "body");
    if (!bodies || bodies->items().empty()) return false;
    const JsonValue& body = bodies->items()[0];

    auto data = std::make_unique<MeshData>();
    if (!attributesInto(mesh, data.get())) return false;
    int floatCount = 0, indexCount = 0;
    if (!intMember(body, "vertexsize", &floatCount) || !intMember(body, "indexnum", &indexCount)) return false;
    const JsonValue* vertices = arrayMember(body, "vertices");
    const JsonValue* indices = arrayMember(body, "indices");
    // Declared sizes must lie within their arrays; only the declared part is kept.
    if (floatCount < 0 || indexCount < 0) return false;
    if (floatCount > 0 && (!vertices || vertices->size() < static_cast<size_t>(floatCount))) return false;
    data->vertexFloatCount = floatCount;
    data->vertices.resize(static_cast<size_t>(floatCount));
    for (int i = 0; i < floatCount; ++i) {
        const JsonValue& value = vertices->items()[static_cast<size_t>(i)];
        if (!value.isNumber()) return false;
        data->vertices[static_cast<size_t>(i)] = static_cast<float>(value.asDouble());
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
    for (const JsonValue& mesh : meshes->items()) {
        auto data = std::make_unique<MeshData>();
        if (!attributesInto(mesh, data.get())) return false;
        if (const JsonValue* vertices = arrayMember(mesh, "vertices")) {
            data->vertexFloatCount = static_cast<int>(vertices->size());
            data->vertices.reserve(vertices->size());
            for (const JsonValue& value : vertices->items()) {
                if (!value.isNumber()) return false;
                data->vertices.push_back(static_cast<float>(value.asDouble()));
            }
        }
        const int stride = data->getVertexSizeInBytes();
        if (const JsonValue* parts = arrayMember(mesh, "parts")) {
            for (const JsonValue& part : parts->items()) {
                data->partIds.push_back(stringMember(part, "id"));
                MeshData::IndexArray list;
                if (const JsonValue* indices = arrayMember(part, "indices")) {
                    if (!indicesInto(*indices, indices->size(), &list)) return false;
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
            for (size_t p = 0; p < parts->size(); ++p) {
                float box[6];
                const JsonValue* aabb = arrayMember(parts->items()[p], "aabb");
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
        if (materials->items().empty()) return true;
        const JsonValue* bases = arrayMember(materials->items()[0], "base");
        if (!bases) return true;
        MaterialData material;
        material.textures.push_back(
            textureFor(bases->items().empty() ? std::string() : stringMember(bases->items()[0], "filename")));
        materialdatas.materials.push_back(material);
        return true;
    }
    MaterialData material;
    for (const JsonValue& element : materials->items())
        material.textures.push_back(textureFor(stringMember(element, "textures")));
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas) {
    const JsonValue* materials = arrayMember(_json->document, "materials");
    if (!materials) return false;
    for (const JsonValue& element : materials->items()) {
        MaterialData material;
        material.id = stringMember(element, "id");
        if (const JsonValue* textures = arrayMember(element, "textures")) {
            for (const JsonValue& entry : textures->items()) {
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
    if (depth >= Bundle3D::kMaxNodeDepth || !object.isObject()) return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = stringMember(object, "id");
    Mat4 transform;
    if (!matrixMember(object, "transform", &transform)) return nullptr;
    bool skinned = false;
    if (const JsonValue* parts = arrayMember(object, "parts")) {
        for (const JsonValue& part : parts->items()) {
            auto model = std::make_unique<ModelData>();
            model->meshPartId = stringMember(part, "meshpartid");
            model->materialId = stringMember(part, "materialid");
            if (model->meshPartId.empty() || model->materialId.empty()) return nullptr;
            if (const JsonValue* bones = arrayMember(part, "bones")) {
                for (const JsonValue& bone : bones->items()) {
                    const JsonValue* name = member(bone, "node");
                    if (!name || !name->isString()) return nullptr;
                    Mat4 pose;
                    if (!matrixMember(bone, "transform", &pose)) return nullptr;
                    model->bones.push_back(name->asString());
                    model->inverseBindPoses.push_back(pose);
                }
                if (!bones->items().empty()) skinned = true;
            }
            node->parts.push_back(std::move(model));
        }
    }
    node->transform = early && (skinned || single) ? Mat4::IDENTITY : transform;
    if (const JsonValue* children = arrayMember(object, "children")) {
        for (const JsonValue& child : children->items())
            node->children.push_back(parseNodeJson(child, single, early, depth + 1));
    }
    return node;
}

} // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    const JsonValue* nodes = arrayMember(_json->document, "nodes");
    if (!nodes) return true;
    const bool single = nodes->size() == 1;
    const bool early = _version == "0.1" || _version == "0.2" || _version == "0.3" || _version == "0.4" ||
                       _version == "0.5" || _version == "0.6";
    for (const JsonValue& element : nodes->items()) {
        std::unique_ptr<NodeData> node = parseNodeJson(element, single, early, 0);
        const JsonValue* skeleton = member(element, "skeleton");
        if (skeleton && skeleton->asBool())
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
    if (!object.isObject()) return false;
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
    for (const JsonValue& child : children->items()) {
        if (!child.isObject()) return false;
        skin->childrenByParent[index].push_back(boneIndexFor(skin, stringMember(child, "id")));
        if (!visitSkinBoneJson(child, skin, depth + 1)) return false;
    }
    return true;
}

} // namespace

bool Bundle3D::loadSkinDataJson(SkinData* skin) {
    const JsonValue* elements = arrayMember(_json->document, "skin");
    if (!elements || elements->items().empty()) return false;
    const JsonValue* bones = arrayMember(elements->items()[0], "bones");
    if (!bones) return false;
    for (const JsonValue& bone : bones->items()) {
        const std::string name = stringMember(bone, "node");
        const size_t before = skin->skinBones.size();
        skin->addSkinBone(name);
        if (skin->skinBones.size() == before) continue; // a repeated name keeps its first pose
        Mat4 pose;
        if (!matrixMember(bone, "bindshape", &pose)) return false;
        skin->inverseBindPoses.push_back(pose);
    }
    skin->skinBoneTransforms.assign(skin->skinBones.size(), Mat4::IDENTITY);
    if (elements->size() < 2) return true;

    return visitSkinBoneJson(elements->items()[1], skin, 0);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, SkeletalAnimationData* data) {
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* animations = arrayMember(_json->document, key);
    if (!animations || animations->items().empty()) return false;
    const JsonValue* animation = nullptr;
    if (id.empty()) {
        animation = &animations->items()[0];
    } else {
        for (const JsonValue& element : animations->items())
            if (stringMember(element, "id") == id) animation = &element;
    }
    if (!animation || !animation->isObject()) return false;
    data->length = numberMember(*animation, "length");
    const JsonValue* bones = arrayMember(*animation, "bones");
    if (!bones) return true;
    for (const JsonValue& bone : bones->items()) {
        const std::string name = stringMember(bone, "boneId");
        const JsonValue* keyframes = arrayMember(bone, "keyframes");
        if (!keyframes) continue;
        auto& translations = data->translations[name];
        auto& rotations = data->rotations[name];
        auto& scales = data->scales[name];
        for (const JsonValue& keyframe : keyframes->items()) {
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
