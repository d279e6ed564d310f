// The XML form of armature files: degrees, a flipped y axis and frame poses in world terms.
#include "editor-support/scene-editor/armature/ArmatureConstants.h"
#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"
#include "editor-support/scene-editor/armature/DataReaderFormats.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace readerdetail;
using tinyxml2::XMLElement;

namespace {

std::string textAttribute(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? std::string(value) : std::string();
}

// "twE": "NaN" is linear; 2 is stored as 3.
void readEasing(const XMLElement* element, int* easing) {
    const char* text = element->Attribute("twE");
    if (!text) return;
    if (std::strcmp(text, "NaN") == 0) {
        *easing = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS) *easing = value == 2 ? 3 : value;
}

const char* positionName(const DataInfo* info, bool isX) {
    if (info->toolVersion >= 2.0f) return isX ? "talvik2d_x" : "talvik2d_y";
    return isX ? "x" : "y";
}

// The bone parents of the armature registered under that name, copied under the registry's lock: on the loader
// thread the main thread may remove that record (another file's) as soon as the lock is let go.
BoneParentNames boneParentsOf(const std::string& armatureName) {
    BoneParentNames parents;
    std::lock_guard<std::recursive_mutex> lock(ArmatureDataManager::registryMutex());
    ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData(armatureName);
    if (!armature) return parents;
    for (const auto& bone : armature->boneDataDic)
        if (!bone.second->parentName.empty()) parents.emplace(bone.first, bone.second->parentName);
    return parents;
}

} // namespace

ArmatureData* DataReaderHelper::decodeArmature(XMLElement* armatureXML, DataInfo* info) {
    auto* armature = newRecord<ArmatureData>(info);
    if (!armature) return nullptr;
    armature->name = textAttribute(armatureXML, "name");
    for (XMLElement* boneXML = armatureXML->FirstChildElement("b"); boneXML;
         boneXML = boneXML->NextSiblingElement("b")) {
        BoneData* bone = decodeBone(boneXML, info);
        armature->addBoneData(bone);
        safeRelease(bone);
    }
    return armature;
}

BoneData* DataReaderHelper::decodeBone(XMLElement* boneXML, DataInfo* info) {
    auto* bone = newRecord<BoneData>(info);
    if (!bone) return nullptr;
    bone->name = textAttribute(boneXML, "name");
    bone->parentName = textAttribute(boneXML, "parent");
    boneXML->QueryIntAttribute("z", &bone->zOrder);
    for (XMLElement* displayXML = boneXML->FirstChildElement("d"); displayXML;
         displayXML = displayXML->NextSiblingElement("d")) {
        DisplayData* display = decodeBoneDisplay(displayXML, info);
        bone->addDisplayData(display);
        safeRelease(display);
    }
    return bone;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, DataInfo* info) {
    int isArmature = 0;
    DisplayData* display = nullptr;
    if (displayXML->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS && isArmature != 0)
        display = newRecord<ArmatureDisplayData>(info);
    else
        display = newRecord<SpriteDisplayData>(info);
    if (display) display->displayName = textAttribute(displayXML, "name");
    return display;
}

AnimationData* DataReaderHelper::decodeAnimation(XMLElement* animationXML, DataInfo* info) {
    auto* animation = newRecord<AnimationData>(info);
    if (!animation) return nullptr;
    animation->name = textAttribute(animationXML, "name");
    const BoneParentNames parents = boneParentsOf(animation->name);
    for (XMLElement* movementXML = animationXML->FirstChildElement("mov"); movementXML;
         movementXML = movementXML->NextSiblingElement("mov")) {
        MovementData* movement = decodeMovement(movementXML, parents, info);
        animation->addMovement(movement);
        safeRelease(movement);
    }
    return animation;
}

MovementData* DataReaderHelper::decodeMovement(XMLElement* movementXML, const BoneParentNames& parents,
                                               DataInfo* info) {
    auto* movement = newRecord<MovementData>(info);
    if (!movement) return nullptr;
    movement->name = textAttribute(movementXML, "name");
    movementXML->QueryIntAttribute("dr", &movement->duration);
    movementXML->QueryIntAttribute("to", &movement->durationTo);
    movementXML->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    if (movementXML->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) movement->loop = loop != 0;
    readEasing(movementXML, &movement->tweenEasing);

    XMLElement* movBoneXml = movementXML->FirstChildElement("b");
    while (movBoneXml) {
        const std::string name = textAttribute(movBoneXml, "name");
        if (movement->getMovementBoneData(name)) {
            movBoneXml = movBoneXml->NextSiblingElement();
            continue;
        }
        XMLElement* parentXml = nullptr;
        const auto parent = parents.find(name);
        if (parent != parents.end()) {
            for (XMLElement* sibling = movementXML->FirstChildElement("b"); sibling;
                 sibling = sibling->NextSiblingElement("b")) {
                if (textAttribute(sibling, "name") == parent->second) {
                    parentXml = sibling;
                    break;
                }
            }
        }
        MovementBoneData* movBone = decodeMovementBone(movBoneXml, parentXml, info);
        movement->addMovementBoneData(movBone);
        safeRelease(movBone);
        movBoneXml = movBoneXml->NextSiblingElement("b");
    }
    return movement;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml, DataInfo* info) {
    auto* movBone = newRecord<MovementBoneData>(info);
    if (!movBone) return nullptr;
    movBoneXml->QueryFloatAttribute("sc", &movBone->scale);
    float delay = 0;
    if (movBoneXml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS)
        movBone->delay = delay > 0 ? delay - 1 : delay;
    movBone->name = textAttribute(movBoneXml, "name");

    std::vector<XMLElement*> parentFrames;
    if (parentXml)
        for (XMLElement* f = parentXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f"))
            parentFrames.push_back(f);

    // Frame positions in 64 bits: durations come from the file.
    long long total = 0;
    XMLElement* parentFrame = nullptr;
    long long parentStart = 0;
    int parentLength = 0;
    size_t parentIndex = 0;
    for (XMLElement* frameXML = movBoneXml->FirstChildElement("f"); frameXML;
         frameXML = frameXML->NextSiblingElement("f")) {
        if (parentXml) {
            while (parentIndex < parentFrames.size()) {
                if (parentFrame && parentStart <= total && total < parentStart + parentLength) break;
                parentFrame = parentFrames[parentIndex];
                parentStart += parentLength;
                parentFrame->QueryIntAttribute("dr", &parentLength);
                ++parentIndex;
            }
        }
        FrameData* frame = decodeFrame(frameXML, parentFrame, info);
        if (!frame) continue;
        movBone->addFrameData(frame);
        frame->frameID = clampToInt(double(total));
        total += frame->duration;
        movBone->duration = float(total);
        frame->release();
    }
    unwrapSkews(movBone);
    appendClosingFrame(movBone, info);
    return movBone;
}

FrameData* DataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml, DataInfo* info) {
    auto* frame = newRecord<FrameData>(info);
    if (!frame) return nullptr;
    frame->strMovement = textAttribute(frameXML, "mov");
    frame->strEvent = textAttribute(frameXML, "evt");
    frame->strSound = textAttribute(frameXML, "sd");
    frame->strSoundEffect = textAttribute(frameXML, "sdE");
    frameXML->QueryBoolAttribute("tweenFrame", &frame->isTween);

    const float readScale = DataReaderHelper::getPositionReadScale();
    float value = 0;
    if (frameXML->QueryFloatAttribute(positionName(info, true), &value) == tinyxml2::XML_SUCCESS)
        frame->x = value * readScale;
    if (frameXML->QueryFloatAttribute(positionName(info, false), &value) == tinyxml2::XML_SUCCESS)
        frame->y = -value * readScale;
    frameXML->QueryFloatAttribute("cX", &frame->scaleX);
    frameXML->QueryFloatAttribute("cY", &frame->scaleY);
    if (frameXML->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) frame->skewX = value * kDegreesToRadians;
    if (frameXML->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) frame->skewY = value * -kDegreesToRadians;
    frameXML->QueryIntAttribute("dr", &frame->duration);
    frameXML->QueryIntAttribute("dI", &frame->displayIndex);
    frameXML->QueryIntAttribute("z", &frame->zOrder);
    frameXML->QueryFloatAttribute("twR", &frame->tweenRotate);
    int blend = 0;
    if (frameXML->QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS) {
        switch (blend) {
        case 3:
            frame->blendFunc = BlendFunc{0x306, 0x303};
            break;
        case 5:
            frame->blendFunc = BlendFunc{1, 0x301};
            break;
        case 8:
            frame->blendFunc = BlendFunc{0x302, 1};
            break;
        default:
            frame->blendFunc = BlendFunc{1, 0x303};
            break;
        }
    }
    if (XMLElement* colorXML = frameXML->FirstChildElement("colorTransform")) {
        int alpha = 100, red = 100, green = 100, blue = 100;
        int alphaM = 0, redM = 0, greenM = 0, blueM = 0;
        colorXML->QueryIntAttribute("a", &alpha);
        colorXML->QueryIntAttribute("r", &red);
        colorXML->QueryIntAttribute("g", &green);
        colorXML->QueryIntAttribute("b", &blue);
        colorXML->QueryIntAttribute("aM", &alphaM);
        colorXML->QueryIntAttribute("rM", &redM);
        colorXML->QueryIntAttribute("gM", &greenM);
        colorXML->QueryIntAttribute("bM", &blueM);
        frame->a = clampToInt(alphaM * 2.55 + alpha);
        frame->r = clampToInt(redM * 2.55 + red);
        frame->g = clampToInt(greenM * 2.55 + green);
        frame->b = clampToInt(blueM * 2.55 + blue);
        frame->isUseColorInfo = true;
    }
    readEasing(frameXML, &frame->tweenEasing);

    if (parentFrameXml) {
        ArmatureTransformMath::PoseValues parent;
        if (parentFrameXml->QueryFloatAttribute(positionName(info, true), &value) == tinyxml2::XML_SUCCESS)
            parent.x = value;
        if (parentFrameXml->QueryFloatAttribute(positionName(info, false), &value) == tinyxml2::XML_SUCCESS)
            parent.y = -value;
        if (parentFrameXml->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
            parent.skewX = value * kDegreesToRadians;
        if (parentFrameXml->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
            parent.skewY = value * -kDegreesToRadians;
        ArmatureTransformMath::relativeToParent(*frame, parent);
    }
    return frame;
}

TextureData* DataReaderHelper::decodeTexture(XMLElement* textureXML, DataInfo* info) {
    auto* texture = newRecord<TextureData>(info);
    if (!texture) return nullptr;
    if (textureXML->Attribute("name")) texture->name = textAttribute(textureXML, "name");
    float px = 0, py = 0, width = 0, height = 0;
    const bool newNames = info->toolVersion >= 2.0f;
    textureXML->QueryFloatAttribute(newNames ? "talvik2d_pX" : "pX", &px);
    textureXML->QueryFloatAttribute(newNames ? "talvik2d_pY" : "pY", &py);
    textureXML->QueryFloatAttribute("width", &width);
    textureXML->QueryFloatAttribute("height", &height);
    texture->pivotX = px / width;
    texture->pivotY = (height - py) / height;
    for (XMLElement* contourXML = textureXML->FirstChildElement("con"); contourXML;
         contourXML = contourXML->NextSiblingElement("con")) {
        ContourData* contour = decodeContour(contourXML, info);
        texture->addContourData(contour);
        safeRelease(contour);
    }
    return texture;
}

ContourData* DataReaderHelper::decodeContour(XMLElement* contourXML, DataInfo* info) {
    auto* contour = newRecord<ContourData>(info);
    if (!contour) return nullptr;
    for (XMLElement* vertexXML = contourXML->FirstChildElement("con_vt"); vertexXML;
         vertexXML = vertexXML->NextSiblingElement("con_vt")) {
        Vec2 vertex;
        vertexXML->QueryFloatAttribute("x", &vertex.x);
        vertexXML->QueryFloatAttribute("y", &vertex.y);
        contour->addVertex(Vec2(vertex.x, -vertex.y));
    }
    return contour;
}

void DataReaderHelper::addDataFromCache(const std::string& fileContent, DataInfo* info) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Up to the first NUL byte.
    if (document.Parse(fileContent.c_str()) != tinyxml2::XML_SUCCESS) return;
    XMLElement* root = document.FirstChildElement();
    if (!root) return;
    root->QueryFloatAttribute("version", &info->toolVersion);
    if (XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (XMLElement* armatureXML = armatures->FirstChildElement("armature"); armatureXML;
             armatureXML = armatureXML->NextSiblingElement("armature")) {
            ArmatureData* armature = decodeArmature(armatureXML, info);
            if (!armature) continue;
            registerRecord(armature, &ArmatureDataManager::addArmatureData, info);
        }
    }
    if (XMLElement* animations = root->FirstChildElement("animations")) {
        for (XMLElement* animationXML = animations->FirstChildElement("animation"); animationXML;
             animationXML = animationXML->NextSiblingElement("animation")) {
            AnimationData* animation = decodeAnimation(animationXML, info);
            if (!animation) continue;
            registerRecord(animation, &ArmatureDataManager::addAnimationData, info);
        }
    }
    if (XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (XMLElement* textureXML = atlas->FirstChildElement("SubTexture"); textureXML;
             textureXML = textureXML->NextSiblingElement("SubTexture")) {
            TextureData* texture = decodeTexture(textureXML, info);
            if (!texture) continue;
            registerRecord(texture, &ArmatureDataManager::addTextureData, info);
        }
    }
}

} // namespace talvikstudio
