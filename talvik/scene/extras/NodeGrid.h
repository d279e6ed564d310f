#pragma once

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class GridBase;

// The node whose target and children a grid effect deforms: while its grid is active they are captured
// into the grid's texture and shown through the grid's mesh.
class NodeGrid : public Node {
public:
    static NodeGrid* create();
    static NodeGrid* create(const Rect& rect);
    ~NodeGrid() override;

    GridBase* getGrid() const { return _nodeGrid; }
    void setGrid(GridBase* grid);
    Node* getTarget() const { return _gridTarget; }
    void setTarget(Node* target);
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    NodeGrid() = default;
    void onGridBeginDraw();
    void onGridEndDraw();

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    Rect _gridRect;
};

} // namespace talvik2d
