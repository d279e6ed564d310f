#pragma once
// Shared by Node and ProtectedNode only: while a protected-children list is released by a destructor, the nodes
// cleaned up so far, so that the destructors the release runs in turn do not clean up the same subtrees again
// (once a level of the tree, which made releasing a deep tree cost its size times its depth).
#include <unordered_set>

namespace talvik2d {

class Node;

namespace cleanuprecord {

// Null while no destructor keeps a record.
extern std::unordered_set<const Node*>* g_cleaned;

inline void note(const Node* node) {
    if (g_cleaned) g_cleaned->insert(node);
}

inline bool cleaned(const Node* node) { return g_cleaned && g_cleaned->count(node) != 0; }

// Opened by the outermost destructor; the inner ones share it.
class Scope {
public:
    Scope() : _outermost(g_cleaned == nullptr) {
        if (_outermost) g_cleaned = new std::unordered_set<const Node*>();
    }
    ~Scope() {
        if (!_outermost) return;
        delete g_cleaned;
        g_cleaned = nullptr;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool _outermost;
};

} // namespace cleanuprecord
} // namespace talvik2d
