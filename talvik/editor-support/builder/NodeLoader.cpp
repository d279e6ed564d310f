#include "editor-support/builder/NodeLoader.h"

#include "editor-support/builder/NodeLoaders.h"
#include "editor-support/builder/ZQBReader.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/ReadBudget.h"
#include "runtime/__Array.h"
#include "runtime/__String.h"
#include "scene/actions/Action.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Node.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;

namespace talvikbuilder {

NodeLoader* NodeLoader::create() {
    return createAutoreleased<NodeLoader>([](NodeLoader*) { return true; });
}

Node* NodeLoader::loadNode(Node* parent, ZQBReader* reader) {
    Node* node = createNode(parent, reader);
    _customProperties.clear();
    return node;
}

Node* NodeLoader::createNode(Node* /*parent*/, ZQBReader* /*reader*/) { return Node::create(); }

void NodeLoader::unexpected(const char* name) { log("Unexpected property: '%s'!\n", name); }

bool NodeLoader::isAnimated(ZQBReader* reader, const char* name) const {
    auto* props = reader->getAnimatedProperties();
    return props && props->count(name) > 0;
}

namespace {
// Whether the embedded root offers `name` for overriding (its user object lists the names).
bool offersProperty(Node* embedded, const std::string& name) {
    auto* names = dynamic_cast<__Array*>(embedded->getUserObject());
    if (!names) return false;
    for (int64_t i = 0; i < names->count(); ++i) {
        auto* text = dynamic_cast<__String*>(names->getObjectAtIndex(i));
        if (text && name == text->getCString()) return true;
    }
    return false;
}
} // namespace

void NodeLoader::parseProperties(Node* node, Node* parent, ZQBReader* reader) {
    const int regular = reader->readInt(false);
    const int extra = reader->readInt(false);
    if (reader->hasFailed() || regular < 0 || extra < 0) {
        reader->fail();
        return;
    }
    const int64_t total = int64_t(regular) + extra;
    bool embeddedTakesOver = false;
    for (int64_t i = 0; i < total && !reader->hasFailed(); ++i) {
        const bool isExtra = i >= regular;
        const int type = reader->readInt(false);
        const std::string nameText = reader->readCachedString();
        const int platform = reader->readByte();
        if (reader->hasFailed()) return;
        const char* name = nameText.c_str();
        bool apply = platform == static_cast<int>(PlatformType::All) || platform == static_cast<int>(PlatformType::IOS);

        auto* file = dynamic_cast<ZQBFile*>(node);
        if (isExtra && file && file->getZQBFileNode()) {
            if (!embeddedTakesOver) {
                embeddedTakesOver = true;
                node = file->getZQBFileNode();
            }
        }
        if (embeddedTakesOver && isExtra) {
            apply = apply && offersProperty(node, nameText);
        } else if (isExtra && node == reader->getAnimationManager()->getRootNode()) {
            auto* names = dynamic_cast<__Array*>(node->getUserObject());
            if (!names) {
                names = __Array::create();
                node->setUserObject(names);
            }
            if (names) names->addObject(__String::create(nameText));
        }

        switch (static_cast<PropertyType>(type)) {
        case PropertyType::Position: {
            const Vec2 v = parsePosition(node, parent, reader, name);
            if (apply) handlePosition(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Size: {
            const Size v = parseSize(node, parent, reader);
            if (apply) handleSize(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Point: {
            const Vec2 v = parsePoint(node, parent, reader);
            if (apply) handlePoint(node, parent, name, v, reader);
            break;
        }
        case PropertyType::PointLock: {
            const Vec2 v = parsePointLock(node, parent, reader);
            if (apply) handlePointLock(node, parent, name, v, reader);
            break;
        }
        case PropertyType::ScaleLock: {
            const FloatPair v = parseScaleLock(node, parent, reader, name);
            if (apply) handleScaleLock(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Degrees: {
            const float v = parseDegrees(node, parent, reader, name);
            if (apply) handleDegrees(node, parent, name, v, reader);
            break;
        }
        case PropertyType::FloatScale: {
            const float v = parseFloatScale(node, parent, reader);
            if (apply) handleFloatScale(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Integer: {
            const int v = parseInteger(node, parent, reader);
            if (apply) handleInteger(node, parent, name, v, reader);
            break;
        }
        case PropertyType::IntegerLabeled: {
            const int v = parseIntegerLabeled(node, parent, reader);
            if (apply) handleIntegerLabeled(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Float: {
            const float v = parseFloat(node, parent, reader);
            if (apply) handleFloat(node, parent, name, v, reader);
            break;
        }
        case PropertyType::FloatXY: {
            const FloatPair v = parseFloatXY(node, parent, reader);
            if (apply) handleFloatXY(node, parent, name, v, reader);
            break;
        }
        case PropertyType::FloatVar: {
            const FloatPair v = parseFloatVar(node, parent, reader);
            if (apply) handleFloatVar(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Check: {
            const bool v = parseCheck(node, parent, reader, name);
            if (apply) handleCheck(node, parent, name, v, reader);
            break;
        }
        case PropertyType::SpriteFrame: {
            SpriteFrame* v = parseSpriteFrame(node, parent, reader, name);
            if (apply) handleSpriteFrame(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Animation: {
            Animation* v = parseAnimation(node, parent, reader);
            if (apply) handleAnimation(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Texture: {
            Texture2D* v = parseTexture(node, parent, reader);
            if (apply) handleTexture(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Byte: {
            const unsigned char v = parseByte(node, parent, reader, name);
            if (apply) handleByte(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Color3: {
            const Rgb8Color v = parseColor3(node, parent, reader, name);
            if (apply) handleColor3(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Color4FVar: {
            const ColorVar v = parseColor4FVar(node, parent, reader);
            if (apply) handleColor4FVar(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Flip: {
            const BoolPair v = parseFlip(node, parent, reader);
            if (apply) handleFlip(node, parent, name, v, reader);
            break;
        }
        case PropertyType::BlendMode: {
            const BlendFunc v = parseBlendMode(node, parent, reader);
            if (apply) handleBlendMode(node, parent, name, v, reader);
            break;
        }
        case PropertyType::FntFile: {
            const std::string v = parseFntFile(node, parent, reader);
            if (apply) handleFntFile(node, parent, name, reader->getZQBRootPath() + v, reader);
            break;
        }
        case PropertyType::FontTTF: {
            const std::string v = parseFontTTF(node, parent, reader);
            if (apply) handleFontTTF(node, parent, name, v, reader);
            break;
        }
        case PropertyType::String: {
            const std::string v = parseString(node, parent, reader);
            if (apply) handleString(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Text: {
            const std::string v = parseText(node, parent, reader);
            if (apply) handleText(node, parent, name, v, reader);
            break;
        }
        case PropertyType::Block: {
            std::unique_ptr<MenuBlock> v = parseBlock(node, parent, reader);
            if (apply) handleBlock(node, parent, name, v.get(), reader);
            break;
        }
        case PropertyType::BlockControl: {
            std::unique_ptr<ControlBlock> v = parseBlockControl(node, parent, reader);
            if (apply && v) handleBlockControl(node, parent, name, v.get(), reader);
            break;
        }
        case PropertyType::ZQBFile: {
            Node* v = parseZQBFile(node, parent, reader);
            if (apply) handleZQBFile(node, parent, name, v, reader);
            break;
        }
        default:
            log("Unexpected property type: '%d'!\n", type);
            // The value's length is unknown: the rest of the block cannot be read in step.
            reader->fail();
            return;
        }
    }
}

// ---- parse operations ----

Vec2 NodeLoader::parsePosition(Node* node, Node* parent, ZQBReader* reader, const char* name) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    const Size container = reader->getAnimationManager()->getContainerSize(parent);
    const Vec2 position = getAbsolutePosition(Vec2(x, y), static_cast<PositionType>(type), container, name);
    node->setPosition(position);
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(Value(ValueVector{Value(x), Value(y), Value(type)}), node, name);
    return position;
}

Vec2 NodeLoader::parsePoint(Node*, Node*, ZQBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return Vec2(x, y);
}

Vec2 NodeLoader::parsePointLock(Node* node, Node* parent, ZQBReader* reader) {
    return parsePoint(node, parent, reader);
}

Size NodeLoader::parseSize(Node*, Node* parent, ZQBReader* reader) {
    const float width = reader->readFloat();
    const float height = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed()) return Size(width, height);
    return getAbsoluteSize(Size(width, height), type, reader->getAnimationManager()->getContainerSize(parent));
}

FloatPair NodeLoader::parseScaleLock(Node* node, Node*, ZQBReader* reader, const char* name) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    const int type = reader->readInt(false);
    setRelativeScale(node, x, y, static_cast<ScaleType>(type), name);
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(Value(ValueVector{Value(x), Value(y), Value(type)}), node, name);
    if (type == static_cast<int>(ScaleType::MultiplyResolution)) {
        x *= ZQBReader::getResolutionScale();
        y *= ZQBReader::getResolutionScale();
    }
    return FloatPair{x, y};
}

float NodeLoader::parseFloat(Node*, Node*, ZQBReader* reader) { return reader->readFloat(); }

float NodeLoader::parseDegrees(Node* node, Node*, ZQBReader* reader, const char* name) {
    const float v = reader->readFloat();
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(v), node, name);
    return v;
}

float NodeLoader::parseFloatScale(Node*, Node*, ZQBReader* reader) {
    float v = reader->readFloat();
    const int type = reader->readInt(false);
    if (type == static_cast<int>(ScaleType::MultiplyResolution)) v *= ZQBReader::getResolutionScale();
    return v;
}

int NodeLoader::parseInteger(Node*, Node*, ZQBReader* reader) { return reader->readInt(true); }

int NodeLoader::parseIntegerLabeled(Node*, Node*, ZQBReader* reader) { return reader->readInt(true); }

FloatPair NodeLoader::parseFloatVar(Node*, Node*, ZQBReader* reader) {
    const float value = reader->readFloat();
    const float variance = reader->readFloat();
    return FloatPair{value, variance};
}

bool NodeLoader::parseCheck(Node* node, Node*, ZQBReader* reader, const char* name) {
    const bool v = reader->readBool();
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(v), node, name);
    return v;
}

SpriteFrame* NodeLoader::parseSpriteFrame(Node* node, Node*, ZQBReader* reader, const char* name) {
    const std::string sheet = reader->readCachedString();
    const std::string file = reader->readCachedString();
    if (reader->hasFailed() || file.empty()) return nullptr;
    SpriteFrame* frame = nullptr;
    if (sheet.empty()) {
        Director* director = Director::getInstance();
        TextureCache* cache = director ? director->getTextureCache() : nullptr;
        if (Texture2D* texture = cache ? cache->addImage(reader->getZQBRootPath() + file) : nullptr) {
            const Size size = texture->getContentSize();
            frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height));
        }
    } else {
        const std::string path = reader->getZQBRootPath() + sheet;
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        if (reader->getLoadedSpriteSheets().insert(path).second && LoadBudget::openFile("ZQBReader", path))
            frames->addSpriteFramesWithFile(path);
        frame = frames->getSpriteFrameByName(file);
    }
    if (isAnimated(reader, name)) reader->getAnimationManager()->setObject(frame, node, name);
    return frame;
}

Animation* NodeLoader::parseAnimation(Node*, Node*, ZQBReader* reader) {
    const std::string fileText = reader->readCachedString();
    const std::string nameText = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    const std::string file = ZQBReader::lastPathComponent((reader->getZQBRootPath() + fileText).c_str());
    const std::string name = ZQBReader::lastPathComponent(nameText.c_str());
    if (name.empty()) return nullptr;
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

Texture2D* NodeLoader::parseTexture(Node*, Node*, ZQBReader* reader) {
    const std::string file = reader->getZQBRootPath() + reader->readCachedString();
    if (reader->hasFailed() || file.empty()) return nullptr;
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->addImage(file) : nullptr;
}

unsigned char NodeLoader::parseByte(Node* node, Node*, ZQBReader* reader, const char* name) {
    const unsigned char v = reader->readByte();
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(v), node, name);
    return v;
}

Rgb8Color NodeLoader::parseColor3(Node* node, Node*, ZQBReader* reader, const char* name) {
    const unsigned char r = reader->readByte();
    const unsigned char g = reader->readByte();
    const unsigned char b = reader->readByte();
    if (isAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(Value(ValueMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}}),
                                                    node, name);
    }
    return Rgb8Color(r, g, b);
}

ColorVar NodeLoader::parseColor4FVar(Node*, Node*, ZQBReader* reader) {
    float f[8];
    for (float& v : f) v = reader->readFloat();
    return ColorVar{RgbaFloatColor(f[0], f[1], f[2], f[3]), RgbaFloatColor(f[4], f[5], f[6], f[7])};
}

BoolPair NodeLoader::parseFlip(Node*, Node*, ZQBReader* reader) {
    const bool x = reader->readBool();
    const bool y = reader->readBool();
    return BoolPair{x, y};
}

BlendFunc NodeLoader::parseBlendMode(Node*, Node*, ZQBReader* reader) {
    BlendFunc blend;
    blend.src = static_cast<unsigned int>(reader->readInt(false));
    blend.dst = static_cast<unsigned int>(reader->readInt(false));
    return blend;
}

std::string NodeLoader::parseFntFile(Node*, Node*, ZQBReader* reader) { return reader->readCachedString(); }

std::string NodeLoader::parseString(Node*, Node*, ZQBReader* reader) { return reader->readCachedString(); }

std::string NodeLoader::parseText(Node*, Node*, ZQBReader* reader) { return reader->readCachedString(); }

std::string NodeLoader::parseFontTTF(Node*, Node*, ZQBReader* reader) { return reader->readCachedString(); }

namespace {
// A menu or control callback of a record. In a script-controlled file it is only recorded for the scripts
// (other owner types than the document root go to the owner lists; menus record them only for the owner)
// and nothing is resolved: null. Otherwise the target's own resolver answers first, then the reader's.
template <class Callback>
Callback resolveBlock(Node* node, ZQBReader* reader, const std::string& selector, int type, int events,
                      bool anyTypeIsOwner, Ref** targetOut,
                      Callback (ZQBSelectorResolver::*resolve)(Ref*, const char*)) {
    if (reader->hasFailed() || type == static_cast<int>(TargetType::None)) return nullptr;
    if (reader->isScriptControlled()) {
        if (type == static_cast<int>(TargetType::DocumentRoot)) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
            reader->addDocumentCallbackControlEvents(events);
        } else if (anyTypeIsOwner || type == static_cast<int>(TargetType::Owner)) {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selector);
            reader->addOwnerCallbackControlEvents(events);
        }
        return nullptr;
    }
    Ref* target = nullptr;
    if (type == static_cast<int>(TargetType::DocumentRoot))
        target = reader->getAnimationManager()->getRootNode();
    else if (type == static_cast<int>(TargetType::Owner))
        target = reader->getOwner();
    if (!target || selector.empty()) return nullptr;
    Callback callback;
    if (auto* resolver = dynamic_cast<ZQBSelectorResolver*>(target))
        callback = (resolver->*resolve)(target, selector.c_str());
    if (!callback && reader->getSelectorResolver())
        callback = (reader->getSelectorResolver()->*resolve)(target, selector.c_str());
    *targetOut = target;
    return callback;
}
} // namespace

std::unique_ptr<MenuBlock> NodeLoader::parseBlock(Node* node, Node*, ZQBReader* reader) {
    const std::string selector = reader->readCachedString();
    const int type = reader->readInt(false);
    Ref* target = nullptr;
    MenuItemCallback callback =
        resolveBlock(node, reader, selector, type, 1, false, &target, &ZQBSelectorResolver::resolveMenuItemSelector);
    if (!callback) return nullptr;
    auto block = std::make_unique<MenuBlock>();
    block->callback = callback;
    block->target = target;
    return block;
}

std::unique_ptr<ControlBlock> NodeLoader::parseBlockControl(Node* node, Node*, ZQBReader* reader) {
    const std::string selector = reader->readCachedString();
    const int type = reader->readInt(false);
    const int events = reader->readInt(false);
    Ref* target = nullptr;
    ControlCallback callback =
        resolveBlock(node, reader, selector, type, events, true, &target, &ZQBSelectorResolver::resolveControlSelector);
    if (!callback) return nullptr;
    auto block = std::make_unique<ControlBlock>();
    block->callback = callback;
    block->target = target;
    block->controlEvents = events;
    return block;
}

Node* NodeLoader::parseZQBFile(Node*, Node* parent, ZQBReader* reader) {
    const std::string file = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    // The embedded file's records may use this loader too; its custom properties belong to this record.
    ValueMap mine = _customProperties;
    Node* root = reader->readSubFile(file, parent);
    _customProperties = std::move(mine);
    return root;
}

FloatPair NodeLoader::parseFloatXY(Node*, Node*, ZQBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return FloatPair{x, y};
}

// ---- base handlers ----

void NodeLoader::handlePosition(Node* node, Node*, const char* name, const Vec2& value, ZQBReader*) {
    if (std::string(name) == "position")
        node->setPosition(value);
    else
        unexpected(name);
}

void NodeLoader::handlePoint(Node* node, Node*, const char* name, const Vec2& value, ZQBReader*) {
    if (std::string(name) == "anchorPoint")
        node->setAnchorPoint(value);
    else
        unexpected(name);
}

void NodeLoader::handlePointLock(Node*, Node*, const char* name, const Vec2&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleSize(Node* node, Node*, const char* name, const Size& value, ZQBReader*) {
    if (std::string(name) == "contentSize")
        node->setContentSize(value);
    else
        unexpected(name);
}

void NodeLoader::handleScaleLock(Node* node, Node*, const char* name, const FloatPair& value, ZQBReader*) {
    if (std::string(name) == "scale") {
        node->setScaleX(value[0]);
        node->setScaleY(value[1]);
    } else {
        unexpected(name);
    }
}

void NodeLoader::handleFloat(Node*, Node*, const char* name, float value, ZQBReader*) {
    _customProperties[name] = Value(value);
}

void NodeLoader::handleDegrees(Node* node, Node*, const char* name, float value, ZQBReader*) {
    const std::string n = name;
    if (n == "rotation")
        node->setRotation(value);
    else if (n == "rotationX")
        node->setRotationSkewX(value);
    else if (n == "rotationY")
        node->setRotationSkewY(value);
    else
        unexpected(name);
}

void NodeLoader::handleFloatScale(Node*, Node*, const char* name, float, ZQBReader*) { unexpected(name); }

void NodeLoader::handleInteger(Node* node, Node*, const char* name, int value, ZQBReader*) {
    if (std::string(name) == "tag")
        node->setTag(value);
    else
        _customProperties[name] = Value(value);
}

void NodeLoader::handleIntegerLabeled(Node*, Node*, const char* name, int, ZQBReader*) { unexpected(name); }

void NodeLoader::handleFloatVar(Node*, Node*, const char* name, const FloatPair&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleFloatXY(Node* node, Node*, const char* name, const FloatPair& value, ZQBReader*) {
    if (std::string(name) == "skew") {
        node->setSkewX(value[0]);
        node->setSkewY(value[1]);
    } else {
        unexpected(name);
    }
}

void NodeLoader::handleCheck(Node* node, Node*, const char* name, bool value, ZQBReader*) {
    const std::string n = name;
    if (n == "visible")
        node->setVisible(value);
    else if (n == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(value);
    else
        _customProperties[name] = Value(value);
}

void NodeLoader::handleSpriteFrame(Node*, Node*, const char* name, SpriteFrame*, ZQBReader*) { unexpected(name); }

void NodeLoader::handleAnimation(Node*, Node*, const char* name, Animation*, ZQBReader*) { unexpected(name); }

void NodeLoader::handleTexture(Node*, Node*, const char* name, Texture2D*, ZQBReader*) { unexpected(name); }

void NodeLoader::handleByte(Node*, Node*, const char* name, unsigned char, ZQBReader*) { unexpected(name); }

void NodeLoader::handleColor3(Node*, Node*, const char* name, const Rgb8Color&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleColor4FVar(Node*, Node*, const char* name, const ColorVar&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleFlip(Node*, Node*, const char* name, const BoolPair&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleBlendMode(Node*, Node*, const char* name, const BlendFunc&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleFntFile(Node*, Node*, const char* name, const std::string&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleString(Node*, Node*, const char* name, const std::string& value, ZQBReader*) {
    _customProperties[name] = Value(value);
}

void NodeLoader::handleText(Node*, Node*, const char* name, const std::string&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleFontTTF(Node*, Node*, const char* name, const std::string&, ZQBReader*) { unexpected(name); }

void NodeLoader::handleBlock(Node*, Node*, const char* name, MenuBlock*, ZQBReader*) { unexpected(name); }

void NodeLoader::handleBlockControl(Node*, Node*, const char* name, ControlBlock*, ZQBReader*) { unexpected(name); }

void NodeLoader::handleZQBFile(Node*, Node*, const char* name, Node*, ZQBReader*) { unexpected(name); }

// ---- library ----

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    static NodeLoaderLibrary* instance = newDefaultNodeLoaderLibrary();
    return instance;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    auto* library = new (std::nothrow) NodeLoaderLibrary();
    if (library) library->registerDefaultNodeLoaders();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() { purge(true); }

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* loader) {
    if (!loader || !className) return;
    if (_nodeLoaders.count(className)) return;
    loader->retain();
    _nodeLoaders[className] = loader;
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) const {
    if (!className) return nullptr;
    auto it = _nodeLoaders.find(className);
    return it == _nodeLoaders.end() ? nullptr : it->second;
}

void NodeLoaderLibrary::purge(bool releaseNodeLoaders) {
    if (releaseNodeLoaders) {
        for (auto& entry : _nodeLoaders) entry.second->release();
    }
    _nodeLoaders.clear();
}

} // namespace talvikbuilder
