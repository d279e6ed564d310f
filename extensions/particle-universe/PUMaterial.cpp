#include "PUMaterial.h"

#include <algorithm>
#include <ftw.h>

#include "PUScriptCompiler.h"
#include "PUScriptTranslator.h"
#include "device/FileUtils.h"

namespace talvik2d {

namespace {
// The material script vocabulary.
enum MaterialKeyword {
    MK_TECHNIQUE,
    MK_PASS,
    MK_LIGHTING,
    MK_AMBIENT,
    MK_DIFFUSE,
    MK_SPECULAR,
    MK_EMISSIVE,
    MK_SCENE_BLEND,
    MK_DEPTH_CHECK,
    MK_DEPTH_WRITE,
    MK_TEXTURE_UNIT,
    MK_TEXTURE,
    MK_TEX_ADDRESS_MODE,
    MK_ON,
    MK_OFF,
    MK_ADD,
    MK_ALPHA_BLEND,
    MK_COLOUR_BLEND,
    MK_MODULATE,
    MK_REPLACE,
    MK_SRC_COLOUR,
    MK_ONE,
    MK_ZERO,
    MK_DEST_COLOUR,
    MK_REPEAT,
    MK_CLAMP,
    MK_MIRROR,
    MK_COUNT
};
const char* const kMaterialKeywords[MK_COUNT] = {
    "technique",   "pass",         "lighting",     "ambient", "diffuse",          "specular", "emissive", "scene_blend",
    "depth_check", "depth_write",  "texture_unit", "texture", "tex_address_mode", "on",       "off",      "add",
    "alpha_blend", "colour_blend", "modulate",     "replace", "src_colour",       "one",      "zero",     "dest_colour",
    "repeat",      "clamp",        "mirror"};

bool is(const std::string& text, MaterialKeyword keyword) { return text == kMaterialKeywords[keyword]; }

using T = PUScriptTranslator;

// "on" / "off" into flag; anything else leaves it.
void onOff(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, bool* flag) {
    std::string s;
    if (!T::checkPropertyValues(compiler, property, 0, VK_STRING) || !T::readString(property->values.front(), &s))
        return;
    if (is(s, MK_ON)) *flag = true;
    if (is(s, MK_OFF)) *flag = false;
}

void translateTextureUnit(PUScriptCompiler* compiler, PUObjectAbstractNode* node) {
    auto* material = puParentContextAs<PUMaterial>(node);
    if (!material) return;
    for (PUAbstractNode* child : node->children) {
        if (child->kind != AN_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        std::string s;
        if (is(property->name, MK_TEXTURE)) {
            if (!property->values.empty() && T::readString(property->values.front(), &s)) material->textureFile = s;
        } else if (is(property->name, MK_TEX_ADDRESS_MODE)) {
            if (!T::checkPropertyValues(compiler, property, 0, VK_STRING) ||
                !T::readString(property->values.front(), &s))
                continue;
            if (is(s, MK_CLAMP)) material->wrapMode = 0x812F;
            if (is(s, MK_REPEAT)) material->wrapMode = 0x2901;
            if (is(s, MK_MIRROR)) material->wrapMode = 0x8370;
        }
    }
}

void sceneBlend(PUPropertyAbstractNode* property, PUMaterial* material) {
    const auto& values = property->values;
    std::string s;
    if (values.empty()) return;
    if (T::readString(values.front(), &s)) {
        BlendFunc& blend = material->blendFunc;
        if (is(s, MK_ADD))
            blend = {1, 1};
        else if (is(s, MK_ALPHA_BLEND))
            blend = {0x0302, 0x0303};
        else if (is(s, MK_COLOUR_BLEND))
            blend = {0x0300, 0x0301};
        else if (is(s, MK_MODULATE))
            blend = {0x0306, 0};
        else if (is(s, MK_REPLACE))
            blend = {1, 0};
        else if (is(s, MK_SRC_COLOUR))
            blend.src = 0x0300;
        else if (is(s, MK_DEST_COLOUR))
            blend.src = 0x0306;
    }
    if (values.size() == 2 && T::readString(values.back(), &s)) {
        if (is(s, MK_ONE))
            material->blendFunc.dst = 1;
        else if (is(s, MK_ZERO))
            material->blendFunc.dst = 0;
        else if (is(s, MK_SRC_COLOUR))
            material->blendFunc.dst = 0x0300;
        else if (is(s, MK_DEST_COLOUR))
            material->blendFunc.dst = 0x0306;
    }
}

void translatePass(PUScriptCompiler* compiler, PUObjectAbstractNode* node) {
    if (node->parent) node->context = node->parent->context;
    auto* material = puContextAs<PUMaterial>(node);
    if (!material) return;
    for (PUAbstractNode* child : node->children) {
        if (child->kind == AN_OBJECT) {
            auto* object = static_cast<PUObjectAbstractNode*>(child);
            if (is(object->className, MK_TEXTURE_UNIT)) translateTextureUnit(compiler, object);
            continue;
        }
        if (child->kind != AN_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        const auto& values = property->values;
        Vec4 c;
        if (is(name, MK_LIGHTING)) {
            onOff(compiler, property, &material->isEnabledLight);
        } else if (is(name, MK_AMBIENT)) {
            if (T::checkPropertyValues(compiler, property, 0, VK_VECTOR4) &&
                T::readVector4(values.begin(), values.end(), &c, 4))
                material->ambientColor = c;
        } else if (is(name, MK_DIFFUSE)) {
            if (T::checkPropertyValues(compiler, property, 0, VK_VECTOR4) &&
                T::readVector4(values.begin(), values.end(), &c, 4))
                material->diffuseColor = c;
        } else if (is(name, MK_SPECULAR)) {
            float parts[5] = {0, 0, 0, 0, 0};
            int i = 0;
            for (const PUAbstractNode* value : values) {
                float f = 0.0f;
                if (i < 5 && T::readFloat(value, &f)) parts[i] = f;
                ++i;
            }
            material->specularColor = Vec4(parts[0], parts[1], parts[2], parts[3]);
            material->shininess = parts[4];
        } else if (is(name, MK_EMISSIVE)) {
            if (T::checkPropertyValues(compiler, property, 0, VK_VECTOR4) &&
                T::readVector4(values.begin(), values.end(), &c, 4))
                material->emissiveColor = c;
        } else if (is(name, MK_SCENE_BLEND)) {
            sceneBlend(property, material);
        } else if (is(name, MK_DEPTH_CHECK)) {
            onOff(compiler, property, &material->depthTest);
        } else if (is(name, MK_DEPTH_WRITE)) {
            onOff(compiler, property, &material->depthWrite);
        }
    }
}

void translateTechnique(PUScriptCompiler* compiler, PUObjectAbstractNode* node) {
    if (node->parent) node->context = node->parent->context;
    for (PUAbstractNode* child : node->children) {
        if (child->kind != AN_OBJECT) continue;
        auto* object = static_cast<PUObjectAbstractNode*>(child);
        if (is(object->className, MK_PASS)) translatePass(compiler, object);
    }
}

std::vector<std::string>* s_walkFound = nullptr;

int collectMaterialFile(const char* path, const struct stat*, int type) {
    if (type == FTW_F && FileUtils::getInstance()->getFileExtension(path) == ".material") s_walkFound->push_back(path);
    return 0;
}
} // namespace

void ZQPUMaterialTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // A material met while no library is set (one nested in a particle script) is skipped.
    if (!library || !node || node->kind != AN_OBJECT) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    auto* material = new PUMaterial();
    material->fileName = object->sourceFile;
    material->name = object->name;
    material->autorelease();
    library->registerMaterial(material);
    object->context = material;
    for (PUAbstractNode* child : object->children) {
        if (child->kind != AN_OBJECT) continue;
        auto* technique = static_cast<PUObjectAbstractNode*>(child);
        if (is(technique->className, MK_TECHNIQUE)) translateTechnique(compiler, technique);
    }
}

PUMaterialLibrary* PUMaterialLibrary::getInstance() {
    static PUMaterialLibrary library;
    return &library;
}

void PUMaterialLibrary::releaseMaterials() {
    for (PUMaterial* material : _materials) material->release();
    _materials.clear();
}

void PUMaterialLibrary::clear() {
    releaseMaterials();
    // The compiler keeps every tree it made; a file it still holds would never be translated again.
    for (const std::string& path : _translatedFiles) PUScriptCompiler::getInstance()->removeCached(path);
    _translatedFiles.clear();
    _walkedFolders.clear();
}

// At exit the compiler may be gone already: only the materials are let go.
PUMaterialLibrary::~PUMaterialLibrary() { releaseMaterials(); }

PUMaterial* PUMaterialLibrary::findMaterial(const std::string& name) const {
    for (PUMaterial* material : _materials)
        if (material->name == name) return material;
    return nullptr;
}

void PUMaterialLibrary::registerMaterial(PUMaterial* material) {
    if (!material || findMaterial(material->name)) return;
    material->retain();
    _materials.push_back(material);
}

bool PUMaterialLibrary::loadMaterialFile(const std::string& path) {
    bool isFirstCompile = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(path, isFirstCompile);
    if (!nodes || nodes->empty()) return false;
    if (isFirstCompile) {
        _translatedFiles.push_back(path);
        PUTranslateManager::getInstance()->translateMaterialNodes(this, *nodes);
    }
    return true;
}

void PUMaterialLibrary::loadMaterialFolder(const std::string& folder) {
    std::vector<std::string> found;
    s_walkFound = &found;
    ftw(folder.c_str(), collectMaterialFile, 500);
    s_walkFound = nullptr;
    std::sort(found.begin(), found.end());
    for (const std::string& path : found) loadMaterialFile(path);
}

void PUMaterialLibrary::loadMaterialFolderOnce(const std::string& folder) {
    if (std::find(_walkedFolders.begin(), _walkedFolders.end(), folder) != _walkedFolders.end()) return;
    loadMaterialFolder(folder);
    _walkedFolders.push_back(folder);
}

} // namespace talvik2d
