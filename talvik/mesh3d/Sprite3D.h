#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "mesh3d/Bundle3DData.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/BlendFunc.h"
#include "runtime/Vector.h"
#include "scene/graph/AABB.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Bone3D;
class GLProgram;
class GLProgramState;
class Material;
class MeshIndexData;
class Skeleton3D;
class Texture2D;

// The node a sprite hangs under one of its bones: what is added to it moves with the bone. It holds
// its bone; a null bone acts as the identity.
class AttachNode : public Node {
public:
    static AttachNode* create(Bone3D* attachBone);

    const Mat4& getNodeToParentTransform() const override;
    Mat4 getNodeToWorldTransform() const override;
    Mat4 getWorldToNodeTransform() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Bone3D* getAttachBone() const { return _attachBone; }

    AttachNode() = default;
    ~AttachNode() override;

private:
    const Mat4& boneMatrix() const;

    Bone3D* _attachBone = nullptr;
    mutable Mat4 _transformToParent;
};

// A node that shows a 3D model: meshes with built-in materials, child sprites for separate parts, a
// skeleton and attachment nodes, built from the model records of a bundle or OBJ file.
class Sprite3D : public Node, public BlendProtocol {
public:
    using AsyncCallback = std::function<void(Sprite3D*, void*)>;

    static Sprite3D* create();
    // Null when the model does not load.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);
    // Reads the file on the loading worker and builds the sprite on the main thread in a later frame; a
    // cached model calls back at once. The callback must retain the sprite.
    static void createAsync(const std::string& modelPath, const AsyncCallback& callback, void* param);
    static void createAsync(const std::string& modelPath, const std::string& texturePath, const AsyncCallback& callback,
                            void* param);

    bool initWithFile(const std::string& path);
    bool initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas);
    // Reads the file into the records; false for another extension or a file that does not load.
    bool loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshDatas* meshdatas,
                      MaterialDatas* materialdatas);
    bool loadFromCache(const std::string& path);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);
    Mesh* getMeshByIndex(int index) const;
    Mesh* getMeshByName(const std::string& name) const;
    Mesh* getMesh() const;
    ssize_t getMeshCount() const { return _meshes.size(); }
    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    Skeleton3D* getSkeleton() const { return _skeleton; }
    MeshIndexData* getMeshIndexData(const std::string& indexId) const;
    // Null for a null mesh.
    void addMesh(Mesh* mesh);

    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }
    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;
    // Mesh 0 takes the material, later meshes a clone; a null material is refused when there are several
    // meshes. Lights no longer change the materials afterwards.
    void setMaterial(Material* material);
    void setMaterial(Material* material, int meshIndex);
    // Null for an index outside the meshes.
    Material* getMaterial(int meshIndex) const;

    const AABB& getAABB() const;
    // min.x, min.y and the size (max - min) of the world box seen along z.
    Rect getBoundingBox() const override;
    void setCullFace(unsigned int cullFace);
    void setCullFaceEnabled(bool enable);
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }
    void setForceDepthWrite(bool value) { _forceDepthWrite = value; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }
    void setForce2DQueue(bool force2D);
    void onAABBDirty() { _aabbDirty = true; }

    // Hides the node's: a sprite that runs actions keeps its depth writes on.
    Action* runAction(Action* action) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override { return Node::init(); }

    // Built-in materials for every mesh, lit or not (when the scene's lights reach the sprite).
    void genMaterial(bool useLight = false);

    Sprite3D();
    ~Sprite3D() override;
    Sprite3D(const Sprite3D&) = delete;
    Sprite3D& operator=(const Sprite3D&) = delete;

    // The state of an asynchronous creation, filled by the worker.
    struct AsyncLoadParam {
        AsyncCallback callback;
        void* callbackParam = nullptr;
        bool result = false;
        std::string modelPath;
        std::string modelFullPath;
        std::string texPath;
        std::unique_ptr<MeshDatas> meshdatas;
        std::unique_ptr<MaterialDatas> materialdatas;
        std::unique_ptr<NodeDatas> nodeDatas;
    };
    void afterAsyncLoad(void* param);

protected:
    void createNode(const NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite);
    Sprite3D* createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                 const MaterialDatas& materialdatas);
    void createAttachSprite3DNode(const NodeData* nodedata, const MaterialDatas& materialdatas);
    void textureMesh(Mesh* mesh, const std::string& materialId, const MaterialDatas& materialdatas);
    void applyNodeTransform(Node* node, const Mat4& transform);
    // Clears meshes, vertex data, skeleton and attachments before a (re)load.
    void clearModel();
    // Skeleton, nodes and attachments from the records; the vertex data is in place.
    void buildFromRecords(const NodeDatas& nodedatas, const MaterialDatas& materialdatas);
    void storeInCache(const std::string& key, std::unique_ptr<NodeDatas> nodedatas,
                      std::unique_ptr<MaterialDatas> materialdatas);

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;
    BlendFunc _blend{0x0302, 0x0303};
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
    bool _forceDepthWrite = false;
    bool _usingAutogeneratedGLProgram = true;
    AsyncLoadParam _asyncLoadParam;
};

} // namespace talvik2d
