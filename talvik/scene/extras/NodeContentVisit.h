#pragma once

#include <cstdint>

namespace talvik2d {

class Mat4;
class Node;
class Renderer;

// The content part of a node's visit, for nodes that wrap it in steps of their own: children behind the
// node, the node itself (when the visiting camera sees it), then the other children.
void visitNodeContent(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);

} // namespace talvik2d
