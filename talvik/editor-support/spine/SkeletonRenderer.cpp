#include "editor-support/spine/SkeletonRenderer.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "renderer/DebugPrimitives.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/SaturatedInt.h"

using namespace talvik2d;

namespace spine {

namespace {

constexpr int kBatchCapacity = 2000;
constexpr size_t kWorldVertexFloats = 1000;
const int kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

uint8_t toByte(float value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return saturatedByte(value);
}

Texture2D* pageTexture(void* rendererObject) {
    auto* region = static_cast<spAtlasRegion*>(rendererObject);
    return region && region->page ? static_cast<Texture2D*>(region->page->rendererObject) : nullptr;
}

// The most floats any attachment of the data writes as world vertices.
size_t largestAttachment(const spSkeletonData* data) {
    size_t largest = 8;
    for (int s = 0; s < data->skinsCount; ++s)
        for (const spSkinEntry* entry = data->skins[s]->entries; entry; entry = entry->next) {
            const spAttachment* a = entry->attachment;
            if (a->type == SP_ATTACHMENT_MESH)
                largest = std::max(largest, size_t(reinterpret_cast<const spMeshAttachment*>(a)->verticesCount));
            else if (a->type == SP_ATTACHMENT_SKINNED_MESH)
                largest = std::max(largest, size_t(reinterpret_cast<const spSkinnedMeshAttachment*>(a)->uvsCount));
        }
    return largest;
}

} // namespace

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    auto* node = new (std::nothrow) SkeletonRenderer(skeletonDataFile, atlasFile, scale);
    if (node) node->autorelease();
    return node;
}

SkeletonRenderer::SkeletonRenderer() = default;

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    initWithFile(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer() {
    spSkeletonData* data = _skeleton ? _skeleton->data : nullptr;
    spSkeleton_dispose(_skeleton);
    if (_ownsSkeletonData) spSkeletonData_dispose(data);
    spAtlas_dispose(_atlas);
    if (_batch) _batch->release();
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    // A second init replaces what the first read.
    if (_skeleton) {
        spSkeletonData* data = _skeleton->data;
        spSkeleton_dispose(_skeleton);
        _skeleton = nullptr;
        if (_ownsSkeletonData) spSkeletonData_dispose(data);
        _ownsSkeletonData = false;
    }
    LoadReport report("Skeleton"); // the atlas, a page image it names, or the skeleton's file
    FileUtils* files = FileUtils::getInstance();
    spAtlas_dispose(_atlas);
    _atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    spSkeletonData* data = nullptr;
    if (_atlas) {
        spSkeletonJson* json = spSkeletonJson_create(_atlas);
        json->scale = scale;
        data = spSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
        if (!data && !files->isFileExist(skeletonDataFile))
            report.cannotLoad(skeletonDataFile);
        else if (!data)
            log("Skeleton: %s: %s", skeletonDataFile.c_str(), json->error ? json->error : "");
        spSkeletonJson_dispose(json);
    } else if (!files->isFileExist(atlasFile)) {
        report.cannotLoad(atlasFile);
    } else {
        log("Skeleton: the atlas %s could not be read", atlasFile.c_str());
    }
    _skeleton = data ? spSkeleton_create(data) : nullptr;
    if (data && !_skeleton) spSkeletonData_dispose(data);
    _ownsSkeletonData = _skeleton != nullptr;
    initialize();
    return _skeleton != nullptr;
}

void SkeletonRenderer::initialize() {
    _worldVertices.assign(std::max(kWorldVertexFloats, _skeleton ? largestAttachment(_skeleton->data) : 0), 0.0f);
    if (!_batch) {
        _batch = new (std::nothrow) PolygonBatch();
        if (_batch) _batch->initWithCapacity(kBatchCapacity);
    }
    _blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(true);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

void SkeletonRenderer::update(float deltaTime) {
    if (_skeleton) spSkeleton_update(_skeleton, deltaTime * _timeScale);
}

void SkeletonRenderer::draw(Renderer* renderer, const Mat4& transform, uint32_t transformFlags) {
    if (!renderer) return;
    _drawCommand.init(_globalZOrder);
    _drawCommand.func = [this, transform, transformFlags] { drawSkeleton(transform, transformFlags); };
    renderer->addCommand(&_drawCommand);
}

int SkeletonRenderer::computeWorldVertices(spSlot* slot, const float** uvs, const int** triangles, int* trianglesCount,
                                           Texture2D** texture, const float** color) const {
    spAttachment* attachment = slot->attachment;
    if (!attachment) return 0;
    switch (attachment->type) {
    case SP_ATTACHMENT_REGION: {
        auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
        spRegionAttachment_computeWorldVertices(region, slot->bone, _worldVertices.data());
        *uvs = region->uvs;
        *triangles = kQuadTriangles;
        *trianglesCount = 6;
        *texture = getTexture(region);
        *color = &region->r;
        return 8;
    }
    case SP_ATTACHMENT_MESH: {
        auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
        if (size_t(mesh->verticesCount) > _worldVertices.size()) _worldVertices.resize(size_t(mesh->verticesCount));
        spMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices.data());
        *uvs = mesh->uvs;
        *triangles = mesh->triangles;
        *trianglesCount = mesh->trianglesCount;
        *texture = getTexture(mesh);
        *color = &mesh->r;
        return mesh->verticesCount;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
        auto* mesh = reinterpret_cast<spSkinnedMeshAttachment*>(attachment);
        if (size_t(mesh->uvsCount) > _worldVertices.size()) _worldVertices.resize(size_t(mesh->uvsCount));
        spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices.data());
        *uvs = mesh->uvs;
        *triangles = mesh->triangles;
        *trianglesCount = mesh->trianglesCount;
        *texture = getTexture(mesh);
        *color = &mesh->r;
        return mesh->uvsCount;
    }
    default:
        return 0;
    }
}

void SkeletonRenderer::drawSkeleton(const Mat4& transform, uint32_t /*transformFlags*/) {
    if (!_skeleton || !_batch) return;
    if (GLProgramState* state = getGLProgramState()) state->apply(transform);
    const Rgb8Color& nodeColor = getColor();
    const float skeletonR = nodeColor.r / 255.0f, skeletonG = nodeColor.g / 255.0f, skeletonB = nodeColor.b / 255.0f;
    const float skeletonA = getDisplayedOpacity() / 255.0f;
    int blendMode = -1;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        spSlot* slot = _skeleton->drawOrder[i];
        const float* uvs = nullptr;
        const int* triangles = nullptr;
        const float* color = nullptr;
        int trianglesCount = 0;
        Texture2D* texture = nullptr;
        const int floats = computeWorldVertices(slot, &uvs, &triangles, &trianglesCount, &texture, &color);
        if (!floats || !texture) continue;
        if (slot->data->blendMode != blendMode) {
            _batch->flush();
            blendMode = slot->data->blendMode;
            switch (blendMode) {
            case SP_BLEND_MODE_ADDITIVE:
                GL::blendFunc(_premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA, GL_ONE);
                break;
            case SP_BLEND_MODE_MULTIPLY:
                GL::blendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case SP_BLEND_MODE_SCREEN:
                GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
                break;
            default:
                GL::blendFunc(_blendFunc.src, _blendFunc.dst);
                break;
            }
        }
        uint8_t vertexColor[4];
        vertexColor[3] = toByte(color[3] * (skeletonA * slot->a) * 255);
        const float multiplier = _premultipliedAlpha ? vertexColor[3] : 255;
        vertexColor[0] = toByte(color[0] * (skeletonR * slot->r) * multiplier);
        vertexColor[1] = toByte(color[1] * (skeletonG * slot->g) * multiplier);
        vertexColor[2] = toByte(color[2] * (skeletonB * slot->b) * multiplier);
        if (!_batch->add(texture, _worldVertices.data(), uvs, floats, triangles, trianglesCount, vertexColor))
            log("Skeleton: the attachment %s of slot %s is larger than a batch; not drawn", slot->attachment->name,
                slot->data->name);
    }
    _batch->flush();
    if (_debugSlots || _debugBones) drawDebug(transform);
}

void SkeletonRenderer::drawDebug(const Mat4& transform) {
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, transform);
    if (_debugSlots) {
        DebugPrimitives::setDrawColorBytes(0, 0, 255, 255);
        glDispatch().LineWidth(1);
        float corners[8];
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            spSlot* slot = _skeleton->drawOrder[i];
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION) continue;
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    corners);
            const Vec2 points[4] = {
                {corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]}, {corners[6], corners[7]}};
            DebugPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBones) {
        glDispatch().LineWidth(2);
        DebugPrimitives::setDrawColorBytes(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            const float x = bone->data->length * bone->m00 + bone->worldX;
            const float y = bone->data->length * bone->m10 + bone->worldY;
            DebugPrimitives::drawLine(Vec2(bone->worldX, bone->worldY), Vec2(x, y));
        }
        DebugPrimitives::setPointSize(4);
        DebugPrimitives::setDrawColorBytes(0, 0, 255, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            DebugPrimitives::drawPoint(Vec2(bone->worldX, bone->worldY));
            if (i == 0) DebugPrimitives::setDrawColorBytes(0, 255, 0, 255);
        }
    }
    director->popMatrix(MatrixStackType::MODELVIEW);
}

Rect SkeletonRenderer::getBoundingBox() const {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    const float scaleX = getScaleX(), scaleY = getScaleY();
    bool any = false;
    if (_skeleton) {
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            spSlot* slot = _skeleton->slots[i];
            const float* uvs;
            const int* triangles;
            const float* color;
            int trianglesCount;
            Texture2D* texture;
            const int floats = computeWorldVertices(slot, &uvs, &triangles, &trianglesCount, &texture, &color);
            for (int v = 0; v + 1 < floats; v += 2) {
                const float x = _worldVertices[size_t(v)] * scaleX, y = _worldVertices[size_t(v) + 1] * scaleY;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                any = true;
            }
        }
    }
    const Vec2& position = getPosition();
    // Nothing shown: an empty box at the node's position.
    if (!any) return Rect(position.x, position.y, 0, 0);
    return Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::onEnter() {
    if (_scriptType == static_cast<int>(ScriptKind::JAVASCRIPT) &&
        ScriptEngineRegistry::sendNodeEventToJSExtended(this, kNodeOnEnter))
        return;
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonRenderer::onExit() {
    if (_scriptType == static_cast<int>(ScriptKind::JAVASCRIPT) &&
        ScriptEngineRegistry::sendNodeEventToJSExtended(this, kNodeOnExit))
        return;
    Node::onExit();
    unscheduleUpdate();
}

Texture2D* SkeletonRenderer::getTexture(spRegionAttachment* attachment) const {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}
Texture2D* SkeletonRenderer::getTexture(spMeshAttachment* attachment) const {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}
Texture2D* SkeletonRenderer::getTexture(spSkinnedMeshAttachment* attachment) const {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

void SkeletonRenderer::updateWorldTransform() {
    if (_skeleton) spSkeleton_updateWorldTransform(_skeleton);
}
void SkeletonRenderer::setToSetupPose() {
    if (_skeleton) spSkeleton_setToSetupPose(_skeleton);
}
void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton) spSkeleton_setBonesToSetupPose(_skeleton);
}
void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton) spSkeleton_setSlotsToSetupPose(_skeleton);
}
spBone* SkeletonRenderer::findBone(const std::string& boneName) const {
    return _skeleton ? spSkeleton_findBone(_skeleton, boneName.c_str()) : nullptr;
}
spSlot* SkeletonRenderer::findSlot(const std::string& slotName) const {
    return _skeleton ? spSkeleton_findSlot(_skeleton, slotName.c_str()) : nullptr;
}
spAttachment* SkeletonRenderer::getAttachment(const std::string& slotName, const std::string& attachmentName) const {
    return _skeleton ? spSkeleton_getAttachmentForSlotName(_skeleton, slotName.c_str(), attachmentName.c_str())
                     : nullptr;
}
bool SkeletonRenderer::setSkin(const std::string& skinName) {
    return setSkin(skinName.empty() ? nullptr : skinName.c_str());
}
bool SkeletonRenderer::setSkin(const char* skinName) {
    return _skeleton && spSkeleton_setSkinByName(_skeleton, skinName) != 0;
}
bool SkeletonRenderer::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    return setAttachment(slotName, attachmentName.empty() ? nullptr : attachmentName.c_str());
}
bool SkeletonRenderer::setAttachment(const std::string& slotName, const char* attachmentName) {
    return _skeleton && spSkeleton_setAttachment(_skeleton, slotName.c_str(), attachmentName) != 0;
}

} // namespace spine
