#pragma once

#include <memory>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class StencilStateManager;

// Draws its children only inside (inverted: outside) the shape its stencil node draws into one stencil
// bit per nesting level. The stencil is held, not a child.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // A null stencil clips to nothing: the content shows only when inverted.
    void setStencil(Node* stencil);
    virtual bool hasContent() const;

    float getAlphaThreshold() const;
    void setAlphaThreshold(float alphaThreshold);
    bool isInverted() const;
    void setInverted(bool inverted);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    ClippingNode();

    Node* _stencil = nullptr;
    std::unique_ptr<StencilStateManager> _stencilStateManager;
    GroupCommand _groupCommand;
    CustomCommand _onBeforeVisitCommand;
    CustomCommand _onAfterDrawStencilCommand;
    CustomCommand _onAfterVisitCommand;
};

} // namespace talvik2d
