#pragma once
// Shared by the armature targets: an armature file from outside registered, every armature it defines
// built, every movement of each played for 120 frames (with jumps), then the file removed again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "runtime/AutoreleasePool.h"

namespace armaturefuzz {

inline void exercise(const uint8_t* data, size_t size, const char* suffix) {
    using namespace talvikstudio;
    const std::string& path = fuzzinput::writeScratchFile(data, size, suffix);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->addArmatureFileInfo(path);
    std::vector<std::string> names;
    for (const auto& entry : manager->getArmatureDatas()) names.push_back(entry.first);
    int events = 0;
    for (const std::string& name : names) {
        Armature* armature = Armature::create(name);
        if (!armature) continue;
        ArmatureAnimation* animation = armature->getAnimation();
        animation->setMovementEventCallFunc([&](Armature*, MovementEventType, const std::string&) { ++events; });
        animation->setFrameEventCallFunc([&](Bone*, const std::string&, int, int) { ++events; });
        AnimationData* animationData = animation->getAnimationData();
        const std::vector<std::string> movements =
            animationData ? animationData->movementNames : std::vector<std::string>();
        for (const std::string& movement : movements) {
            animation->play(movement);
            for (int frame = 0; frame < 120; ++frame) {
                if (frame == 60) animation->gotoAndPlay(frame % 7);
                armature->update(1.0f / 60.0f);
            }
        }
        if (movements.size() > 1) {
            animation->playWithIndexes({0, 1}, 2, true);
            for (int frame = 0; frame < 30; ++frame) armature->update(1.0f / 60.0f);
        }
        armature->getBoundingBox();
    }
    manager->removeArmatureFileInfo(path);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    ArmatureDataManager::destroyInstance();
}

} // namespace armaturefuzz
