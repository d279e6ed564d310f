#include "editor-support/scene-editor/armature/ArmatureData.h"

#include <cmath>
#include <cstring>
#include <new>

namespace talvikstudio {

namespace {

template <class T> T* autoreleased() {
    T* object = new (std::nothrow) T();
    if (object) object->autorelease();
    return object;
}

constexpr double kPi = 3.141592653589793;
constexpr float kTwoPi = 6.2831855f;

} // namespace

BaseData* BaseData::create() { return autoreleased<BaseData>(); }

void BaseData::copy(const BaseData* other) {
    if (!other) return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    isUseColorInfo = other->isUseColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    if (!from || !to) return;
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = colourByte(to->a) - colourByte(from->a);
        r = colourByte(to->r) - colourByte(from->r);
        g = colourByte(to->g) - colourByte(from->g);
        b = colourByte(to->b) - colourByte(from->b);
        isUseColorInfo = true;
    } else {
        a = r = g = b = 0;
        isUseColorInfo = false;
    }
    if (limit) {
        for (float* skew : {&skewX, &skewY}) {
            if (double(*skew) > kPi) *skew -= kTwoPi;
            if (double(*skew) < -kPi) *skew += kTwoPi;
        }
    }
    if (to->tweenRotate != 0) {
        const double turns = 2 * kPi * double(to->tweenRotate);
        skewX = float(double(skewX) + turns);
        skewY = float(double(skewY) - turns);
    }
}

void BaseData::setColor(const talvik2d::Rgba8Color& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

talvik2d::Rgba8Color BaseData::getColor() {
    return talvik2d::Rgba8Color(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

DisplayData* DisplayData::create() { return autoreleased<DisplayData>(); }

void DisplayData::copy(DisplayData* other) {
    if (!other) return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return autoreleased<SpriteDisplayData>(); }

void SpriteDisplayData::copy(DisplayData* other) {
    DisplayData::copy(other);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other)) skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return autoreleased<ArmatureDisplayData>(); }
ParticleDisplayData* ParticleDisplayData::create() { return autoreleased<ParticleDisplayData>(); }

BoneData* BoneData::create() { return autoreleased<BoneData>(); }

void BoneData::addDisplayData(DisplayData* displayData) { displayDataList.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) {
    return index >= 0 && index < displayDataList.size() ? displayDataList.at(index) : nullptr;
}

ArmatureData* ArmatureData::create() { return autoreleased<ArmatureData>(); }

void ArmatureData::addBoneData(BoneData* boneData) {
    if (boneData) boneDataDic.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDataDic.at(boneName); }

FrameData* FrameData::create() { return autoreleased<FrameData>(); }

FrameData::~FrameData() { delete[] easingParams; }

void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame || frame == this) return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    easingParamNumber = frame->easingParamNumber;
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamNumber > 0 && frame->easingParams) {
        easingParams = new (std::nothrow) float[easingParamNumber];
        if (easingParams)
            std::memcpy(easingParams, frame->easingParams, sizeof(float) * size_t(easingParamNumber));
        else
            easingParamNumber = 0;
    } else {
        easingParamNumber = 0;
    }
}

MovementBoneData* MovementBoneData::create() { return autoreleased<MovementBoneData>(); }

void MovementBoneData::addFrameData(FrameData* frameData) { frameList.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) {
    return index >= 0 && index < frameList.size() ? frameList.at(index) : nullptr;
}

MovementData* MovementData::create() { return autoreleased<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    if (movBoneData) movBoneDataDic.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) { return movBoneDataDic.at(boneName); }

AnimationData* AnimationData::create() { return autoreleased<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData) {
    if (!movData) return;
    movementDataDic.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) { return movementDataDic.at(movementName); }

ContourData* ContourData::create() { return autoreleased<ContourData>(); }

TextureData* TextureData::create() { return autoreleased<TextureData>(); }

void TextureData::addContourData(ContourData* contourData) { contourDataList.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) {
    return index >= 0 && index < contourDataList.size() ? contourDataList.at(index) : nullptr;
}

} // namespace talvikstudio
