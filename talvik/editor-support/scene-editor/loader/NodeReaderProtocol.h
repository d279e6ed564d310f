#pragma once

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace talvik2d {
class Node;
}

namespace talvikstudio {

// What every node reader of the binary export speaks: options from the editor's XML, options applied to
// a node, a node made from options, and the check that a buffer's options table is one this reader can
// read in place.
class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;
    virtual flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                                 flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) = 0;
    virtual talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) = 0;
    // Runs the verifier over the reader's table (null is an absent table and passes).
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const = 0;
};

// The reader's table behind a node's options; the class name says which table it is.
template <class T> const T* optionsAs(const flatbuffers::Table* options) { return reinterpret_cast<const T*>(options); }

template <class T> bool verifyTableAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return !options || verifier.VerifyTable(optionsAs<T>(options));
}

} // namespace talvikstudio

namespace talvikstudio {

// A generated table seen as the plain table the reader protocol passes around.
template <class T> const flatbuffers::Table* tableOf(const T* table) {
    return reinterpret_cast<const flatbuffers::Table*>(table);
}
template <class T> flatbuffers::Offset<flatbuffers::Table> tableOffset(flatbuffers::Offset<T> offset) {
    return flatbuffers::Offset<flatbuffers::Table>(offset.o);
}

// A new plain node with the reader's options applied (null when it cannot be made).
talvik2d::Node* plainNodeWithOptions(NodeReaderProtocol* reader, const flatbuffers::Table* options);

} // namespace talvikstudio
