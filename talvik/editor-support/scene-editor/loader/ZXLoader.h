#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/Vector.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Data;

namespace sceneexport {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}

// The single entry to the scene editor's exports: picks the load path by the file's suffix and returns the
// root of a new node tree. The binary path verifies the whole buffer before it reads a byte in place.
class ZXLoader {
public:
    using ccNodeLoadCallback = std::function<void(Ref*)>;

    // How many nested project files may be open inside each other while a file loads.
    static constexpr int kMaxNestedProjects = 16;
    // Children of one node above which cascading colour and opacity are applied once, after the last.
    static constexpr unsigned kCascadeBatchChildren = 256;

    static ZXLoader* getInstance();
    static void destroyInstance();

    static Node* createNode(const std::string& filename);
    static Node* createNode(const std::string& filename, const ccNodeLoadCallback& callback);
    static Node* createNodeWithVisibleSize(const std::string& filename);
    static Node* createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback);
    // The bytes of a binary export already read; used for nested projects.
    static Node* createNodeFromBuffer(const Data& data, const ccNodeLoadCallback& callback);

    // A clone of the file's timeline from the timeline cache, chosen by suffix; null for other suffixes.
    static timeline::ActionTimeline* createTimeline(const std::string& filename);
    static timeline::ActionTimeline* createTimeline(const Data& data, const std::string& filename);

    // The text after the last "." of the whole name (the whole name without one), case kept.
    static std::string fileSuffix(const std::string& filename);
    static std::string getGUIClassName(const std::string& name);

    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    Node* createNodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback);
    Node* nodeWithFlatBuffersFile(const std::string& filename);
    Node* nodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback);
    // One node and its subtree from a tree already verified (or built by the converter).
    // An editor XML project converted in memory in the simulator's form, then loaded as its export would be.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* nodeWithFlatBuffers(const sceneexport::NodeTree* nodetree);
    Node* nodeWithFlatBuffers(const sceneexport::NodeTree* nodetree, const ccNodeLoadCallback& callback);

    // Binds the node readers to their class names again.
    void init();

    bool bindCallback(const std::string& callbackName, const std::string& callbackType, Node* widget, Node* handler);

    void setJsonPath(const std::string& path) { _jsonPath = path; }
    const std::string& getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }

    // The handlers that widgets bind to, innermost last.
    const Vector<Node*>& getCallbackHandlers() const { return _callbackHandlers; }
    Node* getCallbackHandlerRoot() const { return _rootNode; }

private:
    // Held by every load that calls a per-node callback: a callback that ends the loader (destroyInstance)
    // leaves it alive until the outermost load returns.
    struct LoadScope {
        LoadScope();
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
    };

    ZXLoader();
    ~ZXLoader() = default;

    // Verifies the bytes, registers the sheets and walks the tree; fileKey marks the file as being loaded.
    Node* loadBuffer(const Data& data, const std::string& fileKey, const ccNodeLoadCallback& callback);
    Node* nestedProjectNode(const void* options, const ccNodeLoadCallback& callback);
    void popHandlerFor(Node* root);
    static void attachChild(Node* node, Node* child);

    Vector<Node*> _callbackHandlers;
    Node* _rootNode = nullptr;
    std::vector<std::string> _loadingFiles;
    std::string _jsonPath;
    std::string _jsonEngineVersion;
    bool _recordJsonPath = true;
};

} // namespace talvik2d
