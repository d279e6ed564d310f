#pragma once

// zq.GLNode, a node drawn by script: registered with the gl object, outside the class tables.
#include <jsapi.h>

#include "renderer/CustomCommand.h"
#include "scene/graph/Node.h"

namespace talvik2d {

// A node whose drawing is the script's: each visit queues a command that, when the renderer runs it, calls
// the script object's "draw" with the node's transform on the model-view stack.
class GLNode : public Node {
public:
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onDraw(const Mat4& transform, uint32_t flags);

private:
    CustomCommand _customCommand;
    // While the script draws: a draw it causes (node.draw(), visit()) must not queue this node again.
    bool _inScriptDraw = false;
};

// zq.GLNode, a subclass of zq.Node (registered with the "gl" object).
void js_talvik2dx_GLNode_register(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
