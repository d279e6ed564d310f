#include "renderer/Material.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgramState.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/Mat4.h"
#include "runtime/Properties.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

namespace {

bool equalsIgnoringCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// A listed wrap mode, or the fallback for anything else.
GLenum parseWrap(const char* value, GLenum fallback) {
    if (equalsIgnoringCase(value, "REPEAT")) return GL_REPEAT;
    if (equalsIgnoringCase(value, "CLAMP_TO_EDGE")) return GL_CLAMP_TO_EDGE;
    return fallback;
}

GLenum parseMinFilter(const char* value, GLenum fallback) {
    static const struct {
        const char* name;
        GLenum value;
    } filters[] = {
        {"NEAREST", GL_NEAREST},
        {"LINEAR", GL_LINEAR},
        {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
        {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
        {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
        {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const auto& f : filters) {
        if (equalsIgnoringCase(value, f.name)) return f.value;
    }
    return fallback;
}

GLenum parseMagFilter(const char* value) { return equalsIgnoringCase(value, "NEAREST") ? GL_NEAREST : GL_LINEAR; }

} // namespace

// ---- creation

Material* Material::createWithFilename(const std::string& path) {
    const std::string validFilename =
        FileUtils::getInstance()->fullPathForFilename(LoadReport::present("Material", path));
    if (validFilename.empty()) return nullptr;
    Material* material = new (std::nothrow) Material();
    if (material && material->initWithFile(validFilename)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material* Material::createWithProperties(Properties* materialProperties) {
    if (!materialProperties) return nullptr;
    Material* material = new (std::nothrow) Material();
    if (material && material->initWithProperties(materialProperties)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material* Material::createWithGLStateProgram(GLProgramState* programState) {
    Material* material = new (std::nothrow) Material();
    if (material && material->initWithGLProgramState(programState)) {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

bool Material::initWithGLProgramState(GLProgramState* state) {
    Technique* technique = Technique::createWithGLProgramState(this, state);
    if (!technique) return false;
    _techniques.pushBack(technique);
    _currentTechnique = technique;
    return true;
}

bool Material::initWithFile(const std::string& validFilename) {
    Properties* properties = Properties::createNonRefCounted(validFilename);
    if (!properties) {
        log("Material: no properties in %s", validFilename.c_str());
        return false;
    }
    // A whole file is an unnamed root around the material block.
    Properties* materialProperties = properties;
    if (properties->getNamespace()[0] == '\0') materialProperties = properties->getNextNamespace();
    if (!materialProperties) {
        log("Material: %s holds no material", validFilename.c_str());
        delete properties;
        return false;
    }
    parseProperties(materialProperties);
    delete properties;
    return true;
}

bool Material::initWithProperties(Properties* materialProperties) { return parseProperties(materialProperties); }

// ---- techniques

Technique* Material::getTechniqueByName(const std::string& name) const {
    for (Technique* technique : _techniques) {
        if (technique->getName() == name) return technique;
    }
    return nullptr;
}

void Material::addTechnique(Technique* technique) {
    if (technique) _techniques.pushBack(technique);
}

void Material::setTechnique(const std::string& techniqueName) {
    if (Technique* technique = getTechniqueByName(techniqueName)) _currentTechnique = technique;
}

Material* Material::clone() const {
    Material* material = new (std::nothrow) Material();
    if (!material) return nullptr;
    copyInto(material);
    material->autorelease();
    return material;
}

void Material::copyInto(Material* material) const {
    RenderState::cloneInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        if (!copy) continue;
        copy->setParent(material);
        material->_techniques.pushBack(copy);
    }
    // Without a current technique the copy has none either.
    if (_currentTechnique) material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
}

// ---- reading material files

bool Material::parseProperties(Properties* materialProperties) {
    if (!materialProperties) return false;
    _name = materialProperties->getId();
    materialProperties->rewind();
    while (Properties* space = materialProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "technique") == 0) {
            parseTechnique(space);
        } else if (std::strcmp(name, "renderState") == 0) {
            parseRenderState(this, space);
        }
    }
    return true;
}

bool Material::parseTechnique(Properties* techniqueProperties) {
    Technique* technique = Technique::create(this);
    if (!technique) return false;
    _techniques.pushBack(technique);
    // The first technique of a file is the current one.
    if (!_currentTechnique) _currentTechnique = technique;
    technique->setName(techniqueProperties->getId());

    techniqueProperties->rewind();
    while (Properties* space = techniqueProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "pass") == 0) {
            parsePass(technique, space);
        } else if (std::strcmp(name, "renderState") == 0) {
            // The technique's own block: a technique's settings must not leak into its siblings.
            parseRenderState(technique, space);
        }
    }
    return true;
}

bool Material::parsePass(Technique* technique, Properties* passProperties) {
    Pass* pass = Pass::create(technique);
    if (!pass) return false;
    technique->addPass(pass);

    passProperties->rewind();
    while (Properties* space = passProperties->getNextNamespace()) {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "shader") == 0) {
            parseShader(pass, space);
        } else if (std::strcmp(name, "renderState") == 0) {
            parseRenderState(pass, space);
        } else {
            log("Material: unknown namespace '%s' ends pass of technique '%s'", name, technique->getName().c_str());
            break;
        }
    }
    passProperties->rewind();
    return true;
}

bool Material::parseShader(Pass* pass, Properties* shaderProperties) {
    const char* vertexShader = shaderProperties->getString("vertexShader", nullptr);
    const char* fragmentShader = shaderProperties->getString("fragmentShader", nullptr);
    const char* defines = shaderProperties->getString("defines", "");
    if (!vertexShader || !fragmentShader) {
        log("Material: a shader needs both vertexShader and fragmentShader");
        return false;
    }
    GLProgramState* programState = GLProgramState::getOrCreateWithShaders(vertexShader, fragmentShader, defines);
    if (!programState) {
        log("Material: shaders %s and %s give no program", vertexShader, fragmentShader);
        return false;
    }
    pass->setGLProgramState(programState);

    shaderProperties->rewind();
    while (const char* property = shaderProperties->getNextProperty()) {
        if (std::strcmp(property, "defines") == 0 || std::strcmp(property, "vertexShader") == 0 ||
            std::strcmp(property, "fragmentShader") == 0)
            continue;
        parseUniform(programState, shaderProperties, property);
    }
    while (Properties* space = shaderProperties->getNextNamespace()) {
        if (std::strcmp(space->getNamespace(), "sampler") == 0) parseSampler(programState, space);
    }
    shaderProperties->rewind();
    return true;
}

bool Material::parseUniform(GLProgramState* programState, Properties* properties, const char* uniformName) {
    // The value is the current property's: a name may repeat, and each line counts.
    const std::string name(uniformName);
    switch (properties->getType()) {
    case Properties::Type::NUMBER:
        programState->setUniformFloat(name, properties->getFloat());
        return true;
    case Properties::Type::VECTOR2: {
        Vec2 value;
        properties->getVec2(nullptr, &value);
        programState->setUniformVec2(name, value);
        return true;
    }
    case Properties::Type::VECTOR3: {
        Vec3 value;
        properties->getVec3(nullptr, &value);
        programState->setUniformVec3(name, value);
        return true;
    }
    case Properties::Type::VECTOR4: {
        Vec4 value;
        properties->getVec4(nullptr, &value);
        programState->setUniformVec4(name, value);
        return true;
    }
    case Properties::Type::MATRIX: {
        Mat4 value;
        properties->getMat4(nullptr, &value);
        programState->setUniformMat4(name, value);
        return true;
    }
    default: {
        // Text names an automatic binding, resolved by the program state.
        const char* value = properties->getString();
        programState->setParameterAutoBinding(name, value ? value : "");
        return true;
    }
    }
}

bool Material::parseSampler(GLProgramState* programState, Properties* samplerProperties) {
    const char* path = samplerProperties->getString("path", "");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        log("Material: sampler '%s' skipped, no texture from '%s'", samplerProperties->getId(), path);
        return false;
    }

    GLenum defaultMinFilter = GL_LINEAR;
    if (equalsIgnoringCase(samplerProperties->getString("mipmap", "false"), "true")) {
        texture->generateMipmap();
        defaultMinFilter = GL_LINEAR_MIPMAP_NEAREST;
    }
    Texture2D::TextureSamplingParams params;
    params.wrapS = parseWrap(samplerProperties->getString("wrapS", "CLAMP_TO_EDGE"), GL_CLAMP_TO_EDGE);
    params.wrapT = parseWrap(samplerProperties->getString("wrapT", "CLAMP_TO_EDGE"), GL_CLAMP_TO_EDGE);
    params.minFilter = parseMinFilter(samplerProperties->getString("minFilter", nullptr), defaultMinFilter);
    params.magFilter = parseMagFilter(samplerProperties->getString("magFilter", "LINEAR"));
    texture->setTexParameters(params);

    programState->setUniformTexture(samplerProperties->getId(), texture);
    return true;
}

bool Material::parseRenderState(RenderState* renderState, Properties* properties) {
    RenderState::StateBlock* block = renderState->getStateBlock();
    if (!block) return false;
    properties->rewind();
    while (const char* key = properties->getNextProperty()) {
        const char* value = properties->getString();
        block->setState(key, value ? value : "");
    }
    return true;
}

} // namespace talvik2d
