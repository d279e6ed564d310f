#pragma once
// Shared by the timeline targets: a small tree with the action tags the seeds use, and 300 steps of a loaded
// action timeline on it (jumps and named ranges mixed in).
#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"
#include "scene/graph/Sprite.h"

namespace timelinefuzz {

inline talvik2d::Node* taggedNode(talvik2d::Node* node, int actionTag) {
    auto* data = talvik2d::ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

inline void play(talvik2d::timeline::ActionTimeline* action) {
    if (!action) return;
    talvik2d::Node* root = taggedNode(talvik2d::Node::create(), 1);
    talvik2d::Node* child = taggedNode(talvik2d::Node::create(), 2);
    root->addChild(child);
    root->addChild(taggedNode(talvik2d::Sprite::create(), 3));
    child->addChild(taggedNode(talvik2d::Node::create(), 1));
    int events = 0;
    action->setFrameEventCallFunc([&](talvik2d::timeline::Frame*) { ++events; });
    action->setLastFrameCallFunc([&] { ++events; });
    action->startWithTarget(root);
    action->gotoFrameAndPlay(0);
    for (int i = 0; i < 300; ++i) {
        if (i == 100) action->play("intro", false);
        if (i == 200) action->gotoFrameAndPlay(0, action->getDuration(), 7, true);
        action->step(1.0f / 60.0f);
    }
    action->gotoFrameAndPause(action->getDuration() / 2);
    action->stop();
}

} // namespace timelinefuzz
