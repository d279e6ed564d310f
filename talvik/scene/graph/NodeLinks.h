#pragma once

namespace talvik2d {

class Node;

// Nodes that a node holds and walks without being their parent (a clipping node's stencil, a grid's
// target, a render texture's sprite): each is listed with the nodes holding it, so that a link or a child
// that would make a node reach itself is found by walking up through parents and holders alike.
// Main thread only, like the scene graph.
void linkHeldNode(const Node* holder, const Node* held);
void unlinkHeldNode(const Node* holder, const Node* held);

// Whether node is top, or lies under top through parents and holders.
bool isUnderOrSame(const Node* node, const Node* top);

// Whether holder may hold and walk `held` (null always may): false, with a log line naming the caller,
// when `held` is holder itself or holder lies under it.
bool canHoldNode(const Node* holder, const Node* held, const char* caller);

// Whether a setter of holder may make `node` one of holder's children or parts (null always may): as
// canHoldNode, and `node` has no parent or holder is it. The setters that adopt a node (containers, labels,
// backgrounds, layers, tabs) call it before they change anything, so a refused node is never kept.
bool canTakeIntoTree(const Node* holder, const Node* node, const char* caller);

// Replaces what holder holds in `slot` (retained): nothing when it is the same, refused as canHoldNode
// refuses. True when the slot holds `held` afterwards.
template <class T> bool holdNode(const Node* holder, T*& slot, T* held, const char* caller) {
    if (slot == held) return true;
    if (!canHoldNode(holder, held, caller)) return false;
    if (held) {
        held->retain();
        linkHeldNode(holder, held);
    }
    if (T* old = slot) {
        slot = nullptr;
        unlinkHeldNode(holder, old);
        old->release();
    }
    slot = held;
    return true;
}

} // namespace talvik2d
