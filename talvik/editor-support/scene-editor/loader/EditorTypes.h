#pragma once

#include <string>

namespace talvikstudio {
class NodeReaderProtocol;
}

namespace talvik2d {

// Enters every editor reader, widget class and component name into the object factory. The loader's and
// the converter's constructors call it; later readers add their names here. Calling it again changes
// nothing (the factory keeps the first record under a name).
void registerEditorTypes();

// The current class word for the older ones the editor still writes ("Panel" is "Layout", ...).
std::string editorGuiClassName(const std::string& name);

// The node reader registered under that name, or null (unknown name, or not a node reader).
talvikstudio::NodeReaderProtocol* editorNodeReader(const std::string& readerName);

// How the loader builds a node of the binary export, decided from its class words alone.
enum class EditorNodeKind { Project, AudioHolder, Reader, Unknown };
struct EditorNodeBuilder {
    EditorNodeKind kind = EditorNodeKind::Unknown;
    talvikstudio::NodeReaderProtocol* reader = nullptr;
    // Units of a load's budget the node takes (editorNodeWeight of its class).
    unsigned weight = 1;
};
// "ProjectNode" and "SimpleAudio" are taken specially; otherwise a non-empty custom class name replaces
// the class name, older words are mapped and the factory is asked for the name followed by "Reader".
EditorNodeBuilder editorNodeBuilder(const std::string& className, const std::string& customClassName);

// What building a node of the class costs against a load's budget, in plain nodes: scroll views, text
// fields, particle systems, maps, armatures and 3D sprites make inner trees, textures or pools many times a
// plain node's size. Older class words count as the class they stand for.
constexpr unsigned kHeavyNodeWeight = 32;
unsigned editorNodeWeight(const std::string& className);

} // namespace talvik2d
