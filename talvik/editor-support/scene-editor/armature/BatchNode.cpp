#include "editor-support/scene-editor/armature/BatchNode.h"

#include <new>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace talvikstudio {

using namespace talvik2d;

BatchNode* BatchNode::create() {
    auto* node = new (std::nothrow) BatchNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

BatchNode::~BatchNode() {
    scriptlinks::gone(this);
    for (Node* child : _children)
        if (auto* armature = dynamic_cast<Armature*>(child))
            if (armature->getBatchNode() == this) armature->setBatchNode(nullptr);
    for (GroupCommand* command : _groupCommands) delete command;
}

bool BatchNode::init() {
    const bool ok = Node::init();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

void BatchNode::adopt(Node* child) {
    if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(this);
}

void BatchNode::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BatchNode::removeChild(Node* child, bool cleanup) {
    if (auto* armature = dynamic_cast<Armature*>(child))
        if (armature->getBatchNode() == this) armature->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
}

void BatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitUnderOwnMatrix(this, renderer, parentTransform, parentFlags);
}

void BatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    size_t runs = 0;
    bool open = false;
    for (Node* child : _children) {
        if (dynamic_cast<Armature*>(child)) {
            if (!open) {
                if (runs == _groupCommands.size()) {
                    auto* command = new (std::nothrow) GroupCommand();
                    if (!command) {
                        child->visit(renderer, transform, flags);
                        continue;
                    }
                    _groupCommands.push_back(command);
                }
                GroupCommand* command = _groupCommands[runs++];
                command->init(_globalZOrder);
                renderer->addCommand(command);
                renderer->pushGroup(command->getRenderQueueID());
                open = true;
            }
        } else if (open) {
            renderer->popGroup();
            open = false;
        }
        child->visit(renderer, transform, flags);
    }
    if (open) renderer->popGroup();
}

} // namespace talvikstudio
