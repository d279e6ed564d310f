#include "scene/extras/ClippingNode.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "runtime/Director.h"
#include "scene/extras/NodeContentVisit.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {

namespace {

void clippingSetProgramRecursively(Node* node, GLProgram* program) {
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) clippingSetProgramRecursively(child, program);
}

} // namespace

ClippingNode::ClippingNode() : _stencilStateManager(new StencilStateManager()) {}

ClippingNode::~ClippingNode() {
    if (_stencil) _stencil->stopAllActions();
    holdNode<Node>(this, _stencil, nullptr, "ClippingNode::~ClippingNode");
}

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node && node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    return true;
}

// The stencil enters, exits and draws with this node: one that this node lies under would recurse without end.
void ClippingNode::setStencil(Node* stencil) { holdNode(this, _stencil, stencil, "ClippingNode::setStencil"); }

bool ClippingNode::hasContent() const { return !_children.empty(); }

float ClippingNode::getAlphaThreshold() const { return _stencilStateManager->getAlphaThreshold(); }
void ClippingNode::setAlphaThreshold(float alphaThreshold) { _stencilStateManager->setAlphaThreshold(alphaThreshold); }
bool ClippingNode::isInverted() const { return _stencilStateManager->isInverted(); }
void ClippingNode::setInverted(bool inverted) { _stencilStateManager->setInverted(inverted); }

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_stencil) _stencil->setCameraMask(mask, applyChildren);
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent() || !renderer) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    StencilStateManager* manager = _stencilStateManager.get();
    _onBeforeVisitCommand.init(_globalZOrder);
    _onBeforeVisitCommand.func = [manager] { manager->onBeforeVisit(); };
    renderer->addCommand(&_onBeforeVisitCommand);

    // Without a stencil nothing marks the bit: the clip shape is empty.
    if (_stencil) {
        if (manager->getAlphaThreshold() < 1.0f) {
            GLProgram* program =
                GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
            if (program) {
                const int location = program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
                program->use();
                program->setUniformLocationWith1f(location, manager->getAlphaThreshold());
                clippingSetProgramRecursively(_stencil, program);
            }
        }
        _stencil->visit(renderer, _modelViewTransform, flags);
    }

    _onAfterDrawStencilCommand.init(_globalZOrder);
    _onAfterDrawStencilCommand.func = [manager] { manager->onAfterDrawStencil(); };
    renderer->addCommand(&_onAfterDrawStencilCommand);

    visitNodeContent(this, renderer, _modelViewTransform, flags);

    _onAfterVisitCommand.init(_globalZOrder);
    _onAfterVisitCommand.func = [manager] { manager->onAfterVisit(); };
    renderer->addCommand(&_onAfterVisitCommand);

    renderer->popGroup();
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace talvik2d
