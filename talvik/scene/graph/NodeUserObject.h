#pragma once

namespace talvik2d {

class Node;

// A user object that points back at the node owning it without holding it (a hold would be a cycle) hears
// when that node lets it go, so it never keeps a pointer to a node that is gone.
class NodeUserObject {
public:
    // The node took another user object (nodeDestroyed false) or is being destroyed (true: the node may not be
    // used, only compared).
    virtual void userObjectLetGo(Node* node, bool nodeDestroyed) = 0;

protected:
    ~NodeUserObject() = default;
};

} // namespace talvik2d
