// The binary container form: the JSON form's keys with every scalar stored as text.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderFormats.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "runtime/StringUtils.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace readerdetail;

namespace {

using BNode = BinaryJsonNode;

struct Reader {
    BinaryJsonLoader* loader;
    DataInfo* info;

    int count(const BNode* node) const { return node ? BNode::getChildCount(node, loader) : 0; }
    const BNode* child(const BNode* node, int index) const {
        return node && index >= 0 && index < count(node) ? BNode::getChild(node, index, loader) : nullptr;
    }
    std::string key(const BNode* node) const {
        const char* name = node ? BNode::getName(node, loader) : nullptr;
        return name ? std::string(name) : std::string();
    }
    const char* value(const BNode* node) const { return node ? BNode::getValue(node, loader) : nullptr; }
    float number(const BNode* node) const { return float(utils::stringToFloat(value(node))); }
    int integer(const BNode* node) const {
        const char* text = value(node);
        return text ? std::atoi(text) : 0;
    }
    // True when absent or exactly "1".
    bool boolean(const BNode* node) const {
        const char* text = value(node);
        return !text || std::strcmp(text, "1") == 0;
    }
    bool string(const BNode* node, std::string* out) const {
        const char* text = value(node);
        if (!text) return false;
        *out = text;
        return true;
    }
    bool isObject(const BNode* node) const { return node && BNode::getType(node, loader) == BNode::kObject; }

    void readColor(const BNode* color, BaseData* data) const {
        if (isObject(color) && count(color) == 4) {
            data->a = integer(child(color, 0));
            data->r = integer(child(color, 1));
            data->g = integer(child(color, 2));
            data->b = integer(child(color, 3));
        }
        data->isUseColorInfo = true;
    }

    void decodeNode(const BNode* node, BaseData* data) const {
        const float scale = info->contentScale;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "x")
                data->x = number(c) * scale;
            else if (k == "y")
                data->y = number(c) * scale;
            else if (k == "z")
                data->zOrder = integer(c);
            else if (k == "kX")
                data->skewX = number(c);
            else if (k == "kY")
                data->skewY = number(c);
            else if (k == "cX")
                data->scaleX = number(c);
            else if (k == "cY")
                data->scaleY = number(c);
            else if (k == "color" && info->exportVersion >= 1.1f)
                readColor(c, data);
        }
        if (info->exportVersion < 1.1f) {
            const BNode* first = child(node, 0);
            if (first && count(first) > 0 && isObject(first) && count(first) == 4) readColor(first, data);
        }
    }

    DisplayData* decodeDisplay(const BNode* node) const {
        const BNode* typeNode = child(node, 1);
        if (!typeNode || key(typeNode) != "displayType") return nullptr;
        const int type = integer(typeNode);
        DisplayData* display = nullptr;
        if (type == CS_DISPLAY_SPRITE) {
            auto* sprite = newRecord<SpriteDisplayData>(info);
            display = sprite;
            if (sprite) {
                string(child(node, 0), &sprite->displayName);
                const BNode* skins = child(node, 2);
                if (const BNode* skin = child(skins, 0)) {
                    BaseData& data = sprite->skinData;
                    const float readScale = DataReaderHelper::getPositionReadScale();
                    for (int i = 0; i < count(skin); ++i) {
                        const BNode* c = child(skin, i);
                        const std::string k = key(c);
                        if (k == "x")
                            data.x = number(c) * readScale;
                        else if (k == "y")
                            data.y = number(c) * readScale;
                        else if (k == "cX")
                            data.scaleX = number(c);
                        else if (k == "cY")
                            data.scaleY = number(c);
                        else if (k == "kX")
                            data.skewX = number(c);
                        else if (k == "kY")
                            data.skewY = number(c);
                    }
                    data.x *= info->contentScale;
                    data.y *= info->contentScale;
                }
            }
        } else if (type == CS_DISPLAY_ARMATURE) {
            display = newRecord<ArmatureDisplayData>(info);
            if (display) string(child(node, 0), &display->displayName);
        } else if (type == CS_DISPLAY_PARTICLE) {
            display = newRecord<ParticleDisplayData>(info);
            if (display) {
                for (int i = 0; i < count(node); ++i) {
                    const BNode* c = child(node, i);
                    std::string plist;
                    if (key(c) == "plist" && string(c, &plist)) display->displayName = requestBasePath(info) + plist;
                }
            }
        } else {
            display = newRecord<SpriteDisplayData>(info);
        }
        if (display) display->displayType = type;
        return display;
    }

    ArmatureData* decodeArmature(const BNode* node) const {
        auto* armature = newRecord<ArmatureData>(info);
        if (!armature) return nullptr;
        if (const BNode* version = child(node, 1)) armature->dataVersion = number(version);
        info->exportVersion = armature->dataVersion;
        string(child(node, 2), &armature->name);
        const BNode* bones = child(node, 3);
        for (int i = 0; i < count(bones); ++i) {
            const BNode* boneNode = child(bones, i);
            auto* bone = newRecord<BoneData>(info);
            if (!bone) continue;
            decodeNode(boneNode, bone);
            for (int j = 0; j < count(boneNode); ++j) {
                const BNode* c = child(boneNode, j);
                const std::string k = key(c);
                if (k == "name")
                    string(c, &bone->name);
                else if (k == "parent")
                    string(c, &bone->parentName);
                else if (k == "display_data")
                    for (int d = 0; d < count(c); ++d) {
                        DisplayData* display = decodeDisplay(child(c, d));
                        if (!display) continue;
                        bone->addDisplayData(display);
                        display->release();
                    }
            }
            armature->addBoneData(bone);
            bone->release();
        }
        return armature;
    }

    FrameData* decodeFrame(const BNode* node) const {
        auto* frame = newRecord<FrameData>(info);
        if (!frame) return nullptr;
        decodeNode(node, frame);
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "twE") {
                frame->tweenEasing = 0;
                frame->tweenEasing = integer(c);
            } else if (k == "dI") {
                frame->displayIndex = integer(c);
            } else if (k == "bd_src") {
                frame->blendFunc.src = uint32_t(integer(c));
            } else if (k == "bd_dst") {
                frame->blendFunc.dst = uint32_t(integer(c));
            } else if (k == "tweenFrame") {
                frame->isTween = boolean(c);
            } else if (k == "evt") {
                string(c, &frame->strEvent);
            } else if (k == "dr" && info->exportVersion < 0.3f) {
                frame->duration = 1;
                if (value(c)) frame->duration = integer(c);
            } else if (k == "fi" && info->exportVersion >= 0.3f) {
                frame->frameID = integer(c);
            } else if (k == "twEP") {
                const int n = count(c);
                if (n > 0) {
                    delete[] frame->easingParams;
                    frame->easingParams = new (std::nothrow) float[size_t(n)];
                    frame->easingParamNumber = frame->easingParams ? n : 0;
                    for (int j = 0; j < frame->easingParamNumber; ++j) frame->easingParams[j] = number(child(c, j));
                }
            }
        }
        return frame;
    }

    MovementBoneData* decodeMovementBone(const BNode* node) const {
        auto* movBone = newRecord<MovementBoneData>(info);
        if (!movBone) return nullptr;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "name") {
                string(c, &movBone->name);
            } else if (k == "dl") {
                movBone->delay = number(c);
            } else if (k == "frame_data") {
                for (int f = 0; f < count(c); ++f) {
                    FrameData* frame = decodeFrame(child(c, f));
                    if (frame) addKeyFrame(movBone, frame, info);
                }
            }
        }
        finishMovementBone(movBone, info);
        return movBone;
    }

    MovementData* decodeMovement(const BNode* node) const {
        auto* movement = newRecord<MovementData>(info);
        if (!movement) return nullptr;
        movement->scale = 1;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "name") {
                string(c, &movement->name);
            } else if (k == "lp") {
                movement->loop = boolean(c);
            } else if (k == "drTW") {
                movement->durationTween = integer(c);
            } else if (k == "to") {
                movement->durationTo = integer(c);
            } else if (k == "dr") {
                movement->duration = integer(c);
            } else if (k == "sc") {
                movement->scale = value(c) ? number(c) : 1.0f;
            } else if (k == "twE") {
                movement->tweenEasing = integer(c);
            } else if (k == "mov_bone_data") {
                for (int b = 0; b < count(c); ++b) {
                    MovementBoneData* movBone = decodeMovementBone(child(c, b));
                    movement->addMovementBoneData(movBone);
                    safeRelease(movBone);
                }
            }
        }
        return movement;
    }

    AnimationData* decodeAnimation(const BNode* node) const {
        auto* animation = newRecord<AnimationData>(info);
        if (!animation) return nullptr;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "name") {
                string(c, &animation->name);
            } else if (k == "mov_data") {
                for (int m = 0; m < count(c); ++m) {
                    MovementData* movement = decodeMovement(child(c, m));
                    animation->addMovement(movement);
                    safeRelease(movement);
                }
            }
        }
        return animation;
    }

    ContourData* decodeContour(const BNode* node) const {
        auto* contour = newRecord<ContourData>(info);
        if (!contour) return nullptr;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            if (key(c) != "vertex") continue;
            for (int v = count(c) - 1; v >= 0; --v) {
                const BNode* vertex = child(c, v);
                contour->addVertex(Vec2(number(child(vertex, 0)), number(child(vertex, 1))));
            }
            break;
        }
        return contour;
    }

    TextureData* decodeTexture(const BNode* node) const {
        auto* texture = newRecord<TextureData>(info);
        if (!texture) return nullptr;
        for (int i = 0; i < count(node); ++i) {
            const BNode* c = child(node, i);
            const std::string k = key(c);
            if (k == "name") {
                string(c, &texture->name);
            } else if (k == "width") {
                texture->width = number(c);
            } else if (k == "height") {
                texture->height = number(c);
            } else if (k == "pX") {
                texture->pivotX = number(c);
            } else if (k == "pY") {
                texture->pivotY = number(c);
            } else if (k == "contour_data") {
                for (int n = 0; n < count(c); ++n) {
                    ContourData* contour = decodeContour(child(c, n));
                    texture->addContourData(contour);
                    safeRelease(contour);
                }
            }
        }
        return texture;
    }
};

} // namespace

void DataReaderHelper::addDataFromBinaryCache(const char* fileContent, size_t size, DataInfo* info) {
    BinaryJsonLoader loader;
    if (!fileContent || !loader.load(reinterpret_cast<const uint8_t*>(fileContent), size, info->filename)) return;
    const BinaryJsonNode* root = loader.getRootNode();
    Reader reader{&loader, info};
    if (!reader.isObject(root)) return;
    info->contentScale = 1.0f;
    // Registered only once the whole file has been read within its budget: a refused file adds nothing.
    std::vector<ArmatureData*> armatures;
    std::vector<AnimationData*> animations;
    std::vector<TextureData*> textures;
    const int groups = reader.count(root);
    for (int i = 0; i < groups && !loader.refused(); ++i) {
        const BinaryJsonNode* group = reader.child(root, i);
        const std::string k = reader.key(group);
        if (k == "content_scale") {
            info->contentScale = reader.number(group);
        } else if (k == "armature_data") {
            for (int j = 0; j < reader.count(group); ++j)
                if (ArmatureData* armature = reader.decodeArmature(reader.child(group, j)))
                    armatures.push_back(armature);
        } else if (k == "animation_data") {
            for (int j = 0; j < reader.count(group); ++j)
                if (AnimationData* animation = reader.decodeAnimation(reader.child(group, j)))
                    animations.push_back(animation);
        } else if (k == "texture_data") {
            for (int j = 0; j < reader.count(group); ++j)
                if (TextureData* texture = reader.decodeTexture(reader.child(group, j))) textures.push_back(texture);
        }
    }
    const bool refused = loader.refused();
    for (ArmatureData* armature : armatures) {
        if (refused)
            armature->release();
        else
            registerRecord(armature, &ArmatureDataManager::addArmatureData, info);
    }
    for (AnimationData* animation : animations) {
        if (refused)
            animation->release();
        else
            registerRecord(animation, &ArmatureDataManager::addAnimationData, info);
    }
    for (TextureData* texture : textures) {
        if (refused)
            texture->release();
        else
            registerRecord(texture, &ArmatureDataManager::addTextureData, info);
    }
    if (refused) return;
    if (!autoLoadsSprites(info) || groups == 0) return;
    for (int i = 0; i < groups; ++i) {
        const BinaryJsonNode* group = reader.child(root, i);
        if (reader.key(group) != "config_file_path") continue;
        for (int j = 0; j < reader.count(group); ++j) {
            const char* path = reader.value(reader.child(group, j));
            if (!path) break;
            addNamedSpriteSheet(info, path, false);
        }
    }
}

} // namespace talvikstudio
