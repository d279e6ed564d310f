#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mesh3d/Bundle3DData.h"
#include "renderer/BlendFunc.h"
#include "renderer/MeshCommand.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"
#include "scene/graph/AABB.h"

namespace talvik2d {

class GLProgramState;
class Material;
class MeshIndexData;
class MeshSkin;
class Pass;
class Renderer;
class Scene;
class Texture2D;
class TextureCache;

// One drawable part of a model: a part of the model's vertex data drawn through a material, with its
// textures by usage, an optional skin, blend function, visibility and model-space box.
class Mesh : public Ref {
public:
    using TextureUsage = MaterialTextureData::Usage;

    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);

    // GL names; 0 without buffers.
    unsigned int getVertexBuffer() const;
    unsigned int getIndexBuffer() const;
    bool hasVertexAttrib(int attrib) const;
    ssize_t getMeshVertexAttribCount() const;
    // Null for an index outside the attributes.
    const MeshVertexAttrib* getMeshVertexAttribute(int index) const;
    int getVertexSizeInBytes() const;
    unsigned int getPrimitiveType() const;
    unsigned int getIndexFormat() const { return 0x1403; }
    ssize_t getIndexCount() const;

    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    void setMeshIndexData(MeshIndexData* indexData);
    MeshSkin* getSkin() const { return _skin; }
    void setSkin(MeshSkin* skin);

    bool isVisible() const { return _visible; }
    void setVisible(bool visible);
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    void setForce2DQueue(bool force) { _force2DQueue = force; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }

    // A null texture is replaced by the shared dummy texture (one transparent black pixel).
    void setTexture(Texture2D* texture, TextureUsage usage, bool keepFileName = true);
    void setTexture(Texture2D* texture) { setTexture(texture, TextureUsage::Diffuse, true); }
    void setTexture(const std::string& path);
    // The diffuse texture, or null.
    Texture2D* getTexture() const { return getTexture(TextureUsage::Diffuse); }
    Texture2D* getTexture(TextureUsage usage) const;
    const std::string& getTextureFileName() const { return _texFile; }

    Material* getMaterial() const { return _material; }
    void setMaterial(Material* material);
    GLProgramState* getGLProgramState() const;
    void setGLProgramState(GLProgramState* state);
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setBlendFunc(const BlendFunc& blend);

    const AABB& getAABB() const { return _aabb; }
    void calculateAABB();
    void setVisibilityChangedCallback(std::function<void()> callback) { _visibilityChanged = std::move(callback); }

    // Queues the mesh's command; nothing without a material, index data or vertex buffer.
    void draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, unsigned int lightMask,
              const Vec4& color);

    const MeshCommand& getMeshCommand() const { return _meshCommand; }

    Mesh();
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    static constexpr const char* kDummyTextureKey = "/dummyTexture";
    // The running director's texture cache, or null.
    static TextureCache* directorTextureCache();

protected:
    void refreshMeshCommand();
    void resetLightValues();
    void applyLightUniforms(Pass* pass, Scene* scene, const Vec4& color, unsigned int lightMask);

    std::map<TextureUsage, Texture2D*> _textures;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _isTransparent = false;
    bool _force2DQueue = false;
    std::string _name;
    MeshCommand _meshCommand;
    MeshIndexData* _meshIndexData = nullptr;
    BlendFunc _blend{0x0302, 0x0303};
    bool _blendDirty = true;
    Material* _material = nullptr;
    AABB _aabb;
    std::function<void()> _visibilityChanged;

    std::vector<Vec3> _dirLightColors, _dirLightDirections;
    std::vector<Vec3> _pointLightColors, _pointLightPositions;
    std::vector<float> _pointLightRangeInverses;
    std::vector<Vec3> _spotLightColors, _spotLightPositions, _spotLightDirections;
    std::vector<float> _spotLightInnerAngleCos, _spotLightOuterAngleCos, _spotLightRangeInverses;
    std::string _texFile;
};

} // namespace talvik2d
