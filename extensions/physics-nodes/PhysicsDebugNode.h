#pragma once

#include "physics2d/ChipmunkLibrary.h"
#include "scene/extras/DrawNode.h"

namespace talvik2d {
namespace extension {

// A draw node that shows the shapes and the pin, slide, pivot and groove joints of a library space, drawn
// anew every time the node is drawn. The space is not owned; a node whose space is freed draws nothing.
class PhysicsDebugNode : public DrawNode {
public:
    // Autoreleased; null when it cannot be made.
    static PhysicsDebugNode* debugNodeForCPSpace(cpSpace* space);
    PhysicsDebugNode();
    ~PhysicsDebugNode() override;

    // Every debug node that shows the space lets go of it: called before the space is freed.
    static void forgetSpace(cpSpace* space);

    cpSpace* getSpace() const { return _space; }
    void setSpace(cpSpace* space) { _space = space; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Clears the node and draws the space's current state into it.
    void drawSpace();

private:
    cpSpace* _space = nullptr;
};

} // namespace extension
} // namespace talvik2d
