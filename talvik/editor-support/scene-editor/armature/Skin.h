#pragma once

#include <string>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "renderer/QuadCommand.h"
#include "scene/graph/Sprite.h"

namespace talvikstudio {

class Bone;
class Armature;

// A sprite placed by its bone: its node transform is its place in the armature's space, so an armature
// draws all its skins under the armature's one model-view matrix.
class Skin : public talvik2d::Sprite {
public:
    static Skin* create();
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Skin* create(const std::string& fileName);

    ~Skin() override;

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& fileName) override;
    using talvik2d::Sprite::initWithFile;

    virtual void setSkinData(const BaseData& skinData);
    virtual const BaseData& getSkinData() const { return _skinData; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }
    Armature* getArmature() const { return _armature; }

    void updateArmatureTransform();
    talvik2d::Mat4 getNodeToWorldTransformAR() const;

    void updateTransform() override;
    talvik2d::Mat4 getNodeToWorldTransform() const override;
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4& transform, uint32_t flags) override;
    using talvik2d::Sprite::draw;

protected:
    Skin() = default;

    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    talvik2d::Mat4 _skinTransform;
    std::string _displayName;
    talvik2d::QuadCommand _quadCommand;
};

} // namespace talvikstudio
