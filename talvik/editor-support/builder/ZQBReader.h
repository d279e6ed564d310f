#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor-support/builder/BuilderTypes.h"
#include "editor-support/builder/ZQBAnimationManager.h"
#include "runtime/Data.h"
#include "runtime/Map.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vector.h"
#include "scene/graph/Node.h"

namespace talvik2d {
class Scene;
}

namespace talvikbuilder {

class NodeLoader;
class NodeLoaderLibrary;

// Placeholder of an embedded file while its record is read; the reader puts the embedded root in its place.
class ZQBFile : public talvik2d::Node {
public:
    static ZQBFile* create();
    ~ZQBFile() override;
    talvik2d::Node* getZQBFileNode() const { return _zqbFileNode; }
    void setZQBFileNode(talvik2d::Node* node);

private:
    talvik2d::Node* _zqbFileNode = nullptr;
};

using ZQBAnimationManagerMap = talvik2d::Map<talvik2d::Node*, ZQBAnimationManager*>;

// Reads one builder file (and the files it embeds) into a node tree in one forward pass.
class ZQBReader : public talvik2d::Ref {
public:
    static constexpr int kVersion = 5;
    // Embedded files deeper than this are not read (a file that embeds itself would never end).
    static constexpr int kMaxSubFileDepth = 16;
    // Node records nested deeper than this fail the read: each level costs native stack.
    static constexpr int kMaxNodeDepth = 256;

    ZQBReader(NodeLoaderLibrary* library, ZQBMemberVariableAssigner* assigner = nullptr,
              ZQBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    explicit ZQBReader(ZQBReader* parentReader);
    ZQBReader();
    ~ZQBReader() override;

    talvik2d::Node* readNodeGraphFromFile(const char* fileName);
    talvik2d::Node* readNodeGraphFromFile(const char* fileName, talvik2d::Ref* owner);
    talvik2d::Node* readNodeGraphFromFile(const char* fileName, talvik2d::Ref* owner, const talvik2d::Size& parentSize);
    talvik2d::Node* readNodeGraphFromData(std::shared_ptr<talvik2d::Data> data, talvik2d::Ref* owner,
                                          const talvik2d::Size& parentSize);
    talvik2d::Scene* createSceneWithNodeGraphFromFile(const char* fileName);
    talvik2d::Scene* createSceneWithNodeGraphFromFile(const char* fileName, talvik2d::Ref* owner);
    talvik2d::Scene* createSceneWithNodeGraphFromFile(const char* fileName, talvik2d::Ref* owner,
                                                      const talvik2d::Size& parentSize);
    talvik2d::Node* readDocument(bool cleanUp, std::shared_ptr<ZQBAnimationManagerMap> animationManagers);

    // Value reading. Every read stays inside the data: a read past its end, a string index past the table
    // or an integer of more than 32 leading zero bits marks the read failed and gives 0 or "".
    int readInt(bool isSigned);
    float readFloat();
    unsigned char readByte();
    bool readBool();
    std::string readUTF8();
    std::string readCachedString();
    ZQBKeyframe* readKeyframe(int propertyType);
    bool readCallbackKeyframesForSeq(ZQBSequence* sequence);
    bool readSoundKeyframesForSeq(ZQBSequence* sequence);
    bool hasFailed() const { return _failed; }
    // Reads from these bytes next, from the start.
    void setData(std::shared_ptr<talvik2d::Data> data);
    // Marks the read failed (a loader that found the data out of step).
    void fail() { _failed = true; }

    ZQBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(ZQBAnimationManager* manager);
    std::shared_ptr<ZQBAnimationManagerMap> getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(std::shared_ptr<ZQBAnimationManagerMap> managers) { _animationManagers = managers; }
    std::set<std::string>* getAnimatedProperties() const { return _animatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    talvik2d::Ref* getOwner() const { return _owner; }
    ZQBSelectorResolver* getSelectorResolver() const { return _selectorResolver; }
    ZQBMemberVariableAssigner* getMemberVariableAssigner() const { return _memberVariableAssigner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    bool isScriptControlled() const { return _scriptControlled; }
    const std::string& getZQBRootPath() const { return _rootPath; }
    void setZQBRootPath(const char* path) { _rootPath = path ? path : ""; }
    talvik2d::Vector<talvik2d::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    talvik2d::Vector<ZQBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(talvik2d::Node* node);
    talvik2d::ValueVector getOwnerOutletNames() const;
    talvik2d::Vector<talvik2d::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(talvik2d::Node* node);
    void addOwnerCallbackControlEvents(int events) { _ownerCallbackControlEvents.push_back(talvik2d::Value(events)); }
    talvik2d::ValueVector getOwnerCallbackNames() const;
    talvik2d::Vector<talvik2d::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    talvik2d::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(talvik2d::Node* node);
    void addDocumentCallbackControlEvents(int events);

    // The root of the embedded file `fileName` names (read by a child reader), or null.
    talvik2d::Node* readSubFile(const std::string& fileName, talvik2d::Node* parent);

    static void setResolutionScale(float scale);
    static float getResolutionScale();
    static std::string lastPathComponent(const char* path);
    static std::string deletePathExtension(const char* path);
    static bool endsWith(const std::string& text, const std::string& suffix);

private:
    // What a read and every child reader of it share.
    struct ReadContext {
        std::vector<std::string> openFiles;
    };

    void initCommon();
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    talvik2d::Node* readNodeGraph(talvik2d::Node* parent, int depth);
    bool readBits(int count, uint64_t* out);
    // A callback or sound channel: its count, then per keyframe the time and what readValue reads; null
    // when it has no keyframes or the data ended.
    template <class ReadValue> ZQBSequenceProperty* readChannel(ZQBSequence* sequence, ReadValue readValue);
    bool have(int64_t bytes) const;
    static void clearUserObjects(talvik2d::Node* node);

    std::shared_ptr<talvik2d::Data> _data;
    const unsigned char* _bytes = nullptr;
    int64_t _size = 0;
    int _currentByte = 0;
    int _currentBit = 0;
    bool _failed = false;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    talvik2d::Ref* _owner = nullptr;
    ZQBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<ZQBAnimationManagerMap> _animationManagers;
    std::unique_ptr<std::set<std::string>> _animatedProps;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    ZQBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    ZQBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    talvik2d::Vector<talvik2d::Node*> _ownerOutletNodes;
    talvik2d::Vector<talvik2d::Node*> _nodesWithAnimationManagers;
    talvik2d::Vector<ZQBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    talvik2d::Vector<talvik2d::Node*> _ownerCallbackNodes;
    talvik2d::ValueVector _ownerCallbackControlEvents;
    std::string _rootPath;
    bool _scriptControlled = false;
    int _subFileDepth = 0;
    std::shared_ptr<ReadContext> _context;
};

} // namespace talvikbuilder
