// The JSON path of the scene loader: exports written as JSON ("json", "ExportJson") built member by member
// with the node loaders bound by class name.
#include <algorithm>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/scene-editor/legacy/LegacyReadHelpers.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/legacy/WidgetPropertiesReader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "editor-support/scene-editor/widget-readers/WidgetReaderProtocol.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/extras/TMXTiledMap.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"
#include "widgets/Layout.h"
#include "widgets/ListView.h"
#include "widgets/ObjectFactory.h"
#include "widgets/PageView.h"
#include "widgets/Widget.h"

namespace talvik2d {

namespace {

const char* const kWidgetNames[] = {"LabelAtlas", "LabelBMFont", "Panel",    "Button",     "CheckBox",  "ImageView",
                                    "TextAtlas",  "TextBMFont",  "Text",     "LoadingBar", "TextField", "Slider",
                                    "Layout",     "ScrollView",  "ListView", "PageView",   "Widget",    "Label"};

std::string textOf(const JsonValue& object, const char* key) {
    const char* value = jsonHelper().getString(object, key, "");
    return value ? value : "";
}

} // namespace

void ZXLoader::bindJsonLoaders() {
    auto bind = [this](const char* name, Node* (ZXLoader::*loader)(const JsonValue&)) {
        _nodeLoaders.emplace(name, [this, loader](const JsonValue& options) { return (this->*loader)(options); });
    };
    bind("Node", &ZXLoader::loadPlainNode);
    bind("SubGraph", &ZXLoader::loadSubGraphNode);
    bind("Sprite", &ZXLoader::loadSpriteNode);
    bind("Particle", &ZXLoader::loadParticleNode);
    bind("TMXTiledMap", &ZXLoader::loadTiledMapNode);
    for (const char* name : kWidgetNames) bind(name, &ZXLoader::loadWidgetNode);
    _componentLoaders.emplace("ComAudio", [this](const JsonValue& object) { return loadAudioComponent(object); });
}

Node* ZXLoader::createNodeFromJson(const std::string& filename) {
    _jsonPath = _recordJsonPath ? directoryOfPath(filename) : std::string();
    if (GUIReader* gui = GUIReader::getInstance()) gui->setFileDirectory(_jsonPath);
    return loadNodeWithFile(filename);
}

Node* ZXLoader::loadNodeWithFile(const std::string& filename) {
    LoadScope scope;
    LoadReport report("ZXLoader"); // the file, a sub-graph it nests or an image it names
    FileUtils* files = FileUtils::getInstance();
    // A file already open above this one (a sub-graph naming its own ancestor), or too deep a chain, counts
    // as missing.
    const std::string fullPath = files->fullPathForFilename(filename);
    if (fullPath.empty()) {
        report.cannotLoad(filename);
        return nullptr;
    }
    if (std::find(_loadingFiles.begin(), _loadingFiles.end(), fullPath) != _loadingFiles.end() ||
        static_cast<int>(_loadingFiles.size()) > kMaxNestedProjects || !LoadBudget::openFile("ZXLoader", fullPath))
        return nullptr;
    const std::string content = files->getStringFromFile(filename);
    _loadingFiles.push_back(fullPath);
    Node* root = loadNodeWithContent(content);
    _loadingFiles.pop_back();
    if (LoadBudget::refused()) return nullptr;
    if (timeline::TimelineCache* cache = timeline::TimelineCache::getInstance())
        cache->loadFromJsonContent(filename, content);
    return root;
}

Node* ZXLoader::loadNodeWithContent(const std::string& content) {
    LoadScope scope;
    JsonValue document;
    if (!parseJson(content, &document)) document = JsonValue();
    _jsonEngineVersion = textOf(document, "talvik2dVersion");
    const JsonValue& textures = jsonHelper().getMember(document, "textures");
    const JsonValue& images = jsonHelper().getMember(document, "texturesPng");
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (size_t i = 0; i < textures.items().size() && frames; ++i) {
        const JsonValue& sheet = textures.items()[i];
        if (!sheet.isString()) continue;
        const std::string plist = _jsonPath + sheet.asString();
        if (!LoadBudget::openFile("ZXLoader", plist)) return nullptr;
        // A texture list shorter than the sheet list leaves the sheet to name its own texture.
        if (i < images.items().size() && images.items()[i].isString())
            frames->addSpriteFramesWithFile(plist, _jsonPath + images.items()[i].asString());
        else
            frames->addSpriteFramesWithFile(plist);
    }
    return loadNode(jsonHelper().getMember(document, "nodeTree"));
}

Node* ZXLoader::loadNode(const JsonValue& object) {
    LoadScope scope;
    return loadNodeAt(object, 0);
}

Node* ZXLoader::loadNodeAt(const JsonValue& object, int depth) {
    const std::string className = textOf(object, "classname");
    auto found = _nodeLoaders.find(className);
    if (found == _nodeLoaders.end() || !LoadBudget::take("ZXLoader", editorNodeWeight(className))) return nullptr;
    const JsonValue& options = jsonHelper().getMember(object, "options");
    Node* node = found->second(options);
    if (!node) return nullptr;
    for (const JsonValue& entry : jsonHelper().getMember(options, "components").items())
        if (Component* component = loadComponent(entry)) node->addComponent(component);
    if (depth >= kMaxJsonNodeDepth) return node;
    auto* parentWidget = dynamic_cast<ui::Widget*>(node);
    for (const JsonValue& element : jsonHelper().getMember(object, "children").items()) {
        Node* child = loadNodeAt(element, depth + 1);
        if (!child) continue;
        if (auto* pages = dynamic_cast<ui::PageView*>(node)) {
            if (auto* page = dynamic_cast<ui::Layout*>(child)) pages->addPage(page);
            continue;
        }
        if (auto* list = dynamic_cast<ui::ListView*>(node)) {
            if (auto* item = dynamic_cast<ui::Widget*>(child)) list->pushBackCustomItem(item);
            continue;
        }
        auto* childWidget = dynamic_cast<ui::Widget*>(child);
        // Exports of the 3.x editor place children where they stand; older ones relative to the anchor.
        if (_jsonEngineVersion != "3.x" && childWidget && parentWidget && !dynamic_cast<ui::Layout*>(parentWidget)) {
            const Vec2 anchor = parentWidget->getAnchorPoint();
            if (childWidget->getPositionType() == ui::Widget::PositionType::PERCENT) {
                const Vec2 percent = childWidget->getPositionPercent();
                childWidget->setPositionPercent(Vec2(percent.x + anchor.x, percent.y + anchor.y));
                const Vec2 offset = parentWidget->getAnchorPointInPoints();
                childWidget->setPosition(
                    Vec2(childWidget->getPositionX() + offset.x, childWidget->getPositionY() + offset.y));
            } else {
                const Size& size = parentWidget->getContentSize();
                childWidget->setPosition(Vec2(childWidget->getPositionX() + size.width * anchor.x,
                                              childWidget->getPositionY() + size.height * anchor.y));
            }
        }
        node->addChild(child);
    }
    // A load past its shared budget gives nothing, from the node where it ran out up to the root.
    return LoadBudget::refused() ? nullptr : node;
}

Component* ZXLoader::loadComponent(const JsonValue& object) {
    auto found = _componentLoaders.find(textOf(object, "componentType"));
    return found == _componentLoaders.end() ? nullptr : found->second(object);
}

Component* ZXLoader::loadAudioComponent(const JsonValue& object) {
    ComAudio* audio = ComAudio::create();
    if (!audio) return nullptr;
    audio->setName(textOf(object, "componentName"));
    audio->setEnabled(jsonHelper().getBool(object, "componentEnabled"));
    audio->setFile(textOf(object, "comAudioFilePath").c_str());
    audio->setLoop(jsonHelper().getBool(object, "comAudioloop"));
    return audio;
}

void ZXLoader::initNode(Node* node, const JsonValue& o) {
    if (!node) return;
    const JsonValueHelper& j = jsonHelper();
    const float width = j.getFloat(o, "width"), height = j.getFloat(o, "height");
    const float x = j.getFloat(o, "x"), y = j.getFloat(o, "y");
    const float scaleX = j.getFloat(o, "scaleX", 1), scaleY = j.getFloat(o, "scaleY", 1);
    const float rotation = j.getFloat(o, "rotation");
    const float rotationSkewX = j.getFloat(o, "rotationSkewX"), rotationSkewY = j.getFloat(o, "rotationSkewY");
    const float skewX = j.getFloat(o, "skewX"), skewY = j.getFloat(o, "skewY");
    const float anchorX = j.getFloat(o, "anchorPointX", 0.5f), anchorY = j.getFloat(o, "anchorPointY", 0.5f);
    const int opacity = j.getInt(o, "opacity", 255);
    const int r = j.getInt(o, "colorR", 255), g = j.getInt(o, "colorG", 255), b = j.getInt(o, "colorB", 255);
    const int zOrder = j.getInt(o, "ZOrder");
    if (x != 0 || y != 0) node->setPosition(Vec2(x, y));
    if (scaleX != 1) node->setScaleX(scaleX);
    if (scaleY != 1) node->setScaleY(scaleY);
    if (rotation != 0) node->setRotation(rotation);
    if (rotationSkewX != 0) node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) node->setRotationSkewY(rotationSkewY);
    if (skewX != 0) node->setSkewX(skewX);
    if (skewY != 0) node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    if (width != 0 || height != 0) node->setContentSize(Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    // Files rely on it: a node without "visible" loads hidden.
    if (!j.getBool(o, "visible")) node->setVisible(false);
    if (opacity != 255) node->setOpacity(lowByte(opacity));
    if (r != 255 || g != 255 || b != 255) node->setColor(Rgb8Color(lowByte(r), lowByte(g), lowByte(b)));
    node->setTag(j.getInt(o, "tag"));
    node->setUserObject(timeline::ActionTimelineData::create(j.getInt(o, "actionTag")));
}

Node* ZXLoader::loadPlainNode(const JsonValue& options) {
    Node* node = Node::create();
    initNode(node, options);
    return node;
}

Node* ZXLoader::loadSubGraphNode(const JsonValue& options) {
    const std::string file = textOf(options, "fileName");
    Node* node = nullptr;
    if (!file.empty()) {
        // The nested file records its own directory and version, which stay for the rest of this file.
        node = createNode(file);
    }
    // A sub-graph that yields nothing stands as a plain node.
    if (!node) node = Node::create();
    initNode(node, options);
    return node;
}

Node* ZXLoader::loadSpriteNode(const JsonValue& options) {
    const std::string name = textOf(options, "fileName");
    Sprite* sprite = nullptr;
    if (!name.empty()) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + name);
    }
    if (!sprite) sprite = Sprite::create();
    if (!sprite) return nullptr;
    initNode(sprite, options);
    if (jsonHelper().getBool(options, "flipX")) sprite->setFlippedX(true);
    if (jsonHelper().getBool(options, "flipY")) sprite->setFlippedY(true);
    return sprite;
}

Node* ZXLoader::loadParticleNode(const JsonValue& options) {
    Node* node = ParticleSystemQuad::create(textOf(options, "plistFile"));
    if (auto* particles = dynamic_cast<ParticleSystemQuad*>(node))
        particles->setTotalParticles(jsonHelper().getInt(options, "particleNum"));
    // A plist that yields no particle system stands as a plain node.
    if (!node) node = Node::create();
    initNode(node, options);
    return node;
}

Node* ZXLoader::loadTiledMapNode(const JsonValue& options) {
    const std::string file = textOf(options, "tmxFile");
    if (!file.empty()) return TMXTiledMap::create(file);
    const std::string text = textOf(options, "tmxString"), resources = textOf(options, "resourcePath");
    if (!text.empty() && !resources.empty()) return TMXTiledMap::createWithXML(text, resources);
    return nullptr;
}

bool ZXLoader::isKnownWidgetName(const std::string& name) const {
    return std::any_of(std::begin(kWidgetNames), std::end(kWidgetNames),
                       [&](const char* known) { return name == known; });
}

bool ZXLoader::isRegisteredWidgetClass(const std::string& name) const {
    ObjectFactory* factory = ObjectFactory::getInstance();
    return factory && dynamic_cast<ui::Widget*>(factory->createByClassName(name)) != nullptr;
}

std::string ZXLoader::getWidgetReaderClassName(Node* widget) {
    return WidgetPropertiesReader::readerNameForWidget(dynamic_cast<ui::Widget*>(widget));
}

Node* ZXLoader::loadWidgetNode(const JsonValue& options) {
    const char* name = jsonHelper().getString(options, "classname", nullptr);
    if (!name) return nullptr;
    const std::string className = name;
    WidgetPropertiesReader0300 reader;
    ObjectFactory* factory = ObjectFactory::getInstance();
    ui::Widget* widget = nullptr;
    if (isKnownWidgetName(className)) {
        const std::string mapped = getGUIClassName(className);
        widget = dynamic_cast<ui::Widget*>(factory->createByClassName(mapped));
        auto* widgetReader =
            dynamic_cast<talvikstudio::WidgetReaderProtocol*>(factory->createByClassName(mapped + "Reader"));
        if (widget && widgetReader) reader.applyReaderJsonProperties(widgetReader, widget, options);
    } else if (isRegisteredWidgetClass(className)) {
        widget = dynamic_cast<ui::Widget*>(factory->createByClassName(className));
        auto* widgetReader = dynamic_cast<talvikstudio::WidgetReaderProtocol*>(
            factory->createByClassName(getWidgetReaderClassName(widget)));
        if (widget && widgetReader) {
            reader.applyReaderJsonProperties(widgetReader, widget, options);
            JsonValue custom;
            const std::string text = textOf(options, "customProperty");
            if (!parseJson(text, &custom)) custom = JsonValue();
            reader.applyCustomJsonProperties(className, widget, custom);
        }
    }
    if (!widget) return nullptr;
    const JsonValueHelper& j = jsonHelper();
    const float rotationSkewX = j.getFloat(options, "rotationSkewX"),
                rotationSkewY = j.getFloat(options, "rotationSkewY");
    const float skewX = j.getFloat(options, "skewX"), skewY = j.getFloat(options, "skewY");
    if (rotationSkewX != 0) widget->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) widget->setRotationSkewY(rotationSkewY);
    if (skewX != 0) widget->setSkewX(skewX);
    if (skewY != 0) widget->setSkewY(skewY);
    widget->setUserObject(timeline::ActionTimelineData::create(j.getInt(options, "actionTag")));
    return widget;
}

} // namespace talvik2d
