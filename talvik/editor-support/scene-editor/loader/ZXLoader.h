#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "extensions/particle-universe/PURecordBudget.h"
#include "runtime/Json.h"
#include "runtime/ReadBudget.h"

#include "runtime/Vector.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Component;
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
    // Nested projects are read from their XML too; a project open above itself counts as missing.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* nodeWithFlatBuffersForSimulator(const sceneexport::NodeTree* nodetree);
    Node* nodeWithFlatBuffers(const sceneexport::NodeTree* nodetree);
    Node* nodeWithFlatBuffers(const sceneexport::NodeTree* nodetree, const ccNodeLoadCallback& callback);

    // Binds the node readers to their class names again, and the JSON path's loaders to theirs.
    void init();

    // The JSON exports ("json", "ExportJson"): the file's directory prefixes its resources when recording.
    // Like the binary path, a load past the budget it shares with the files it opens (LoadBudget) gives null.
    Node* createNodeFromJson(const std::string& filename);
    Node* loadNodeWithFile(const std::string& filename);
    // Caches no timeline.
    Node* loadNodeWithContent(const std::string& content);
    Node* loadNode(const JsonValue& json);
    Component* loadComponent(const JsonValue& json);
    void initNode(Node* node, const JsonValue& options);
    Node* loadPlainNode(const JsonValue& options);
    Node* loadSubGraphNode(const JsonValue& options);
    Node* loadSpriteNode(const JsonValue& options);
    Node* loadParticleNode(const JsonValue& options);
    Node* loadTiledMapNode(const JsonValue& options);
    Node* loadWidgetNode(const JsonValue& options);
    Component* loadAudioComponent(const JsonValue& options);
    bool isKnownWidgetName(const std::string& name) const;
    bool isRegisteredWidgetClass(const std::string& name) const;
    static std::string getWidgetReaderClassName(Node* widget);
    const std::string& getJsonEngineVersion() const { return _jsonEngineVersion; }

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
    // leaves it alive until the outermost load returns. The outermost one also opens the budget of files and
    // nodes that the load and every file it opens share, and lets the file's 3D particle systems share one.
    struct LoadScope {
        LoadScope();
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
        LoadBudget::Scope budget;
        PURecordBudgetScope particles;
    };

    ZXLoader();
    ~ZXLoader() = default;

    // Verifies the bytes, registers the sheets and walks the tree; fileKey marks the file as being loaded.
    Node* loadBuffer(const Data& data, const std::string& fileKey, const ccNodeLoadCallback& callback);
    Node* nestedProjectNode(const void* options, const ccNodeLoadCallback& callback);
    void popHandlerFor(Node* root);
    void bindJsonLoaders();
    static void attachChild(Node* node, Node* child);

    // How deep a JSON node tree may nest; deeper children are left out.
    static constexpr int kMaxJsonNodeDepth = 256;
    Node* loadNodeAt(const JsonValue& json, int depth);

    using NodeLoader = std::function<Node*(const JsonValue&)>;
    using ComponentLoader = std::function<Component*(const JsonValue&)>;
    std::unordered_map<std::string, NodeLoader> _nodeLoaders;
    std::unordered_map<std::string, ComponentLoader> _componentLoaders;
    Vector<Node*> _callbackHandlers;
    Node* _rootNode = nullptr;
    std::vector<std::string> _loadingFiles;
    std::string _jsonPath;
    std::string _jsonEngineVersion;
    bool _recordJsonPath = true;
};

} // namespace talvik2d
