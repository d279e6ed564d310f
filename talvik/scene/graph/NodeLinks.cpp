#include "scene/graph/NodeLinks.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/Log.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
// Held node -> its holders; a node may be held by several (one stencil shared by two clipping nodes).
std::unordered_multimap<const Node*, const Node*>& holders() {
    static std::unordered_multimap<const Node*, const Node*> map;
    return map;
}
} // namespace

void linkHeldNode(const Node* holder, const Node* held) {
    if (holder && held) holders().emplace(held, holder);
}

void unlinkHeldNode(const Node* holder, const Node* held) {
    auto range = holders().equal_range(held);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == holder) {
            holders().erase(it);
            return;
        }
    }
}

bool isUnderOrSame(const Node* node, const Node* top) {
    if (!node || !top) return false;
    auto& map = holders();
    // The parents first, as every child added walks them; the holders only when the way up meets one.
    bool held = false;
    for (const Node* at = node; at; at = at->getParent()) {
        if (at == top) return true;
        if (!held && !map.empty() && map.count(at)) held = true;
    }
    if (!held) return false;
    // Holders make the way up a graph: walk it once per node.
    std::vector<const Node*> pending{node};
    std::unordered_set<const Node*> seen{node};
    while (!pending.empty()) {
        const Node* at = pending.back();
        pending.pop_back();
        if (at == top) return true;
        auto up = [&](const Node* next) {
            if (next && seen.insert(next).second) pending.push_back(next);
        };
        up(at->getParent());
        auto range = map.equal_range(at);
        for (auto it = range.first; it != range.second; ++it) up(it->second);
    }
    return false;
}

bool canHoldNode(const Node* holder, const Node* held, const char* caller) {
    if (!held || !isUnderOrSame(holder, held)) return true;
    log("%s: a node cannot hold itself or a node it lies under", caller);
    return false;
}

bool canTakeIntoTree(const Node* holder, const Node* node, const char* caller) {
    if (!canHoldNode(holder, node, caller)) return false;
    if (!node || !node->getParent() || node->getParent() == holder) return true;
    log("%s: the node belongs to another parent", caller);
    return false;
}

} // namespace talvik2d
