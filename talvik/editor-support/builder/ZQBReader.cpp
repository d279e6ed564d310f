#include "editor-support/builder/ZQBReader.h"

#include <cstring>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/builder/NodeLoader.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/ReadBudget.h"
#include "scene/actions/Action.h"
#include "scene/graph/Scene.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;

namespace talvikbuilder {

namespace {
float s_resolutionScale = 1.0f;

Size windowSize() {
    Director* director = Director::getInstance();
    return director ? director->getWinSize() : Size();
}
} // namespace

// ---- ZQBFile ----

ZQBFile* ZQBFile::create() {
    return createAutoreleased<ZQBFile>([](ZQBFile*) { return true; });
}

ZQBFile::~ZQBFile() { safeRelease(_zqbFileNode); }

void ZQBFile::setZQBFileNode(Node* node) { replaceRetained(_zqbFileNode, node); }

// ---- construction ----

void ZQBReader::initCommon() {
    _animationManager = new (std::nothrow) ZQBAnimationManager();
    if (_animationManager) _animationManager->setRootContainerSize(windowSize());
}

ZQBReader::ZQBReader(NodeLoaderLibrary* library, ZQBMemberVariableAssigner* assigner, ZQBSelectorResolver* resolver,
                     NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library), _nodeLoaderListener(listener), _memberVariableAssigner(assigner),
      _selectorResolver(resolver) {
    safeRetain(_nodeLoaderLibrary);
    initCommon();
}

ZQBReader::ZQBReader(ZQBReader* parent) {
    if (parent) {
        _loadedSpriteSheets = parent->_loadedSpriteSheets;
        _nodeLoaderLibrary = parent->_nodeLoaderLibrary;
        _memberVariableAssigner = parent->_memberVariableAssigner;
        _selectorResolver = parent->_selectorResolver;
        _nodeLoaderListener = parent->_nodeLoaderListener;
        _rootPath = parent->_rootPath;
        _context = parent->_context;
        _subFileDepth = parent->_subFileDepth + 1;
    }
    safeRetain(_nodeLoaderLibrary);
    initCommon();
}

ZQBReader::ZQBReader() { initCommon(); }

ZQBReader::~ZQBReader() {
    safeRelease(_owner);
    safeRelease(_nodeLoaderLibrary);
    safeRelease(_animationManager);
    _ownerOutletNames.clear();
    _ownerCallbackNames.clear();
    _stringCache.clear();
}

void ZQBReader::setAnimationManager(ZQBAnimationManager* manager) { replaceRetained(_animationManager, manager); }

// ---- reading files ----

Node* ZQBReader::readNodeGraphFromFile(const char* fileName) { return readNodeGraphFromFile(fileName, nullptr); }

Node* ZQBReader::readNodeGraphFromFile(const char* fileName, Ref* owner) {
    return readNodeGraphFromFile(fileName, owner, windowSize());
}

Node* ZQBReader::readNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize) {
    if (!fileName || !*fileName) return nullptr;
    LoadBudget::Scope budget;
    std::string name = fileName;
    if (!endsWith(name, ".zqbi")) name += ".zqbi";
    LoadReport report("ZQBReader"); // the file, a file it embeds or an image it names
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    if (path.empty()) {
        report.cannotLoad(name);
        return nullptr;
    }
    auto data = std::make_shared<Data>(files->getDataFromFile(path));
    if (!_context) _context = std::make_shared<ReadContext>();
    _context->openFiles.push_back(path);
    Node* root = readNodeGraphFromData(data, owner, parentSize);
    _context->openFiles.pop_back();
    return root;
}

Node* ZQBReader::readNodeGraphFromData(std::shared_ptr<Data> data, Ref* owner, const Size& parentSize) {
    if (!_animationManager) return nullptr;
    // The read and every file it embeds share one budget of files and nodes.
    LoadBudget::Scope budget;
    if (!_context) _context = std::make_shared<ReadContext>();
    setData(std::move(data));
    replaceRetained(_owner, owner);
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(_owner);

    auto managers = std::make_shared<ZQBAnimationManagerMap>();
    Node* rootBefore = _animationManager->getRootNode();
    Node* root = readDocument(true, managers);
    // A read past the budget it shares with its embedded files gives nothing.
    if (LoadBudget::refused()) root = nullptr;
    if (!root) {
        // Nothing of a failed read may keep running: sub-files read before the failure started their
        // auto-play sequences on nodes that are about to go.
        for (auto& entry : *managers) {
            entry.first->stopAllActions();
            entry.second->setRootNode(nullptr);
        }
        // A root this read made is about to go; one of an earlier read on this reader stays.
        if (_animationManager->getRootNode() != rootBefore) {
            _animationManager->setRootNode(rootBefore);
            _animationManager->rootNodeTookManager(); // an earlier read's root owns the manager already
        }
        return nullptr;
    }
    if (_animationManager->getAutoPlaySequenceId() != -1)
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0.0f);
    for (auto& entry : *managers) {
        entry.first->setUserObject(entry.second);
        if (entry.second->getRootNode() == entry.first) entry.second->rootNodeTookManager();
        if (_scriptControlled) {
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    return root;
}

Scene* ZQBReader::createSceneWithNodeGraphFromFile(const char* fileName) {
    return createSceneWithNodeGraphFromFile(fileName, nullptr);
}

Scene* ZQBReader::createSceneWithNodeGraphFromFile(const char* fileName, Ref* owner) {
    return createSceneWithNodeGraphFromFile(fileName, owner, windowSize());
}

Scene* ZQBReader::createSceneWithNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize) {
    Node* root = readNodeGraphFromFile(fileName, owner, parentSize);
    Scene* scene = Scene::create();
    if (scene && root) scene->addChild(root);
    return scene;
}

Node* ZQBReader::readDocument(bool cleanUp, std::shared_ptr<ZQBAnimationManagerMap> animationManagers) {
    if (!readHeader()) return nullptr;
    if (!readStringCache() || !readSequences()) return nullptr;
    _animationManagers = std::move(animationManagers);
    if (!_animationManagers) _animationManagers = std::make_shared<ZQBAnimationManagerMap>();
    Node* root = readNodeGraph(nullptr, 0);
    if (!root || _failed) return nullptr;
    _animationManagers->insert(root, _animationManager);
    if (cleanUp) clearUserObjects(root);
    return root;
}

void ZQBReader::clearUserObjects(Node* node) {
    node->setUserObject(nullptr);
    // Depth first without recursion: a deep tree must not exhaust the stack.
    std::vector<Node*> pending(node->getChildren().begin(), node->getChildren().end());
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        current->setUserObject(nullptr);
        for (Node* child : current->getChildren()) pending.push_back(child);
    }
}

bool ZQBReader::readHeader() {
    if (!_bytes || !have(4)) return false;
    if (std::memcmp(_bytes, "ibqz", 4) != 0) return false;
    _currentByte = 4;
    const int version = readInt(false);
    if (_failed) return false;
    if (version != kVersion) {
        log("WARNING! Incompatible zqbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    _scriptControlled = readBool();
    _animationManager->setScriptControlled(_scriptControlled);
    return !_failed;
}

bool ZQBReader::readStringCache() {
    const int count = readInt(false);
    for (int i = 0; i < count && !_failed; ++i) _stringCache.push_back(readUTF8());
    return !_failed && count >= 0;
}

bool ZQBReader::readSequences() {
    auto& sequences = _animationManager->getSequences();
    const int count = readInt(false);
    for (int i = 0; i < count && !_failed; ++i) {
        ZQBSequence* sequence = ZQBSequence::create();
        if (!sequence) return false;
        sequence->setDuration(readFloat());
        sequence->setName(readCachedString().c_str());
        sequence->setSequenceId(readInt(false));
        sequence->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence)) return false;
        sequences.pushBack(sequence);
    }
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_failed && count >= 0;
}

template <class ReadValue> ZQBSequenceProperty* ZQBReader::readChannel(ZQBSequence* sequence, ReadValue readValue) {
    // Without a sequence nothing is read: the data is not consumed by a call that cannot keep it.
    if (!sequence) return nullptr;
    const int count = readInt(false);
    if (_failed || count <= 0) return nullptr;
    ZQBSequenceProperty* channel = ZQBSequenceProperty::create();
    for (int i = 0; i < count && !_failed; ++i) {
        const float time = readFloat();
        Value value = readValue();
        if (_failed) break;
        ZQBKeyframe* keyframe = ZQBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes().pushBack(keyframe);
    }
    return _failed ? nullptr : channel;
}

bool ZQBReader::readCallbackKeyframesForSeq(ZQBSequence* sequence) {
    ZQBSequenceProperty* channel = readChannel(sequence, [this]() {
        const std::string name = readCachedString();
        const int type = readInt(false);
        if (_scriptControlled && !_failed)
            _animationManager->getKeyframeCallbacks().push_back(Value(std::to_string(type) + ":" + name));
        return Value(ValueVector{Value(name), Value(type)});
    });
    if (channel) sequence->setCallbackChannel(channel);
    return sequence && !_failed;
}

bool ZQBReader::readSoundKeyframesForSeq(ZQBSequence* sequence) {
    ZQBSequenceProperty* channel = readChannel(sequence, [this]() {
        const std::string file = readCachedString();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();
        return Value(ValueVector{Value(file), Value(pitch), Value(pan), Value(gain)});
    });
    if (channel) sequence->setSoundChannel(channel);
    return sequence && !_failed;
}

ZQBKeyframe* ZQBReader::readKeyframe(int propertyType) {
    ZQBKeyframe* keyframe = ZQBKeyframe::create();
    if (!keyframe) return nullptr;
    keyframe->setTime(readFloat());
    const int easing = readInt(false);
    keyframe->setEasingType(easing);
    keyframe->setEasingOpt(easing >= 2 && easing <= 7 ? readFloat() : 0.0f);
    switch (static_cast<PropertyType>(propertyType)) {
    case PropertyType::Position:
    case PropertyType::ScaleLock:
    case PropertyType::FloatXY: {
        const float x = readFloat();
        const float y = readFloat();
        keyframe->setValue(Value(ValueVector{Value(x), Value(y)}));
        break;
    }
    case PropertyType::Degrees:
        keyframe->setValue(Value(readFloat()));
        break;
    case PropertyType::Check:
        keyframe->setValue(Value(readBool()));
        break;
    case PropertyType::Byte:
        keyframe->setValue(Value(readByte()));
        break;
    case PropertyType::Color3: {
        const unsigned char r = readByte();
        const unsigned char g = readByte();
        const unsigned char b = readByte();
        keyframe->setValue(Value(ValueMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}}));
        break;
    }
    case PropertyType::SpriteFrame: {
        const std::string sheet = readCachedString();
        const std::string name = readCachedString();
        if (_failed || name.empty()) break;
        SpriteFrame* frame = nullptr;
        if (sheet.empty()) {
            Director* director = Director::getInstance();
            TextureCache* cache = director ? director->getTextureCache() : nullptr;
            if (Texture2D* texture = cache ? cache->addImage(_rootPath + name) : nullptr) {
                const Size size = texture->getContentSize();
                frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height));
            }
        } else {
            const std::string path = _rootPath + sheet;
            SpriteFrameCache* frames = SpriteFrameCache::getInstance();
            if (_loadedSpriteSheets.insert(path).second && LoadBudget::openFile("ZQBReader", path))
                frames->addSpriteFramesWithFile(path);
            frame = frames->getSpriteFrameByName(name);
        }
        keyframe->setObject(frame);
        break;
    }
    default:
        break;
    }
    return _failed ? nullptr : keyframe;
}

Node* ZQBReader::readNodeGraph(Node* parent, int depth) {
    if (depth > kMaxNodeDepth) {
        log("ZQBReader: node records nested deeper than %d", kMaxNodeDepth);
        _failed = true;
        return nullptr;
    }
    if (!LoadBudget::take("ZQBReader")) {
        _failed = true;
        return nullptr;
    }
    const std::string className = readCachedString();
    std::string controllerName;
    if (_scriptControlled) controllerName = readCachedString();
    const int memberType = readInt(false);
    std::string memberName;
    if (memberType != 0) memberName = readCachedString();
    if (_failed) return nullptr;

    NodeLoader* loader = _nodeLoaderLibrary ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        log("no corresponding node loader for %s", className.c_str());
        _failed = true;
        return nullptr;
    }
    HeldRef keepLoader(loader);
    Node* node = loader->loadNode(parent, this);
    if (!node) {
        _failed = true;
        return nullptr;
    }
    HeldRef keepNode(node);
    if (!_animationManager->getRootNode()) {
        _animationManager->setRootNode(node);
        if (_scriptControlled) _animationManager->setDocumentControllerName(controllerName);
    }

    _animatedProps = std::make_unique<std::set<std::string>>();
    ZQBNodeSequences sequences;
    const int sequenceCount = readInt(false);
    for (int i = 0; i < sequenceCount && !_failed; ++i) {
        const int sequenceId = readInt(false);
        const int propertyCount = readInt(false);
        ZQBPropertyMap properties;
        for (int j = 0; j < propertyCount && !_failed; ++j) {
            ZQBSequenceProperty* property = ZQBSequenceProperty::create();
            const std::string name = readCachedString();
            const int type = readInt(false);
            property->setName(name.c_str());
            property->setType(type);
            _animatedProps->insert(name);
            const int keyframeCount = readInt(false);
            for (int k = 0; k < keyframeCount && !_failed; ++k) {
                if (ZQBKeyframe* keyframe = readKeyframe(type)) property->getKeyframes().pushBack(keyframe);
            }
            properties.insert(name, property);
        }
        sequences[sequenceId] = std::move(properties);
    }
    if (_failed) return nullptr;
    if (sequenceCount > 0) _animationManager->addNodeSequences(node, sequences);

    loader->parseProperties(node, parent, this);
    if (_failed) return nullptr;

    bool fromFile = false;
    if (auto* file = dynamic_cast<ZQBFile*>(node)) {
        if (Node* embedded = file->getZQBFileNode()) {
            HeldRef keepEmbedded(embedded);
            embedded->setPosition(file->getPosition());
            embedded->setRotation(file->getRotation());
            embedded->setScaleX(file->getScaleX());
            embedded->setScaleY(file->getScaleY());
            embedded->setTag(file->getTag());
            embedded->setVisible(true);
            _animationManager->moveAnimationsFromNode(file, embedded);
            // A file whose own root is a placeholder: the embedded node is its root now.
            if (_animationManager->getRootNode() == file) _animationManager->setRootNode(embedded);
            file->setZQBFileNode(nullptr);
            node = embedded;
            fromFile = true;
        }
    }
    HeldRef keepResult(node);

    if (memberType != 0) {
        if (!_scriptControlled) {
            Ref* target = nullptr;
            if (memberType == static_cast<int>(TargetType::DocumentRoot))
                target = _animationManager->getRootNode();
            else if (memberType == static_cast<int>(TargetType::Owner))
                target = _owner;
            if (target) {
                auto* assigner = dynamic_cast<ZQBMemberVariableAssigner*>(target);
                if (!(assigner && assigner->assignMemberVariable(target, memberName.c_str(), node)) &&
                    _memberVariableAssigner)
                    _memberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
            }
        } else if (memberType == static_cast<int>(TargetType::DocumentRoot)) {
            _animationManager->addDocumentOutletName(memberName);
            _animationManager->addDocumentOutletNode(node);
        } else {
            _ownerOutletNames.push_back(memberName);
            _ownerOutletNodes.pushBack(node);
        }
    }

    if (!_scriptControlled) {
        const ValueMap custom = loader->getCustomProperties();
        if (!custom.empty()) {
            if (auto* assigner = dynamic_cast<ZQBMemberVariableAssigner*>(node)) {
                for (const auto& entry : custom) {
                    if (!assigner->assignCustomProperty(node, entry.first.c_str(), entry.second) &&
                        _memberVariableAssigner)
                        _memberVariableAssigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
                }
            }
        }
    }

    _animatedProps.reset();
    const int childCount = readInt(false);
    for (int i = 0; i < childCount && !_failed; ++i) {
        Node* child = readNodeGraph(node, depth + 1);
        if (!child) {
            _failed = true;
            return nullptr;
        }
        node->addChild(child);
    }
    if (_failed) return nullptr;

    if (!fromFile) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node))
            listener->nodeLoaded(node, loader);
        else if (_nodeLoaderListener)
            _nodeLoaderListener->nodeLoaded(node, loader);
    }
    return node;
}

Node* ZQBReader::readSubFile(const std::string& fileName, Node* parent) {
    std::string name = deletePathExtension((_rootPath + fileName).c_str()) + ".zqbi";
    if (!_context) _context = std::make_shared<ReadContext>();
    if (_subFileDepth + 1 > kMaxSubFileDepth) {
        log("ZQBReader: %s is embedded deeper than %d files", name.c_str(), kMaxSubFileDepth);
        return nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    for (const auto& open : _context->openFiles) {
        if (open == path) {
            log("ZQBReader: %s embeds itself", name.c_str());
            return nullptr;
        }
    }
    // Embedded files share the read's budget (LoadBudget), so that a few files embedding each other several
    // times cannot multiply into millions of reads.
    if (!LoadBudget::openFile("ZQBReader", path)) return nullptr;
    auto data = std::make_shared<Data>(files->getDataFromFile(path));

    auto* child = new (std::nothrow) ZQBReader(this);
    if (!child) return nullptr;
    child->autorelease();
    if (!child->_animationManager) return nullptr;
    child->_animationManager->setRootContainerSize(_animationManager->getContainerSize(parent));
    child->setData(data);
    replaceRetained(child->_owner, _owner);
    child->_animationManager->setOwner(_owner);

    _context->openFiles.push_back(path);
    Node* node = child->readDocument(false, _animationManagers);
    _context->openFiles.pop_back();
    if (!node) return nullptr;
    if (child->_animationManager->getAutoPlaySequenceId() != -1)
        child->_animationManager->runAnimationsForSequenceIdTweenDuration(
            child->_animationManager->getAutoPlaySequenceId(), 0.0f);
    if (child->_scriptControlled && _scriptControlled && !_owner) {
        const size_t callbacks =
            std::min(child->_ownerCallbackNames.size(), static_cast<size_t>(child->_ownerCallbackNodes.size()));
        for (size_t i = 0; i < callbacks; ++i) {
            addOwnerCallbackName(child->_ownerCallbackNames[i]);
            addOwnerCallbackNode(child->_ownerCallbackNodes.at(static_cast<ssize_t>(i)));
        }
        const size_t outlets =
            std::min(child->_ownerOutletNames.size(), static_cast<size_t>(child->_ownerOutletNodes.size()));
        for (size_t i = 0; i < outlets; ++i) {
            addOwnerOutletName(child->_ownerOutletNames[i]);
            addOwnerOutletNode(child->_ownerOutletNodes.at(static_cast<ssize_t>(i)));
        }
    }
    return node;
}

// ---- primitive reads ----

void ZQBReader::setData(std::shared_ptr<Data> data) {
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    _size = _data && _bytes ? _data->getSize() : 0;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
}

bool ZQBReader::have(int64_t bytes) const {
    return _bytes && _currentByte >= 0 && bytes >= 0 && _currentByte + bytes <= _size;
}

bool ZQBReader::readBits(int count, uint64_t* out) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (!have(1)) {
            _failed = true;
            return false;
        }
        const int bit = (_bytes[_currentByte] >> _currentBit) & 1;
        value = (value << 1) | static_cast<uint64_t>(bit);
        if (++_currentBit == 8) {
            _currentBit = 0;
            ++_currentByte;
        }
    }
    *out = value;
    return true;
}

int ZQBReader::readInt(bool isSigned) {
    if (_failed) return 0;
    int zeros = 0;
    for (;;) {
        uint64_t bit = 0;
        if (!readBits(1, &bit)) return 0;
        if (bit) break;
        if (++zeros > 32) {
            _failed = true;
            return 0;
        }
    }
    uint64_t low = 0;
    if (!readBits(zeros, &low)) return 0;
    const uint64_t v = (uint64_t(1) << zeros) + low;
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    if (!isSigned) return static_cast<int>(static_cast<uint32_t>(v - 1));
    if (v & 1) return static_cast<int>(static_cast<int64_t>((v - 1) / 2));
    return static_cast<int>(-static_cast<int64_t>(v / 2));
}

float ZQBReader::readFloat() {
    if (_failed) return 0.0f;
    switch (readByte()) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readInt(true));
    default: {
        if (_failed) return 0.0f;
        if (!have(4)) {
            _failed = true;
            return 0.0f;
        }
        uint32_t bits = uint32_t(_bytes[_currentByte]) | uint32_t(_bytes[_currentByte + 1]) << 8 |
                        uint32_t(_bytes[_currentByte + 2]) << 16 | uint32_t(_bytes[_currentByte + 3]) << 24;
        _currentByte += 4;
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    }
}

unsigned char ZQBReader::readByte() {
    if (_failed || !have(1)) {
        _failed = true;
        return 0;
    }
    return _bytes[_currentByte++];
}

bool ZQBReader::readBool() { return readByte() != 0; }

std::string ZQBReader::readUTF8() {
    const int high = readByte();
    const int low = readByte();
    const int length = high << 8 | low;
    if (_failed || !have(length)) {
        _failed = true;
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(_bytes + _currentByte);
    const void* zero = std::memchr(start, 0, static_cast<size_t>(length));
    std::string text(start, zero ? static_cast<const char*>(zero) - start : length);
    _currentByte += length;
    return text;
}

std::string ZQBReader::readCachedString() {
    const int index = readInt(false);
    if (_failed) return std::string();
    if (index < 0 || static_cast<size_t>(index) >= _stringCache.size()) {
        _failed = true;
        return std::string();
    }
    return _stringCache[static_cast<size_t>(index)];
}

// ---- records for scripts ----

void ZQBReader::addOwnerOutletNode(Node* node) {
    if (node) _ownerOutletNodes.pushBack(node);
}

void ZQBReader::addOwnerCallbackNode(Node* node) {
    if (node) _ownerCallbackNodes.pushBack(node);
}

namespace {
ValueVector stringValues(const std::vector<std::string>& names) {
    ValueVector out;
    out.reserve(names.size());
    for (const auto& name : names) out.push_back(Value(name));
    return out;
}
} // namespace

ValueVector ZQBReader::getOwnerOutletNames() const { return stringValues(_ownerOutletNames); }

ValueVector ZQBReader::getOwnerCallbackNames() const { return stringValues(_ownerCallbackNames); }

void ZQBReader::addDocumentCallbackName(const std::string& name) {
    if (_animationManager) _animationManager->addDocumentCallbackName(name);
}

void ZQBReader::addDocumentCallbackNode(Node* node) {
    if (_animationManager) _animationManager->addDocumentCallbackNode(node);
}

void ZQBReader::addDocumentCallbackControlEvents(int events) {
    if (_animationManager) _animationManager->addDocumentCallbackControlEvents(events);
}

// ---- static helpers ----

void ZQBReader::setResolutionScale(float scale) { s_resolutionScale = scale; }

float ZQBReader::getResolutionScale() { return s_resolutionScale; }

std::string ZQBReader::lastPathComponent(const char* path) {
    std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string ZQBReader::deletePathExtension(const char* path) {
    std::string text = path ? path : "";
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

bool ZQBReader::endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace talvikbuilder
