#pragma once
// Shared by the older UI file targets: every action of the file read is played 120 frames at 1/60 s and
// jumped through the same times, then everything the read made is released.
#include <string>

#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/Scene.h"
#include "widgets/Widget.h"

namespace oldui {

// What a game does with a loaded tree: enters it into a scene, where an event sorts the listeners it brought,
// and ends the frame (the autoreleased nodes are then held by the tree alone). Left by leaveTheScene.
inline talvik2d::Scene* enterAScene(talvik2d::ui::Widget* root) {
    talvik2d::EventDispatcher* dispatcher = talvik2d::Director::getInstance()->getEventDispatcher();
    auto* scene = talvik2d::Scene::create();
    scene->retain();
    scene->addChild(root);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    const bool enabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    talvik2d::EventCustom event("fuzz.entered");
    dispatcher->dispatchEvent(&event);
    dispatcher->setEnabled(enabled);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return scene;
}

// The tree leaves the scene and goes, as a game's scene does when it ends.
inline void leaveTheScene(talvik2d::Scene* scene) {
    if (!scene) return;
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->removeAllChildren();
    scene->release();
}

inline void playEveryAction(const std::string& fileName) {
    talvik2d::ActionManagerEx* manager = talvik2d::ActionManagerEx::getInstance();
    talvik2d::Director* director = talvik2d::Director::getInstance();
    if (const talvik2d::Vector<talvik2d::ActionObject*>* actions = manager->getActionList(fileName)) {
        // Bounded like a game bounds what it plays at once.
        int budget = 8;
        for (talvik2d::ActionObject* action : *actions) {
            if (--budget < 0) break;
            action->play();
            for (int frame = 0; frame < 120; ++frame) {
                director->getActionManager()->update(1.0f / 60.0f);
                director->getScheduler()->update(1.0f / 60.0f);
                action->updateToFrameByTime(static_cast<float>(frame) / 60.0f);
            }
            action->stop();
        }
    }
    manager->releaseActions();
    director->getActionManager()->removeAllActions();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

} // namespace oldui
