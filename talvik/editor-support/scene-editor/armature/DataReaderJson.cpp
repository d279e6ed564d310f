// The JSON form of armature files, and the sprite-sheet list that the JSON and binary forms share.
#include <new>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderFormats.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "runtime/Json.h"
#include "runtime/SaturatedInt.h"

namespace talvikstudio {

using namespace talvik2d;

namespace readerdetail {

bool autoLoadsSprites(const DataInfo* info) {
    return info->asyncStruct ? info->asyncStruct->autoLoadSpriteFile
                             : ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

const std::string& requestBasePath(const DataInfo* info) {
    return info->asyncStruct ? info->asyncStruct->baseFilePath : info->baseFilePath;
}

void addNamedSpriteSheet(DataInfo* info, const std::string& entry, bool checkFiles) {
    const size_t dot = entry.rfind('.');
    const std::string name = dot == std::string::npos ? entry : entry.substr(0, dot);
    if (info->asyncStruct) {
        info->configFileQueue.push(name);
        return;
    }
    const std::string plist = info->baseFilePath + name + ".plist";
    const std::string png = info->baseFilePath + name + ".png";
    if (checkFiles) {
        FileUtils* files = FileUtils::getInstance();
        if (!files->isFileExist(plist) || !files->isFileExist(png)) return;
        // A particle property list is no sprite sheet.
        ValueMap dict = files->getValueMapFromFile(plist);
        if (dict.find("particleLifespan") != dict.end()) return;
    }
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plist, png, info->filename);
}

void unwrapSkews(MovementBoneData* movBoneData) {
    constexpr double kPi = 3.141592653589793;
    const ssize_t count = movBoneData->frameList.size();
    for (ssize_t i = count - 1; i > 0; --i) {
        FrameData* frame = movBoneData->frameList.at(i);
        FrameData* before = movBoneData->frameList.at(i - 1);
        for (float FrameData::*skew : {&FrameData::skewX, &FrameData::skewY}) {
            const double difference = double(frame->*skew) - double(before->*skew);
            if (difference < -kPi || difference > kPi)
                before->*skew = float(double(before->*skew) + (difference < 0 ? -2 * kPi : 2 * kPi));
        }
    }
}

void appendClosingFrame(MovementBoneData* movBoneData, DataInfo* info) {
    if (movBoneData->frameList.empty()) return;
    FrameData* closing = newRecord<FrameData>(info);
    if (!closing) return;
    closing->copy(movBoneData->frameList.back());
    closing->frameID = clampToInt(double(movBoneData->duration));
    movBoneData->addFrameData(closing);
    closing->release();
}

void addKeyFrame(MovementBoneData* movBoneData, FrameData* frame, const DataInfo* info) {
    movBoneData->addFrameData(frame);
    if (info->exportVersion < 0.3f) {
        frame->frameID = clampToInt(movBoneData->duration);
        movBoneData->duration += float(frame->duration);
    }
    frame->release();
}

void finishMovementBone(MovementBoneData* movBoneData, DataInfo* info) {
    if (info->exportVersion < 1.0f) unwrapSkews(movBoneData);
    if (info->exportVersion < 0.3f) appendClosingFrame(movBoneData, info);
}

void releaseHeldRecords(DataInfo* info) {
    std::vector<Ref*> held;
    held.swap(info->heldRecords);
    for (Ref* record : held) record->release();
}

int clampToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return saturatedInt(value);
}

} // namespace readerdetail

using namespace readerdetail;

namespace {

JsonValueHelper* helper() { return JsonValueHelper::getInstance(); }

// True only for a JSON true; the default when absent or null.
bool jsonBool(const JsonValue& object, const char* key, bool fallback) {
    const JsonValue& member = helper()->getMember(object, key);
    if (member.isNull()) return fallback;
    return member.isBool() && member.asBool();
}

std::string jsonString(const JsonValue& object, const char* key) {
    const char* text = helper()->getString(object, key, nullptr);
    return text ? std::string(text) : std::string();
}

void readColor(const JsonValue& color, BaseData* node) {
    node->a = helper()->getInt(color, "a", 255);
    node->r = helper()->getInt(color, "r", 255);
    node->g = helper()->getInt(color, "g", 255);
    node->b = helper()->getInt(color, "b", 255);
    node->isUseColorInfo = true;
}

void decodeJsonNode(BaseData* node, const JsonValue& json, DataInfo* info) {
    const float scale = DataReaderHelper::getPositionReadScale() * info->contentScale;
    node->x = helper()->getFloat(json, "x", 0) * scale;
    node->y = helper()->getFloat(json, "y", 0) * scale;
    node->zOrder = helper()->getInt(json, "z", 0);
    node->skewX = helper()->getFloat(json, "kX", 0);
    node->skewY = helper()->getFloat(json, "kY", 0);
    node->scaleX = helper()->getFloat(json, "cX", 1);
    node->scaleY = helper()->getFloat(json, "cY", 1);
    if (info->exportVersion >= 1.1f) {
        const JsonValue& color = helper()->getMember(json, "color");
        if (color.isObject()) readColor(color, node);
    } else if (json.isArray() && json.size() > 0 && json.items()[0].isObject()) {
        readColor(json.items()[0], node);
    }
}

DisplayData* decodeJsonBoneDisplay(const JsonValue& json, DataInfo* info) {
    const int type = helper()->getInt(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* display = nullptr;
    if (type == CS_DISPLAY_PARTICLE) {
        display = newRecord<ParticleDisplayData>(info);
        if (display && helper()->getString(json, "plist", nullptr))
            display->displayName = requestBasePath(info) + jsonString(json, "plist");
    } else if (type == CS_DISPLAY_ARMATURE) {
        display = newRecord<ArmatureDisplayData>(info);
        if (display) display->displayName = jsonString(json, "name");
    } else {
        auto* sprite = newRecord<SpriteDisplayData>(info);
        display = sprite;
        if (sprite && type == CS_DISPLAY_SPRITE) {
            sprite->displayName = jsonString(json, "name");
            const JsonValue& skins = helper()->getMember(json, "skin_data");
            if (skins.isArray() && skins.size() > 0 && skins.items()[0].isObject()) {
                const JsonValue& skin = skins.items()[0];
                BaseData& data = sprite->skinData;
                data.x =
                    helper()->getFloat(skin, "x", 0) * DataReaderHelper::getPositionReadScale() * info->contentScale;
                data.y =
                    helper()->getFloat(skin, "y", 0) * DataReaderHelper::getPositionReadScale() * info->contentScale;
                data.scaleX = helper()->getFloat(skin, "cX", 1);
                data.scaleY = helper()->getFloat(skin, "cY", 1);
                data.skewX = helper()->getFloat(skin, "kX", 1);
                data.skewY = helper()->getFloat(skin, "kY", 1);
            }
        }
    }
    if (display) display->displayType = type;
    return display;
}

ArmatureData* decodeJsonArmature(const JsonValue& json, DataInfo* info) {
    auto* armature = newRecord<ArmatureData>(info);
    if (!armature) return nullptr;
    armature->name = jsonString(json, "name");
    armature->dataVersion = helper()->getFloat(json, "version", 0.1f);
    info->exportVersion = armature->dataVersion;
    const JsonValue& bones = helper()->getMember(json, "bone_data");
    for (const JsonValue& boneJson : bones.items()) {
        auto* bone = newRecord<BoneData>(info);
        if (!bone) continue;
        decodeJsonNode(bone, boneJson, info);
        bone->name = jsonString(boneJson, "name");
        bone->parentName = jsonString(boneJson, "parent");
        for (const JsonValue& displayJson : helper()->getMember(boneJson, "display_data").items()) {
            DisplayData* display = decodeJsonBoneDisplay(displayJson, info);
            bone->addDisplayData(display);
            safeRelease(display);
        }
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* decodeJsonFrame(const JsonValue& json, DataInfo* info) {
    auto* frame = newRecord<FrameData>(info);
    if (!frame) return nullptr;
    decodeJsonNode(frame, json, info);
    frame->tweenEasing = helper()->getInt(json, "twE", 0);
    frame->displayIndex = helper()->getInt(json, "dI", 0);
    frame->blendFunc.src = uint32_t(helper()->getInt(json, "bd_src", 1));
    frame->blendFunc.dst = uint32_t(helper()->getInt(json, "bd_dst", 0x303));
    frame->isTween = jsonBool(json, "tweenFrame", true);
    frame->strEvent = jsonString(json, "evt");
    if (info->exportVersion < 0.3f)
        frame->duration = helper()->getInt(json, "dr", 1);
    else
        frame->frameID = helper()->getInt(json, "fi", 0);
    const int count = helper()->getArraySize(json, "twEP", 0);
    if (count > 0) {
        frame->easingParams = new (std::nothrow) float[size_t(count)];
        if (frame->easingParams) {
            frame->easingParamNumber = count;
            for (int i = 0; i < count; ++i) frame->easingParams[i] = helper()->getFloatAt(json, "twEP", unsigned(i), 0);
        }
    }
    return frame;
}

MovementBoneData* decodeJsonMovementBone(const JsonValue& json, DataInfo* info) {
    auto* movBone = newRecord<MovementBoneData>(info);
    if (!movBone) return nullptr;
    movBone->delay = helper()->getFloat(json, "dl", 0);
    movBone->name = jsonString(json, "name");
    for (const JsonValue& frameJson : helper()->getMember(json, "frame_data").items()) {
        FrameData* frame = decodeJsonFrame(frameJson, info);
        if (frame) addKeyFrame(movBone, frame, info);
    }
    finishMovementBone(movBone, info);
    return movBone;
}

MovementData* decodeJsonMovement(const JsonValue& json, DataInfo* info) {
    auto* movement = newRecord<MovementData>(info);
    if (!movement) return nullptr;
    movement->name = jsonString(json, "name");
    movement->duration = helper()->getInt(json, "dr", 0);
    movement->durationTo = helper()->getInt(json, "to", 0);
    movement->durationTween = helper()->getInt(json, "drTW", 0);
    movement->loop = jsonBool(json, "lp", true);
    movement->scale = helper()->getFloat(json, "sc", 1);
    movement->tweenEasing = helper()->getInt(json, "twE", 0);
    for (const JsonValue& boneJson : helper()->getMember(json, "mov_bone_data").items()) {
        MovementBoneData* movBone = decodeJsonMovementBone(boneJson, info);
        movement->addMovementBoneData(movBone);
        safeRelease(movBone);
    }
    return movement;
}

AnimationData* decodeJsonAnimation(const JsonValue& json, DataInfo* info) {
    auto* animation = newRecord<AnimationData>(info);
    if (!animation) return nullptr;
    animation->name = jsonString(json, "name");
    for (const JsonValue& movementJson : helper()->getMember(json, "mov_data").items()) {
        MovementData* movement = decodeJsonMovement(movementJson, info);
        animation->addMovement(movement);
        safeRelease(movement);
    }
    return animation;
}

TextureData* decodeJsonTexture(const JsonValue& json, DataInfo* info) {
    auto* texture = newRecord<TextureData>(info);
    if (!texture) return nullptr;
    texture->name = jsonString(json, "name");
    texture->width = helper()->getFloat(json, "width", 0);
    texture->height = helper()->getFloat(json, "height", 0);
    texture->pivotX = helper()->getFloat(json, "pX", 0);
    texture->pivotY = helper()->getFloat(json, "pY", 0);
    for (const JsonValue& contourJson : helper()->getMember(json, "contour_data").items()) {
        auto* contour = newRecord<ContourData>(info);
        if (!contour) continue;
        const std::vector<JsonValue>& vertices = helper()->getMember(contourJson, "vertex").items();
        for (auto it = vertices.rbegin(); it != vertices.rend(); ++it)
            contour->addVertex(Vec2(helper()->getFloat(*it, "x", 0), helper()->getFloat(*it, "y", 0)));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

void DataReaderHelper::addDataFromJsonCache(const std::string& fileContent, DataInfo* info) {
    size_t start = 0;
    if (fileContent.size() >= 3 && static_cast<unsigned char>(fileContent[0]) == 0xEF &&
        static_cast<unsigned char>(fileContent[1]) == 0xBB && static_cast<unsigned char>(fileContent[2]) == 0xBF)
        start = 3;
    // Parsed as a NUL-terminated text.
    const size_t nul = fileContent.find('\0', start);
    const size_t length = (nul == std::string::npos ? fileContent.size() : nul) - start;
    JsonValue json;
    if (!parseJson(fileContent.data() + start, length, &json)) return;

    info->contentScale = helper()->getFloat(json, "content_scale", 1.0f);
    for (const JsonValue& armatureJson : helper()->getMember(json, "armature_data").items()) {
        ArmatureData* armature = decodeJsonArmature(armatureJson, info);
        if (!armature) continue;
        registerRecord(armature, &ArmatureDataManager::addArmatureData, info);
    }
    for (const JsonValue& animationJson : helper()->getMember(json, "animation_data").items()) {
        AnimationData* animation = decodeJsonAnimation(animationJson, info);
        if (!animation) continue;
        registerRecord(animation, &ArmatureDataManager::addAnimationData, info);
    }
    for (const JsonValue& textureJson : helper()->getMember(json, "texture_data").items()) {
        TextureData* texture = decodeJsonTexture(textureJson, info);
        if (!texture) continue;
        registerRecord(texture, &ArmatureDataManager::addTextureData, info);
    }
    if (!autoLoadsSprites(info)) return;
    for (const JsonValue& entry : helper()->getMember(json, "config_file_path").items()) {
        if (!entry.isString()) break;
        addNamedSpriteSheet(info, entry.asString(), true);
    }
}

} // namespace talvikstudio
