#pragma once

#include <vector>

#include "scene/graph/Node.h"

namespace talvik2d {
class GroupCommand;
}

namespace talvikstudio {

// Draws each run of consecutive armature children inside one render group.
class BatchNode : public talvik2d::Node {
public:
    static BatchNode* create();
    ~BatchNode() override;

    bool init() override;
    void addChild(talvik2d::Node* child, int localZOrder, int tag) override;
    void addChild(talvik2d::Node* child, int localZOrder, const std::string& name) override;
    using talvik2d::Node::addChild;
    void removeChild(talvik2d::Node* child, bool cleanup) override;
    void visit(talvik2d::Renderer* renderer, const talvik2d::Mat4& parentTransform, uint32_t parentFlags) override;
    using talvik2d::Node::visit;
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4& transform, uint32_t flags) override;
    using talvik2d::Node::draw;

    // Group commands made so far: one per run of armatures in the busiest frame.
    size_t groupCommandCount() const { return _groupCommands.size(); }

protected:
    BatchNode() = default;
    void adopt(talvik2d::Node* child);

    // One command per run: a command queued earlier in the frame must keep its own queue.
    std::vector<talvik2d::GroupCommand*> _groupCommands;
};

} // namespace talvikstudio
