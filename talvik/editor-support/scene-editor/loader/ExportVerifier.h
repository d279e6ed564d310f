#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor-support/scene-editor/loader/EditorTypes.h"

namespace flatbuffers {
class Verifier;
struct String;
}

namespace talvik2d {

namespace sceneexport {
struct NodeTree;
}

// A string of the binary export as text; empty where the field is absent.
std::string exportText(const flatbuffers::String* s);

// How a node of the binary export is built (editorNodeBuilder of its class words). While a memo lives on the
// thread, each pair of class words is looked up once: a look-up asks the object factory by a name made anew,
// which costs about as much as a small node. A memo covers one load, verification and walk.
class NodeBuilderMemo {
public:
    NodeBuilderMemo();
    ~NodeBuilderMemo();
    NodeBuilderMemo(const NodeBuilderMemo&) = delete;
    NodeBuilderMemo& operator=(const NodeBuilderMemo&) = delete;

    static EditorNodeBuilder builderOf(const sceneexport::NodeTree* node);

private:
    struct Entry {
        std::string className;
        std::string customClassName;
        EditorNodeBuilder builder;
    };
    NodeBuilderMemo* _outer;
    std::vector<Entry> _entries;
};

// Nesting of tables the verifier accepts; node trees go a few levels less deep than this.
constexpr unsigned kExportMaxTableDepth = 320;

// The whole binary export checked before anything reads it in place: every table, string and vector
// inside the bytes, and each node's options checked as the table its class names (nested trees too).
// The bytes must start 4-byte aligned. Nodes found by offset from many places are counted at each place: a
// buffer past its read budget (runtime/ReadBudget.h) is refused with a log line naming fileName.
bool verifyExportBuffer(const uint8_t* data, size_t size, const std::string& fileName = std::string());
bool verifyNodeTree(flatbuffers::Verifier& verifier, const sceneexport::NodeTree* node);

// The bytes themselves when they start 4-byte aligned (the verifier reads tables in place), else a copy
// kept in storage; null when no copy could be made.
const uint8_t* alignedBytes(const uint8_t* bytes, size_t size, std::unique_ptr<uint32_t[]>* storage);

} // namespace talvik2d
