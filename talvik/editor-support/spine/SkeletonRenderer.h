#pragma once

#include <string>
#include <vector>

#include "editor-support/spine/PolygonBatch.h"
#include "editor-support/spine/spine.h"
#include "renderer/CustomCommand.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace spine {

// A node showing one skeleton instance, drawn through one polygon batch.
class SkeletonRenderer : public talvik2d::Node, public talvik2d::BlendProtocol {
public:
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);

    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // False when the atlas or the skeleton could not be read; the node then shows nothing.
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    virtual void initialize();

    void update(float deltaTime) override;
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4& transform, uint32_t transformFlags) override;
    virtual void drawSkeleton(const talvik2d::Mat4& transform, uint32_t transformFlags);
    talvik2d::Rect getBoundingBox() const override;
    void onEnter() override;
    void onExit() override;

    void setBlendFunc(const talvik2d::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const talvik2d::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setOpacityModifyRGB(bool value) override { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const override { return _premultipliedAlpha; }

    talvik2d::Texture2D* getTexture(spRegionAttachment* attachment) const;
    talvik2d::Texture2D* getTexture(spMeshAttachment* attachment) const;
    talvik2d::Texture2D* getTexture(spSkinnedMeshAttachment* attachment) const;

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    spBone* findBone(const std::string& boneName) const;
    spSlot* findSlot(const std::string& slotName) const;
    spAttachment* getAttachment(const std::string& slotName, const std::string& attachmentName) const;
    spSkeleton* getSkeleton() const { return _skeleton; }
    // An empty name means none.
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    bool setAttachment(const std::string& slotName, const char* attachmentName);

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

protected:
    // World vertices of a drawable attachment into the scratch buffer; its float count, 0 for others.
    int computeWorldVertices(spSlot* slot, const float** uvs, const int** triangles, int* trianglesCount,
                             talvik2d::Texture2D** texture, const float** color) const;
    void drawDebug(const talvik2d::Mat4& transform);

    bool _ownsSkeletonData = false;
    spAtlas* _atlas = nullptr;
    talvik2d::CustomCommand _drawCommand;
    talvik2d::BlendFunc _blendFunc;
    PolygonBatch* _batch = nullptr;
    mutable std::vector<float> _worldVertices;
    bool _premultipliedAlpha = true;
    spSkeleton* _skeleton = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

} // namespace spine
