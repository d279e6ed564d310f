#include "mesh3d/Sprite3D.h"

#include <cstring>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "mesh3d/Bundle3D.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/MeshVertexData.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3DCache.h"
#include "mesh3d/Sprite3DMaterial.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Material.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Director.h"
#include "scene/graph/BaseLight.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

constexpr unsigned int kGlLinear = 0x2601;
constexpr unsigned int kClampToEdge = 0x812F;

std::vector<const NodeData*> rootsOf(const std::vector<std::unique_ptr<NodeData>>& list) {
    std::vector<const NodeData*> roots;
    for (const auto& node : list)
        if (node) roots.push_back(node.get());
    return roots;
}

void setLinearSampling(Texture2D* texture, const MaterialTextureData& data) {
    // A wrap name the tables lack reads as 0, which GL would refuse.
    texture->setTexParameters(
        {kGlLinear, kGlLinear, data.wrapS ? data.wrapS : kClampToEdge, data.wrapT ? data.wrapT : kClampToEdge});
}

// The records of a model file whose full path was resolved already (on the main thread: the file
// utilities' path cache is not guarded). Safe on a worker.
bool loadModelRecords(const std::string& fullPath, const std::string& ext, NodeDatas* nodedatas, MeshDatas* meshdatas,
                      MaterialDatas* materialdatas) {
    if (fullPath.empty()) return false;
    if (ext == ".obj") return Bundle3D::loadObj(*meshdatas, *materialdatas, *nodedatas, fullPath);
    if (ext != ".z3b" && ext != ".z3t") return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) return false;
    const bool ok = bundle->load(fullPath) && bundle->loadMeshDatas(*meshdatas) &&
                    bundle->loadMaterials(*materialdatas) && bundle->loadNodes(*nodedatas);
    Bundle3D::destroyBundle(bundle);
    return ok;
}

} // namespace

// ---- AttachNode

AttachNode* AttachNode::create(Bone3D* attachBone) {
    auto* node = new (std::nothrow) AttachNode();
    if (!node) return nullptr;
    safeRetain(attachBone);
    node->_attachBone = attachBone;
    node->autorelease();
    return node;
}

AttachNode::~AttachNode() { safeRelease(_attachBone); }

const Mat4& AttachNode::boneMatrix() const { return _attachBone ? _attachBone->getWorldMatrix() : Mat4::IDENTITY; }

const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& local = Node::getNodeToParentTransform();
    _transformToParent = boneMatrix() * local;
    return _transformToParent;
}

Mat4 AttachNode::getNodeToWorldTransform() const { return Node::getNodeToWorldTransform(); }

Mat4 AttachNode::getWorldToNodeTransform() const {
    const Mat4 own = boneMatrix() * Node::getNodeToParentTransform();
    if (const Node* parent = getParent()) return parent->getWorldToNodeTransform() * own;
    return own;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/) {
    // The bone moves without the node knowing: recompute the transform every frame.
    Node::visit(renderer, parentTransform, FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY);
}

// ---- Sprite3D: creation and loading

Sprite3D::Sprite3D() { _attachments.max_load_factor(1.0f); }

Sprite3D::~Sprite3D() {
    _meshes.clear();
    _meshVertexDatas.clear();
    safeRelease(_skeleton);
    removeAllAttachNode();
}

Sprite3D* Sprite3D::create() {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    sprite->setContentSize(sprite->getBoundingBox().size);
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    if (sprite) sprite->setTexture(texturePath);
    return sprite;
}

void Sprite3D::createAsync(const std::string& modelPath, const AsyncCallback& callback, void* param) {
    createAsync(modelPath, std::string(), callback, param);
}

void Sprite3D::createAsync(const std::string& modelPath, const std::string& texturePath, const AsyncCallback& callback,
                           void* param) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return;
    if (sprite->loadFromCache(modelPath)) {
        sprite->autorelease();
        if (!texturePath.empty()) sprite->setTexture(texturePath);
        if (callback) callback(sprite, param);
        return;
    }
    AsyncLoadParam& pending = sprite->_asyncLoadParam;
    pending.callback = callback;
    pending.callbackParam = param;
    pending.texPath = texturePath;
    pending.modelPath = modelPath;
    // Resolved here: the worker reads by full path only.
    FileUtils* files = FileUtils::getInstance();
    pending.modelFullPath = files->fullPathForFilename(modelPath);
    const std::string ext = files->getFileExtension(modelPath);
    pending.meshdatas = std::make_unique<MeshDatas>();
    pending.materialdatas = std::make_unique<MaterialDatas>();
    pending.nodeDatas = std::make_unique<NodeDatas>();

    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    AsyncLoadParam* record = &pending;
    // The completion owns the sprite until it runs: one the pool refuses or drops unrun frees it, unheard.
    EngineTask completion = [owner = OwnedRef<Sprite3D>(sprite), record]() mutable {
        owner.handOver()->afterAsyncLoad(record);
    };
    if (pool)
        pool->enqueue(AsyncTaskPool::TaskKind::LOADING, std::move(completion), [record, ext]() {
            record->result = loadModelRecords(record->modelFullPath, ext, record->nodeDatas.get(),
                                              record->meshdatas.get(), record->materialdatas.get());
        });
}

void Sprite3D::afterAsyncLoad(void* param) {
    autorelease();
    if (!param) return;
    auto* pending = static_cast<AsyncLoadParam*>(param);
    if (pending->result) {
        clearModel();
        initFrom(*pending->nodeDatas, *pending->meshdatas, *pending->materialdatas);
        Sprite3DCache* cache = Sprite3DCache::getInstance();
        if (cache && !cache->findSprite3DData(pending->modelPath))
            storeInCache(pending->modelPath, std::move(pending->nodeDatas), std::move(pending->materialdatas));
        pending->nodeDatas.reset();
        pending->materialdatas.reset();
        pending->meshdatas.reset();
        if (!pending->texPath.empty()) setTexture(pending->texPath);
    } else {
        pending->nodeDatas.reset();
        pending->materialdatas.reset();
        pending->meshdatas.reset();
    }
    // The sprite keeps nothing of the caller's once it has called back.
    AsyncCallback callback = std::move(pending->callback);
    pending->callback = nullptr;
    if (callback) callback(this, pending->callbackParam);
}

void Sprite3D::clearModel() {
    _aabbDirty = true;
    _meshes.clear();
    _meshVertexDatas.clear();
    safeRelease(_skeleton);
    removeAllAttachNode();
}

bool Sprite3D::initWithFile(const std::string& path) {
    clearModel();
    if (loadFromCache(path)) return true;
    auto meshdatas = std::make_unique<MeshDatas>();
    auto materialdatas = std::make_unique<MaterialDatas>();
    auto nodedatas = std::make_unique<NodeDatas>();
    if (!loadFromFile(path, nodedatas.get(), meshdatas.get(), materialdatas.get())) return false;
    initFrom(*nodedatas, *meshdatas, *materialdatas);
    storeInCache(path, std::move(nodedatas), std::move(materialdatas));
    setContentSize(getBoundingBox().size);
    return true;
}

bool Sprite3D::loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshDatas* meshdatas,
                            MaterialDatas* materialdatas) {
    LoadReport report("Sprite3D");
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = report.find(path);
    if (fullPath.empty()) return false;
    if (loadModelRecords(fullPath, files->getFileExtension(path), nodedatas, meshdatas, materialdatas)) return true;
    report.failed(path, "not a model it reads, or damaged");
    return false;
}

void Sprite3D::storeInCache(const std::string& key, std::unique_ptr<NodeDatas> nodedatas,
                            std::unique_ptr<MaterialDatas> materialdatas) {
    Sprite3DCache* cache = Sprite3DCache::getInstance();
    if (!cache) return;
    auto entry = std::make_unique<Sprite3DCacheEntry>();
    entry->meshVertexDatas = _meshVertexDatas;
    for (Mesh* mesh : _meshes) {
        GLProgramState* state = mesh->getGLProgramState();
        // Later sprites take the program states by mesh position: a model with a mesh that has none
        // is not cached.
        if (!state) return;
        entry->glProgramStates.pushBack(state);
    }
    entry->nodedatas = std::move(nodedatas);
    entry->materialdatas = std::move(materialdatas);
    cache->storeSprite3DData(key, std::move(entry));
}

bool Sprite3D::loadFromCache(const std::string& path) {
    Sprite3DCache* cache = Sprite3DCache::getInstance();
    Sprite3DCacheEntry* entry = cache ? cache->findSprite3DData(path) : nullptr;
    if (!entry) return false;
    for (MeshVertexData* data : entry->meshVertexDatas) _meshVertexDatas.pushBack(data);
    buildFromRecords(*entry->nodedatas, *entry->materialdatas);
    for (ssize_t i = 0; i < _meshes.size() && i < entry->glProgramStates.size(); ++i)
        _meshes.at(i)->setGLProgramState(entry->glProgramStates.at(i)->clone());
    return true;
}

bool Sprite3D::initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas) {
    for (const auto& mesh : meshdatas.meshes) {
        if (!mesh) continue;
        if (MeshVertexData* data = MeshVertexData::create(*mesh)) _meshVertexDatas.pushBack(data);
    }
    buildFromRecords(nodedatas, materialdatas);
    genMaterial(false);
    return true;
}

void Sprite3D::buildFromRecords(const NodeDatas& nodedatas, const MaterialDatas& materialdatas) {
    safeRelease(_skeleton);
    _skeleton = Skeleton3D::create(rootsOf(nodedatas.skeleton));
    safeRetain(_skeleton);
    const bool singleSprite = nodedatas.nodes.size() == 1;
    for (const auto& node : nodedatas.nodes)
        if (node) createNode(node.get(), this, materialdatas, singleSprite);
    for (const auto& root : nodedatas.skeleton)
        if (root) createAttachSprite3DNode(root.get(), materialdatas);
}

// ---- building nodes and meshes

void Sprite3D::applyNodeTransform(Node* node, const Mat4& transform) {
    Vec3 scale, translation;
    Quaternion rotation;
    transform.decompose(&scale, &rotation, &translation);
    node->setPosition3D(translation);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

void Sprite3D::createNode(const NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite) {
    if (!nodedata) return;
    Node* node = nullptr;
    for (const auto& part : nodedata->parts) {
        if (!part) continue;
        if (!part->bones.empty() || singleSprite) {
            if (singleSprite && root) root->setName(nodedata->id);
            // A part whose id names no index data has nothing to draw.
            MeshIndexData* indexData = getMeshIndexData(part->meshPartId);
            if (!indexData) continue;
            Mesh* mesh = Mesh::create(nodedata->id, indexData, nullptr);
            if (!mesh) continue;
            _meshes.pushBack(mesh);
            if (_skeleton && !part->bones.empty())
                mesh->setSkin(MeshSkin::create(_skeleton, part->bones, part->inverseBindPoses));
            mesh->setVisibilityChangedCallback([this]() { onAABBDirty(); });
            textureMesh(mesh, part->materialId, materialdatas);
            applyNodeTransform(this, nodedata->transform);
        } else {
            Sprite3D* sprite = createSprite3DNode(nodedata, part.get(), materialdatas);
            if (root && sprite) root->addChild(sprite);
            node = sprite;
        }
    }
    if (nodedata->parts.empty()) {
        node = Node::create();
        if (node) {
            node->setName(nodedata->id);
            applyNodeTransform(node, nodedata->transform);
            if (root) root->addChild(node);
        }
    }
    const bool singleChild = nodedata->children.size() == 1;
    for (const auto& child : nodedata->children) createNode(child.get(), node, materialdatas, singleChild);
}

Sprite3D* Sprite3D::createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                       const MaterialDatas& materialdatas) {
    MeshIndexData* indexData = getMeshIndexData(modeldata->meshPartId);
    if (!indexData) return nullptr;
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    sprite->setName(nodedata->id);
    Mesh* mesh = Mesh::create(nodedata->id, indexData, nullptr);
    if (_skeleton && mesh && !modeldata->bones.empty())
        mesh->setSkin(MeshSkin::create(_skeleton, modeldata->bones, modeldata->inverseBindPoses));
    if (mesh) textureMesh(mesh, modeldata->materialId, materialdatas);
    applyNodeTransform(sprite, nodedata->transform);
    sprite->addMesh(mesh);
    sprite->autorelease();
    sprite->genMaterial(false);
    return sprite;
}

void Sprite3D::createAttachSprite3DNode(const NodeData* nodedata, const MaterialDatas& materialdatas) {
    std::vector<const NodeData*> pending{nodedata};
    while (!pending.empty()) {
        const NodeData* at = pending.back();
        pending.pop_back();
        for (const auto& part : at->parts) {
            if (!part) continue;
            if (AttachNode* attach = getAttachNode(at->id)) {
                if (Sprite3D* sprite = createSprite3DNode(at, part.get(), materialdatas)) attach->addChild(sprite);
            }
        }
        for (auto child = at->children.rbegin(); child != at->children.rend(); ++child)
            if (*child) pending.push_back(child->get());
    }
}

void Sprite3D::textureMesh(Mesh* mesh, const std::string& materialId, const MaterialDatas& materialdatas) {
    using Usage = MaterialTextureData::Usage;
    if (materialId.empty() && !materialdatas.materials.empty()) {
        const MaterialTextureData* diffuse = materialdatas.materials[0].getTextureData(Usage::Diffuse);
        if (diffuse) mesh->setTexture(diffuse->filename);
        return;
    }
    const MaterialData* material = materialdatas.getMaterialData(materialId);
    if (!material) return;
    if (const MaterialTextureData* diffuse = material->getTextureData(Usage::Diffuse)) {
        mesh->setTexture(diffuse->filename);
        if (Texture2D* texture = mesh->getTexture()) {
            setLinearSampling(texture, *diffuse);
            mesh->setTransparent(material->getTextureData(Usage::Transparency) != nullptr);
        }
    }
    if (const MaterialTextureData* normal = material->getTextureData(Usage::Normal)) {
        TextureCache* cache = Mesh::directorTextureCache();
        Texture2D* texture = cache ? cache->addImage(normal->filename) : nullptr;
        if (texture) setLinearSampling(texture, *normal);
        mesh->setTexture(texture, Usage::Normal, true);
    }
}

void Sprite3D::genMaterial(bool useLight) {
    _shaderUsingLight = useLight;
    std::unordered_map<const MeshVertexData*, Sprite3DMaterial*> materials;
    for (MeshVertexData* data : _meshVertexDatas) {
        const bool textured = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        const bool skinned = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
                             data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
        const bool lit = useLight && data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL);
        const bool tangentSpace = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TANGENT) &&
                                  data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BINORMAL);
        int kind;
        if (textured)
            kind = lit ? (tangentSpace ? Sprite3DMaterial::BumpedDiffuse : Sprite3DMaterial::Diffuse)
                       : Sprite3DMaterial::Unlit;
        else
            kind = lit ? Sprite3DMaterial::DiffuseNoTexture : Sprite3DMaterial::UnlitNoTexture;
        materials[data] = Sprite3DMaterial::cloneBuiltIn(kind, skinned);
    }
    for (Mesh* mesh : _meshes) {
        MeshIndexData* indexData = mesh->getMeshIndexData();
        auto found = materials.find(indexData ? indexData->getMeshVertexData() : nullptr);
        // A kind whose program is missing has no material: the mesh keeps what it has.
        if (found == materials.end() || !found->second) continue;
        Sprite3DMaterial* material = found->second;
        if (Material* old = mesh->getMaterial()) material->setStateBlock(old->getStateBlock());
        mesh->setMaterial(material->getReferenceCount() == 1 ? material : material->clone());
    }
}

// ---- use

void Sprite3D::addMesh(Mesh* mesh) {
    if (!mesh) return;
    if (MeshIndexData* indexData = mesh->getMeshIndexData())
        if (MeshVertexData* data = indexData->getMeshVertexData()) _meshVertexDatas.pushBack(data);
    _meshes.pushBack(mesh);
}

MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const {
    for (MeshVertexData* data : _meshVertexDatas)
        if (MeshIndexData* found = data->findMeshIndexData(indexId)) return found;
    return nullptr;
}

Mesh* Sprite3D::getMeshByIndex(int index) const {
    return index >= 0 && index < _meshes.size() ? _meshes.at(index) : nullptr;
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : _meshes)
        if (mesh->getName() == name) return mesh;
    return nullptr;
}

Mesh* Sprite3D::getMesh() const { return _meshes.empty() ? nullptr : _meshes.at(0); }

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) return found->second;
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) return nullptr;
    AttachNode* attach = AttachNode::create(bone);
    if (!attach) return nullptr;
    addChild(attach);
    attach->retain(); // the map holds its nodes
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found == _attachments.end()) return;
    AttachNode* attach = found->second;
    _attachments.erase(found);
    removeChild(attach, true);
    attach->release();
}

void Sprite3D::removeAllAttachNode() {
    std::unordered_map<std::string, AttachNode*> attachments;
    attachments.swap(_attachments);
    for (auto& entry : attachments) {
        removeChild(entry.second, true);
        entry.second->release();
    }
}

void Sprite3D::setTexture(const std::string& texFile) {
    TextureCache* cache = Mesh::directorTextureCache();
    setTexture(cache ? cache->addImage(texFile) : nullptr);
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes) mesh->setTexture(texture);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blend.src == blendFunc.src && _blend.dst == blendFunc.dst) return;
    _blend = blendFunc;
    for (Mesh* mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setGLProgramState(GLProgramState* glProgramState) {
    Node::setGLProgramState(glProgramState);
    for (Mesh* mesh : _meshes) mesh->setGLProgramState(glProgramState);
}

void Sprite3D::setGLProgram(GLProgram* glprogram) {
    setGLProgramState(glprogram ? GLProgramState::create(glprogram) : nullptr);
}

void Sprite3D::setMaterial(Material* material) { setMaterial(material, -1); }

void Sprite3D::setMaterial(Material* material, int meshIndex) {
    if (meshIndex == -1) {
        // Further meshes take clones: there is nothing to clone from null.
        if (!material && _meshes.size() > 1) return;
        for (ssize_t i = 0; i < _meshes.size(); ++i) _meshes.at(i)->setMaterial(i == 0 ? material : material->clone());
    } else {
        Mesh* mesh = getMeshByIndex(meshIndex);
        if (!mesh) return;
        mesh->setMaterial(material);
    }
    _usingAutogeneratedGLProgram = false;
}

Material* Sprite3D::getMaterial(int meshIndex) const {
    Mesh* mesh = getMeshByIndex(meshIndex);
    return mesh ? mesh->getMaterial() : nullptr;
}

void Sprite3D::setCullFace(unsigned int cullFace) {
    for (Mesh* mesh : _meshes)
        if (Material* material = mesh->getMaterial()) material->getStateBlock()->setCullFaceSide(cullFace);
}

void Sprite3D::setCullFaceEnabled(bool enable) {
    for (Mesh* mesh : _meshes)
        if (Material* material = mesh->getMaterial()) material->getStateBlock()->setCullFace(enable);
}

void Sprite3D::setForce2DQueue(bool force2D) {
    for (Mesh* mesh : _meshes) mesh->setForce2DQueue(force2D);
}

const AABB& Sprite3D::getAABB() const {
    const Mat4 current = getNodeToWorldTransform();
    if (!_aabbDirty && std::memcmp(current.m, _nodeToWorldTransform.m, sizeof(current.m)) == 0) return _aabb;
    _aabb.reset();
    if (!_meshes.empty()) {
        for (Mesh* mesh : _meshes)
            if (mesh->isVisible()) _aabb.merge(mesh->getAABB());
        _aabb.transform(current);
        _nodeToWorldTransform = current;
        _aabbDirty = false;
    }
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

Action* Sprite3D::runAction(Action* action) {
    setForceDepthWrite(true);
    return Node::runAction(action);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Camera* camera = Camera::getVisitingCamera();
    if (_children.empty() && camera && !camera->isVisibleInFrustum(getAABB())) return;
    if (_skeleton) _skeleton->updateBoneMatrix();

    const Rgb8Color& color = getDisplayedColor();
    const Vec4 drawColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, getDisplayedOpacity() / 255.0f);

    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (scene && _usingAutogeneratedGLProgram) {
        bool usingLight = false;
        for (BaseLight* light : scene->getLights()) {
            if (light->isEnabled() && (static_cast<uint32_t>(light->getLightFlag()) & _lightMask) != 0) {
                usingLight = true;
                break;
            }
        }
        if (usingLight != _shaderUsingLight) genMaterial(usingLight);
    }
    for (Mesh* mesh : _meshes) mesh->draw(renderer, getGlobalZOrder(), transform, flags, _lightMask, drawColor);
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Node's visit with the render-as-3D flag for the sprite and its children.
    Node::visit(renderer, parentTransform, parentFlags | 8u);
}

} // namespace talvik2d
