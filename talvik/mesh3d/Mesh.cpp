#include "mesh3d/Mesh.h"

#include <algorithm>
#include <new>

#include "device/Image.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/MeshVertexData.h"
#include "mesh3d/Skeleton3D.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Renderer.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexAttribBinding.h"
#include "renderer/VertexBuffer.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "scene/graph/BaseLight.h"
#include "scene/graph/DirectionLight.h"
#include "scene/graph/PointLight.h"
#include "scene/graph/Scene.h"
#include "scene/graph/SpotLight.h"

namespace talvik2d {

namespace {

constexpr unsigned int kGlOne = 1;
constexpr unsigned int kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kNormalAttribFlag = 1u << 6;

Texture2D* dummyTexture() {
    TextureCache* cache = Mesh::directorTextureCache();
    if (!cache) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(Mesh::kDummyTextureKey)) return texture;
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    static const unsigned char kTransparentBlack[4] = {0, 0, 0, 0};
    Texture2D* texture = nullptr;
    if (image->initWithRawData(kTransparentBlack, 4, 1, 1, 8, false))
        texture = cache->addImage(image, Mesh::kDummyTextureKey);
    image->release();
    return texture;
}

template <class F> void forEachPass(Material* material, F&& f) {
    if (!material || !material->getTechnique()) return;
    for (Pass* pass : material->getTechnique()->getPasses()) f(pass);
}

Vec3 lightColor(const BaseLight* light) {
    const Rgb8Color& c = light->getDisplayedColor();
    const float i = light->getIntensity();
    return Vec3(c.r / 255.0f * i, c.g / 255.0f * i, c.b / 255.0f * i);
}

Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

} // namespace

TextureCache* Mesh::directorTextureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    Mesh* mesh = new (std::nothrow) Mesh();
    if (!mesh) return nullptr;
    mesh->autorelease();
    mesh->refreshMeshCommand();
    mesh->_name = name;
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    return mesh;
}

Mesh::Mesh() = default;

Mesh::~Mesh() {
    for (auto& entry : _textures) safeRelease(entry.second);
    safeRelease(_skin);
    safeRelease(_meshIndexData);
    safeRelease(_material);
}

unsigned int Mesh::getVertexBuffer() const {
    VertexBuffer* buffer = _meshIndexData ? _meshIndexData->getVertexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

unsigned int Mesh::getIndexBuffer() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

bool Mesh::hasVertexAttrib(int attrib) const {
    MeshVertexData* data = _meshIndexData ? _meshIndexData->getMeshVertexData() : nullptr;
    return data && data->hasVertexAttrib(attrib);
}

ssize_t Mesh::getMeshVertexAttribCount() const {
    MeshVertexData* data = _meshIndexData ? _meshIndexData->getMeshVertexData() : nullptr;
    return data ? data->getMeshVertexAttribCount() : 0;
}

const MeshVertexAttrib* Mesh::getMeshVertexAttribute(int index) const {
    if (index < 0 || index >= getMeshVertexAttribCount()) return nullptr;
    return &_meshIndexData->getMeshVertexData()->getMeshVertexAttrib(index);
}

int Mesh::getVertexSizeInBytes() const {
    VertexBuffer* buffer = _meshIndexData ? _meshIndexData->getVertexBuffer() : nullptr;
    return buffer ? buffer->getSizePerVertex() : 0;
}

unsigned int Mesh::getPrimitiveType() const {
    return _meshIndexData ? _meshIndexData->getPrimitiveType() : MeshIndexData::kTriangles;
}

ssize_t Mesh::getIndexCount() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getIndexNumber() : 0;
}

void Mesh::setMeshIndexData(MeshIndexData* indexData) {
    if (_meshIndexData == indexData) return;
    safeRetain(indexData);
    safeRelease(_meshIndexData);
    _meshIndexData = indexData;
    calculateAABB();
    refreshMeshCommand();
}

void Mesh::setSkin(MeshSkin* skin) {
    if (_skin == skin) return;
    safeRetain(skin);
    safeRelease(_skin);
    _skin = skin;
    calculateAABB();
}

void Mesh::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    if (_visibilityChanged) _visibilityChanged();
}

void Mesh::setTexture(const std::string& path) {
    _texFile = path;
    TextureCache* cache = directorTextureCache();
    setTexture(cache ? cache->addImage(path) : nullptr, TextureUsage::Diffuse, true);
}

void Mesh::setTexture(Texture2D* texture, TextureUsage usage, bool keepFileName) {
    if (!texture) texture = dummyTexture();
    safeRetain(texture);
    auto found = _textures.find(usage);
    if (found != _textures.end()) safeRelease(found->second);
    _textures[usage] = texture;

    if (usage == TextureUsage::Diffuse) {
        forEachPass(_material, [texture](Pass* pass) { pass->setTexture(texture); });
        refreshMeshCommand();
        if (keepFileName && texture) _texFile = texture->getPath();
    } else if (usage == TextureUsage::Normal) {
        forEachPass(_material, [texture](Pass* pass) {
            if (GLProgramState* state = pass->getGLProgramState()) state->setUniformTexture("u_normalTex", texture);
        });
    }
}

Texture2D* Mesh::getTexture(TextureUsage usage) const {
    auto found = _textures.find(usage);
    return found == _textures.end() ? nullptr : found->second;
}

void Mesh::setMaterial(Material* material) {
    if (_material != material) {
        safeRetain(material);
        safeRelease(_material);
        _material = material;
    }
    if (_material) {
        for (Technique* technique : _material->getTechniques()) {
            for (Pass* pass : technique->getPasses()) {
                VertexAttribBinding* binding = VertexAttribBinding::create(_meshIndexData, pass->getGLProgramState());
                pass->setVertexAttribBinding(binding);
            }
        }
    }
    // Textures set before the material reach its passes now; the map may not change under the loop.
    const std::map<TextureUsage, Texture2D*> textures = _textures;
    for (const auto& entry : textures) setTexture(entry.second, entry.first, true);
    if (_blendDirty) setBlendFunc(_blend);
    refreshMeshCommand();
}

GLProgramState* Mesh::getGLProgramState() const {
    if (!_material || !_material->getTechnique() || _material->getTechnique()->getPassCount() == 0) return nullptr;
    return _material->getTechnique()->getPassByIndex(0)->getGLProgramState();
}

void Mesh::setGLProgramState(GLProgramState* state) {
    Material* material = state ? Material::createWithGLStateProgram(state) : nullptr;
    if (material && _material) material->setStateBlock(_material->getStateBlock());
    setMaterial(material);
}

void Mesh::setBlendFunc(const BlendFunc& blend) {
    if (_blend.src != blend.src || _blend.dst != blend.dst) {
        _blendDirty = true;
        _blend = blend;
    }
    if (_material) {
        _material->getStateBlock()->setBlendFunc(_blend);
        refreshMeshCommand();
    }
}

void Mesh::refreshMeshCommand() {
    if (!_material || !_meshIndexData) return;
    Technique* technique = _material->getTechnique();
    Pass* pass = technique && technique->getPassCount() > 0 ? technique->getPassByIndex(0) : nullptr;
    GLProgramState* state = pass ? pass->getGLProgramState() : nullptr;
    Texture2D* texture = pass ? pass->getTexture() : nullptr;
    _meshCommand.genMaterialID(texture ? texture->getName() : 0, state, getVertexBuffer(), getIndexBuffer(),
                               BlendFunc{kGlOne, kGlOneMinusSrcAlpha});
    RenderState::StateBlock* block = _material->getStateBlock();
    block->setCullFace(true);
    block->setDepthTest(true);
}

void Mesh::calculateAABB() {
    if (!_meshIndexData) return;
    _aabb = _meshIndexData->getAABB();
    if (!_skin || _skin->getBoneCount() == 0) return;
    // The skin's root: climb from its first bone while the parent is a skin bone too.
    Bone3D* root = _skin->getBoneByIndex(0);
    for (;;) {
        Bone3D* parent = root->getParent();
        bool parentIsSkinBone = false;
        for (ssize_t i = 0; parent && i < _skin->getBoneCount(); ++i)
            if (_skin->getBoneByIndex(i) == parent) parentIsSkinBone = true;
        if (!parentIsSkinBone) break;
        root = parent;
    }
    _aabb.transform(root->getWorldMatrix() * _skin->getInverseBindPose(root));
}

void Mesh::draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, unsigned int lightMask,
                const Vec4& color) {
    if (!_visible || !renderer || !_material || !_meshIndexData || getVertexBuffer() == 0) return;
    const bool transparent = _isTransparent || color.w < 1.0f;
    const float z = transparent ? 0.0f : globalZ;
    if (transparent) flags |= RenderCommand::FLAGS_RENDER_AS_3D;
    _meshCommand.init(z, _material, getVertexBuffer(), getIndexBuffer(), getPrimitiveType(), getIndexFormat(),
                      getIndexCount(), transform, flags);
    RenderState::StateBlock* block = _material->getStateBlock();
    block->setDepthWrite(true);
    _meshCommand.setSkipBatching(transparent);
    _meshCommand.setTransparent(transparent);
    _meshCommand.set3D(!_force2DQueue);
    block->setBlend(transparent || _force2DQueue);

    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    forEachPass(_material, [&](Pass* pass) {
        GLProgramState* state = pass->getGLProgramState();
        if (!state) return;
        state->setUniformVec4("u_color", color);
        if (_skin && _skin->getBoneCount() > 0) {
            const ssize_t rows = std::min<ssize_t>(_skin->getMatrixPaletteSize(), MeshSkin::kMaxPaletteBones * 3);
            state->setUniformVec4v("u_matrixPalette", rows, _skin->getMatrixPalette());
        }
        if (scene && !scene->getLights().empty()) applyLightUniforms(pass, scene, color, lightMask);
    });
    renderer->addCommand(&_meshCommand);
}

void Mesh::resetLightValues() {
    Configuration* conf = Configuration::getInstance();
    const size_t dirs = static_cast<size_t>(std::max(0, conf->getMaxSupportDirLightInShader()));
    const size_t points = static_cast<size_t>(std::max(0, conf->getMaxSupportPointLightInShader()));
    const size_t spots = static_cast<size_t>(std::max(0, conf->getMaxSupportSpotLightInShader()));
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    _dirLightColors.assign(dirs, zero);
    _dirLightDirections.assign(dirs, zero);
    _pointLightColors.assign(points, zero);
    _pointLightPositions.assign(points, zero);
    _pointLightRangeInverses.assign(points, 0.0f);
    _spotLightColors.assign(spots, zero);
    _spotLightPositions.assign(spots, zero);
    _spotLightDirections.assign(spots, zero);
    _spotLightInnerAngleCos.assign(spots, 1.0f);
    _spotLightOuterAngleCos.assign(spots, 0.0f);
    _spotLightRangeInverses.assign(spots, 0.0f);
}

void Mesh::applyLightUniforms(Pass* pass, Scene* scene, const Vec4& color, unsigned int lightMask) {
    GLProgramState* state = pass->getGLProgramState();
    VertexAttribBinding* binding = pass->getVertexAttributeBinding();
    const bool hasNormal = binding && (binding->getVertexAttribsFlags() & kNormalAttribFlag);
    auto reaches = [lightMask](const BaseLight* light) {
        return light->isEnabled() && (static_cast<uint32_t>(light->getLightFlag()) & lightMask) != 0;
    };
    if (!hasNormal) {
        Vec3 sum(0.0f, 0.0f, 0.0f);
        bool found = false;
        for (BaseLight* light : scene->getLights()) {
            if (light->getLightType() != LightType::AMBIENT || !reaches(light)) continue;
            const Rgb8Color& c = light->getDisplayedColor();
            const float i = light->getIntensity();
            sum = sum + Vec3(c.r * i, c.g * i, c.b * i);
            found = true;
        }
        if (found) {
            sum = sum * (1.0f / 255.0f);
            state->setUniformVec4("u_color", Vec4(color.x * sum.x, color.y * sum.y, color.z * sum.z, color.w));
        }
        return;
    }

    resetLightValues();
    Vec3 ambient(0.0f, 0.0f, 0.0f);
    size_t dirs = 0, points = 0, spots = 0;
    for (BaseLight* light : scene->getLights()) {
        if (!reaches(light)) continue;
        const Vec3 value = lightColor(light);
        switch (light->getLightType()) {
        case LightType::DIRECTIONAL:
            if (dirs < _dirLightColors.size()) {
                Vec3 direction = static_cast<DirectionLight*>(light)->getDirectionInWorld();
                direction.normalize();
                _dirLightColors[dirs] = value;
                _dirLightDirections[dirs] = direction;
                ++dirs;
            }
            break;
        case LightType::POINT:
            if (points < _pointLightColors.size()) {
                auto* point = static_cast<PointLight*>(light);
                _pointLightColors[points] = value;
                _pointLightPositions[points] = translationOf(point->getNodeToWorldTransform());
                _pointLightRangeInverses[points] = 1.0f / point->getRange();
                ++points;
            }
            break;
        case LightType::SPOT:
            if (spots < _spotLightColors.size()) {
                auto* spot = static_cast<SpotLight*>(light);
                Vec3 direction = spot->getDirectionInWorld();
                direction.normalize();
                _spotLightColors[spots] = value;
                _spotLightPositions[spots] = translationOf(spot->getNodeToWorldTransform());
                _spotLightDirections[spots] = direction;
                _spotLightInnerAngleCos[spots] = spot->getCosInnerAngle();
                _spotLightOuterAngleCos[spots] = spot->getCosOuterAngle();
                _spotLightRangeInverses[spots] = 1.0f / spot->getRange();
                ++spots;
            }
            break;
        case LightType::AMBIENT:
            ambient = ambient + value;
            break;
        }
    }
    auto size = [](const auto& v) { return static_cast<ssize_t>(v.size()); };
    if (!_dirLightColors.empty()) {
        state->setUniformVec3v("u_DirLightSourceColor", size(_dirLightColors), _dirLightColors.data());
        state->setUniformVec3v("u_DirLightSourceDirection", size(_dirLightDirections), _dirLightDirections.data());
    }
    if (!_pointLightColors.empty()) {
        state->setUniformVec3v("u_PointLightSourceColor", size(_pointLightColors), _pointLightColors.data());
        state->setUniformVec3v("u_PointLightSourcePosition", size(_pointLightPositions), _pointLightPositions.data());
        state->setUniformFloatv("u_PointLightSourceRangeInverse", size(_pointLightRangeInverses),
                                _pointLightRangeInverses.data());
    }
    if (!_spotLightColors.empty()) {
        state->setUniformVec3v("u_SpotLightSourceColor", size(_spotLightColors), _spotLightColors.data());
        state->setUniformVec3v("u_SpotLightSourcePosition", size(_spotLightPositions), _spotLightPositions.data());
        state->setUniformVec3v("u_SpotLightSourceDirection", size(_spotLightDirections), _spotLightDirections.data());
        state->setUniformFloatv("u_SpotLightSourceInnerAngleCos", size(_spotLightInnerAngleCos),
                                _spotLightInnerAngleCos.data());
        state->setUniformFloatv("u_SpotLightSourceOuterAngleCos", size(_spotLightOuterAngleCos),
                                _spotLightOuterAngleCos.data());
        state->setUniformFloatv("u_SpotLightSourceRangeInverse", size(_spotLightRangeInverses),
                                _spotLightRangeInverses.data());
    }
    state->setUniformVec3("u_AmbientLightSourceColor", ambient);
}

} // namespace talvik2d
