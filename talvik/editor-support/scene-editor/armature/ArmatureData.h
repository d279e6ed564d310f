#pragma once

#include <string>
#include <vector>

#include "renderer/BlendFunc.h"
#include "runtime/Map.h"
#include "runtime/Ref.h"
#include "runtime/Rgba8Color.h"
#include "runtime/Vec2.h"
#include "runtime/Vector.h"

namespace talvikstudio {

using talvik2d::BlendFunc;
using talvik2d::Map;
using talvik2d::Ref;
using talvik2d::Vec2;
using talvik2d::Vector;

enum DisplayType { CS_DISPLAY_SPRITE = 0, CS_DISPLAY_ARMATURE = 1, CS_DISPLAY_PARTICLE = 2, CS_DISPLAY_MAX = 3 };

// Transform and colour of a bone's rest pose or of a key frame; skews in radians.
class BaseData : public Ref {
public:
    static BaseData* create();
    BaseData() = default;
    ~BaseData() override = default;

    virtual void copy(const BaseData* other);
    // This record becomes to - from; with limit a skew difference beyond half a turn takes the short way.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const talvik2d::Rgba8Color& color);
    virtual talvik2d::Rgba8Color getColor();

    float x = 0, y = 0;
    int zOrder = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
    float tweenRotate = 0;
    bool isUseColorInfo = false;
    int a = 255, r = 255, g = 255, b = 255;
    // A colour field as the byte it stands for: scripts may set any int, and products or differences of the raw
    // fields overflow.
    static int colourByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
};

class DisplayData : public Ref {
public:
    static DisplayData* create();
    ~DisplayData() override = default;
    virtual void copy(DisplayData* other);

    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }
    void copy(DisplayData* other) override;

    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

class BoneData : public BaseData {
public:
    static BoneData* create();
    virtual bool init() { return true; }
    void addDisplayData(DisplayData* displayData);
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    Vector<DisplayData*> displayDataList;
};

class ArmatureData : public Ref {
public:
    static ArmatureData* create();
    bool init() { return true; }
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    Map<std::string, BoneData*> boneDataDic;
    float dataVersion = 0.1f;
};

class FrameData : public BaseData {
public:
    static FrameData* create();
    ~FrameData() override;
    void copy(const BaseData* other) override;

    int frameID = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamNumber = 0;
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    BlendFunc blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::string strEvent, strMovement, strSound, strSoundEffect;
};

class MovementBoneData : public Ref {
public:
    static MovementBoneData* create();
    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    // Null outside the list.
    FrameData* getFrameData(int index);

    float delay = 0;
    float scale = 1;
    float duration = 0;
    std::string name;
    Vector<FrameData*> frameList;
};

class MovementData : public Ref {
public:
    static MovementData* create();
    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0;
    float scale = 1;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    Map<std::string, MovementBoneData*> movBoneDataDic;
};

class AnimationData : public Ref {
public:
    static AnimationData* create();
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount() const { return movementDataDic.size(); }

    std::string name;
    Map<std::string, MovementData*> movementDataDic;
    std::vector<std::string> movementNames;
};

class ContourData : public Ref {
public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const Vec2& vertex) { vertexList.push_back(vertex); }

    std::vector<Vec2> vertexList;
};

class TextureData : public Ref {
public:
    static TextureData* create();
    virtual bool init() { return true; }
    void addContourData(ContourData* contourData);
    // Null outside the list.
    ContourData* getContourData(int index);

    float height = 0, width = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    std::string name;
    Vector<ContourData*> contourDataList;
};

} // namespace talvikstudio
