#include "editor-support/scene-editor/loader/ZXLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "ExportFormat_generated.h"
#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/components/ComAudioReader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "editor-support/scene-editor/loader/ProjectNodeReader.h"
#include "editor-support/scene-editor/loader/WidgetCallBackHandlerProtocol.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "runtime/Log.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "scene/graph/Node.h"
#include "scene/graph/SpriteFrameCache.h"
#include "widgets/Helper.h"
#include "widgets/PageView.h"
#include "widgets/Widget.h"

namespace talvik2d {

using namespace talvik2d::sceneexport;

namespace {

ZXLoader* s_loader = nullptr;
// Loads under way, and the loaders (and whether the timeline cache) ended while one was.
int s_loadDepth = 0;
bool s_endCacheAfterLoad = false;

// The converter lists a sheet once for every frame taken from it. Adding a sheet the cache holds already
// does nothing, so a name met again after its add left it loaded is passed by, unhashed and unresolved; the
// loop runs nothing else that could drop it meanwhile. A handful of sheets is remembered: most scenes use few.
void addSheets(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* sheets) {
    if (!sheets) return;
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    constexpr size_t kRemembered = 8;
    const flatbuffers::String* loaded[kRemembered];
    size_t loadedCount = 0;
    for (const flatbuffers::String* sheet : *sheets) {
        if (!sheet) continue;
        const bool known = std::any_of(loaded, loaded + loadedCount, [sheet](const flatbuffers::String* seen) {
            return seen->size() == sheet->size() && std::memcmp(seen->data(), sheet->data(), sheet->size()) == 0;
        });
        if (known) continue;
        const std::string name = sheet->str();
        if (!LoadBudget::openFile("ZXLoader", name)) return;
        cache->addSpriteFramesWithFile(name);
        if (loadedCount < kRemembered && cache->isSpriteFramesWithFileLoaded(name)) loaded[loadedCount++] = sheet;
    }
}

} // namespace

ZXLoader::ZXLoader() { init(); }

void ZXLoader::init() {
    registerEditorTypes();
    bindJsonLoaders();
}

ZXLoader* ZXLoader::getInstance() {
    if (!s_loader) s_loader = new (std::nothrow) ZXLoader();
    return s_loader;
}

namespace {
std::vector<ZXLoader*>& retiredLoaders() {
    static std::vector<ZXLoader*> retired;
    return retired;
}
} // namespace

ZXLoader::LoadScope::LoadScope() { ++s_loadDepth; }

ZXLoader::LoadScope::~LoadScope() {
    if (--s_loadDepth > 0) return;
    std::vector<ZXLoader*> retired;
    retired.swap(retiredLoaders());
    for (ZXLoader* loader : retired) delete loader;
    if (s_endCacheAfterLoad) {
        s_endCacheAfterLoad = false;
        timeline::TimelineCache::destroyInstance();
    }
}

void ZXLoader::destroyInstance() {
    if (s_loadDepth > 0) {
        // Ended from a per-node callback: the next getInstance makes a new loader, the one loading stays.
        if (s_loader) retiredLoaders().push_back(s_loader);
        s_loader = nullptr;
        s_endCacheAfterLoad = true;
        return;
    }
    delete s_loader;
    s_loader = nullptr;
    timeline::TimelineCache::destroyInstance();
}

std::string ZXLoader::fileSuffix(const std::string& filename) {
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

std::string ZXLoader::getGUIClassName(const std::string& name) { return editorGuiClassName(name); }

Node* ZXLoader::createNode(const std::string& filename) {
    const std::string suffix = fileSuffix(filename);
    ZXLoader* loader = getInstance();
    if (!loader) return nullptr;
    if (suffix == "zxb") return loader->createNodeWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson") return loader->createNodeFromJson(filename);
    return nullptr;
}

Node* ZXLoader::createNode(const std::string& filename, const ccNodeLoadCallback& callback) {
    if (fileSuffix(filename) != "zxb") return nullptr;
    return getInstance()->createNodeWithFlatBuffersFile(filename, callback);
}

namespace {
Node* sizedToVisible(Node* root) {
    if (root) {
        root->setContentSize(Director::getInstance()->getVisibleSize());
        ui::Helper::doLayout(root);
    }
    return root;
}
} // namespace

Node* ZXLoader::createNodeWithVisibleSize(const std::string& filename) { return sizedToVisible(createNode(filename)); }

Node* ZXLoader::createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback) {
    return sizedToVisible(createNode(filename, callback));
}

timeline::ActionTimeline* ZXLoader::createTimeline(const std::string& filename) {
    const std::string suffix = fileSuffix(filename);
    timeline::TimelineCache* cache = timeline::TimelineCache::getInstance();
    if (!cache) return nullptr;
    LoadReport report("ZXLoader");
    timeline::ActionTimeline* action = nullptr;
    if (suffix == "zxb") action = cache->createFromBinaryFile(filename);
    if (suffix == "json" || suffix == "ExportJson") action = cache->createFromJsonFile(filename);
    if (!action) report.failed(filename);
    return action;
}

timeline::ActionTimeline* ZXLoader::createTimeline(const Data& data, const std::string& filename) {
    const std::string suffix = fileSuffix(filename);
    timeline::TimelineCache* cache = timeline::TimelineCache::getInstance();
    if (!cache) return nullptr;
    if (suffix == "zxb") return cache->createFromBinaryBuffer(data, filename);
    if (suffix == "json" || suffix == "ExportJson") {
        const char* text = reinterpret_cast<const char*>(data.getBytes());
        return cache->createFromJsonContent(filename, text ? std::string(text, static_cast<size_t>(data.getSize()))
                                                           : std::string());
    }
    return nullptr;
}

void ZXLoader::popHandlerFor(Node* root) {
    if (!root || !dynamic_cast<WidgetCallBackHandlerProtocol*>(root) || _callbackHandlers.empty()) return;
    _callbackHandlers.popBack();
    _rootNode = _callbackHandlers.empty() ? nullptr : _callbackHandlers.back();
}

Node* ZXLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    return createNodeWithFlatBuffersFile(filename, nullptr);
}

Node* ZXLoader::createNodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback) {
    LoadScope scope;
    Node* root = nodeWithFlatBuffersFile(filename, callback);
    popHandlerFor(root);
    return root;
}

Node* ZXLoader::nodeWithFlatBuffersFile(const std::string& filename) {
    return nodeWithFlatBuffersFile(filename, nullptr);
}

Node* ZXLoader::nodeWithFlatBuffersFile(const std::string& filename, const ccNodeLoadCallback& callback) {
    LoadScope scope;
    LoadReport report("ZXLoader"); // the file, a scene it nests or an image it names
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filename);
    if (fullPath.empty()) {
        report.cannotLoad(filename);
        return nullptr;
    }
    if (!LoadBudget::openFile("ZXLoader", fullPath)) return nullptr;
    const Data data = files->getDataFromFile(fullPath);
    Node* node = loadBuffer(data, fullPath, callback);
    if (!node) report.failed(filename); // named where the buffer was found damaged
    return node;
}

Node* ZXLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    LoadScope scope;
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    if (!converter) return nullptr;
    // A project already open above this one, or too deep a chain, counts as missing.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    if (std::find(_loadingFiles.begin(), _loadingFiles.end(), fullPath) != _loadingFiles.end() ||
        static_cast<int>(_loadingFiles.size()) > kMaxNestedProjects || !LoadBudget::openFile("ZXLoader", fullPath))
        return nullptr;
    const bool wasSimulator = converter->isSimulator();
    converter->setSimulator(true);
    // Copied out: a nested project converts through the same builder while this tree is walked.
    Data data;
    if (const flatbuffers::FlatBufferBuilder* builder = converter->convertFileForSimulator(filename))
        data.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
    converter->releaseBuilder();
    converter->setSimulator(wasSimulator);
    Node* root = nullptr;
    const size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    std::unique_ptr<uint32_t[]> aligned;
    const uint8_t* bytes = size ? alignedBytes(data.getBytes(), size, &aligned) : nullptr;
    if (bytes && verifyExportBuffer(bytes, size, fullPath)) {
        const ExportRoot* exportRoot = flatbuffers::GetRoot<ExportRoot>(bytes);
        addSheets(exportRoot->textures());
        _loadingFiles.push_back(fullPath);
        root = nodeWithFlatBuffersForSimulator(exportRoot->nodeTree());
        _loadingFiles.pop_back();
    }
    _rootNode = nullptr;
    return LoadBudget::refused() ? nullptr : root;
}

Node* ZXLoader::nodeWithFlatBuffersForSimulator(const NodeTree* nodetree) {
    if (!nodetree) return nullptr;
    LoadScope scope;
    const flatbuffers::Table* data = nullptr;
    if (const Options* options = nodetree->options()) data = talvikstudio::tableOf(options->data());
    const std::string className = exportText(nodetree->classname());
    if (!LoadBudget::take("ZXLoader", editorNodeWeight(className))) return nullptr;
    Node* node = nullptr;
    if (className == "ProjectNode") {
        const auto* options = reinterpret_cast<const ProjectNodeOptions*>(data);
        const std::string nested = options ? exportText(options->fileName()) : std::string();
        timeline::ActionTimeline* action = nullptr;
        if (!nested.empty() && FileUtils::getInstance()->isFileExist(nested)) {
            node = createNodeWithFlatBuffersForSimulator(nested);
            if (node)
                if (timeline::TimelineCache* cache = timeline::TimelineCache::getInstance())
                    action = cache->createFromXmlForSimulator(nested);
        }
        // A nested project that gives no root keeps the tree's shape with a plain node.
        if (!node) node = Node::create();
        if (!node) return nullptr;
        talvikstudio::ProjectNodeReader::getInstance()->applyOptions(node, data);
        if (action) {
            action->setTimeSpeed(options ? options->innerActionSpeed() : 0.0f);
            node->runAction(action);
            action->gotoFrameAndPause(0);
        }
    } else if (className == "SimpleAudio") {
        node = Node::create();
        talvikstudio::ComAudioReader* audioReader = talvikstudio::ComAudioReader::getInstance();
        if (node && audioReader) {
            // Named as its options name it, unlike the export's walk.
            if (ComAudio* audio = audioReader->createComAudioFromOptions(data)) node->addComponent(audio);
            audioReader->applyOptions(node, data);
        }
    } else if (talvikstudio::NodeReaderProtocol* reader = editorNodeReader(getGUIClassName(className) + "Reader")) {
        node = reader->createNodeFromOptions(data);
        if (auto* widget = dynamic_cast<ui::Widget*>(node))
            bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _rootNode);
        if (node && !_rootNode) _rootNode = node;
    }
    if (!node) return nullptr;
    if (const auto* children = nodetree->children()) {
        for (const NodeTree* childTree : *children)
            if (Node* child = nodeWithFlatBuffersForSimulator(childTree)) attachChild(node, child);
    }
    return LoadBudget::refused() ? nullptr : node;
}

Node* ZXLoader::createNodeFromBuffer(const Data& data, const ccNodeLoadCallback& callback) {
    LoadScope scope;
    ZXLoader* loader = getInstance();
    if (!loader) return nullptr;
    Node* root = loader->loadBuffer(data, std::string(), callback);
    loader->popHandlerFor(root);
    return root;
}

Node* ZXLoader::loadBuffer(const Data& data, const std::string& fileKey, const ccNodeLoadCallback& callback) {
    if (data.isNull() || data.getSize() <= 0) return nullptr;
    const size_t size = static_cast<size_t>(data.getSize());
    const uint8_t* bytes = data.getBytes();
    std::unique_ptr<uint32_t[]> aligned;
    bytes = alignedBytes(bytes, size, &aligned);
    // The readers found while verifying serve the walk.
    NodeBuilderMemo memo;
    // A nested file is named by the list of files open.
    const std::string& name = fileKey.empty() && !_loadingFiles.empty() ? _loadingFiles.back() : fileKey;
    if (!bytes || !verifyExportBuffer(bytes, size, name)) {
        static const char kWhy[] = "not an editor export, or damaged";
        if (!LoadReport::explain("ZXLoader", kWhy)) log("ZXLoader: %s: %s", name.c_str(), kWhy);
        return nullptr;
    }
    const ExportRoot* root = flatbuffers::GetRoot<ExportRoot>(bytes);
    addSheets(root->textures());
    if (!fileKey.empty()) _loadingFiles.push_back(fileKey);
    Node* node = nodeWithFlatBuffers(root->nodeTree(), callback);
    if (!fileKey.empty()) _loadingFiles.pop_back();
    return node;
}

Node* ZXLoader::nodeWithFlatBuffers(const NodeTree* nodetree) { return nodeWithFlatBuffers(nodetree, nullptr); }

Node* ZXLoader::nestedProjectNode(const void* table, const ccNodeLoadCallback& callback) {
    const auto* options = static_cast<const ProjectNodeOptions*>(table);
    const std::string nested = options ? exportText(options->fileName()) : std::string();
    FileUtils* files = FileUtils::getInstance();
    Node* node = nullptr;
    timeline::ActionTimeline* action = nullptr;
    if (!nested.empty() && files->isFileExist(nested)) {
        const std::string fullPath = files->fullPathForFilename(nested);
        // A file already open above this one, or too deep a chain, counts as missing.
        const bool cyclic = std::find(_loadingFiles.begin(), _loadingFiles.end(), fullPath) != _loadingFiles.end();
        if (!cyclic && static_cast<int>(_loadingFiles.size()) <= kMaxNestedProjects &&
            LoadBudget::openFile("ZXLoader", fullPath)) {
            const Data data = files->getDataFromFile(fullPath);
            _loadingFiles.push_back(fullPath);
            node = loadBuffer(data, std::string(), callback);
            popHandlerFor(node);
            _loadingFiles.pop_back();
            if (node) action = createTimeline(data, nested);
        }
    }
    // A nested file that gives no root keeps the tree's shape with a plain node.
    if (!node) node = Node::create();
    if (!node) return nullptr;
    talvikstudio::ProjectNodeReader::getInstance()->applyOptions(node, talvikstudio::tableOf(options));
    if (action) {
        // The nested animation stands paused at its first frame, at the speed the parent file gives it.
        action->setTimeSpeed(options ? options->innerActionSpeed() : 0.0f);
        node->runAction(action);
        action->gotoFrameAndPause(0);
    }
    return node;
}

namespace {

// A page view's children are its pages and a list view's its items; what is neither is dropped.
struct ChildSink {
    explicit ChildSink(Node* parent)
        : node(parent), pages(dynamic_cast<ui::PageView*>(parent)),
          list(pages ? nullptr : dynamic_cast<ui::ListView*>(parent)) {}
    void attach(Node* child) const {
        if (pages) {
            if (auto* page = dynamic_cast<ui::Layout*>(child)) pages->addPage(page);
        } else if (list) {
            if (auto* item = dynamic_cast<ui::Widget*>(child)) list->pushBackCustomItem(item);
        } else {
            node->addChild(child);
        }
    }
    Node* node;
    ui::PageView* pages;
    ui::ListView* list;
};

// Node classes that are neither widgets nor callback handlers, by their dynamic type: most nodes of an export
// are, and the two casts that tell cost more than the rest of their walk step.
bool isPlainNodeClass(const Node* node) {
    thread_local std::vector<const std::type_info*> plain;
    const std::type_info& type = typeid(*node);
    for (const std::type_info* known : plain)
        if (*known == type) return true;
    if (dynamic_cast<const ui::Widget*>(node) || dynamic_cast<const WidgetCallBackHandlerProtocol*>(node)) return false;
    plain.push_back(&type);
    return true;
}

} // namespace

void ZXLoader::attachChild(Node* node, Node* child) { ChildSink(node).attach(child); }

Node* ZXLoader::nodeWithFlatBuffers(const NodeTree* nodetree, const ccNodeLoadCallback& callback) {
    if (!nodetree) return nullptr;
    LoadScope scope;
    const flatbuffers::Table* data = nullptr;
    if (const Options* options = nodetree->options()) data = talvikstudio::tableOf(options->data());

    const EditorNodeBuilder builder = NodeBuilderMemo::builderOf(nodetree);
    if (!LoadBudget::take("ZXLoader", builder.weight)) return nullptr;
    Node* node = nullptr;
    if (builder.kind == EditorNodeKind::Project) {
        node = nestedProjectNode(data, callback);
    } else if (builder.kind == EditorNodeKind::Reader) {
        node = builder.reader->createNodeFromOptions(data);
        if (node && !isPlainNodeClass(node)) {
            if (auto* widget = dynamic_cast<ui::Widget*>(node))
                bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _rootNode);
            if (dynamic_cast<WidgetCallBackHandlerProtocol*>(node)) {
                _callbackHandlers.pushBack(node);
                _rootNode = node;
            }
        }
    } else if (builder.kind == EditorNodeKind::AudioHolder) {
        node = Node::create();
        talvikstudio::ComAudioReader* audioReader = talvikstudio::ComAudioReader::getInstance();
        if (node && audioReader)
            if (ComAudio* audio = audioReader->createComAudioFromOptions(data)) {
                // The name under which the timeline's playable frames find it.
                audio->setName("playable_extension");
                node->addComponent(audio);
                audioReader->applyOptions(node, data);
            }
    }
    if (!node) return nullptr;

    // Leaves carry an empty list.
    const auto* children = nodetree->children();
    if (children && children->size() > 0) {
        // Each child added under a cascading parent updates all its siblings: for wide trees the cascade
        // waits until every child is in, then runs once.
        const bool suspend = children->size() > kCascadeBatchChildren;
        const bool color = suspend && node->isCascadeColorEnabled();
        const bool opacity = suspend && node->isCascadeOpacityEnabled();
        if (color) node->setCascadeColorEnabled(false);
        if (opacity) node->setCascadeOpacityEnabled(false);
        const ChildSink sink(node);
        for (const NodeTree* childTree : *children) {
            Node* child = nodeWithFlatBuffers(childTree, callback);
            if (!child) continue;
            sink.attach(child);
            if (callback) callback(child);
        }
        if (color) node->setCascadeColorEnabled(true);
        if (opacity) node->setCascadeOpacityEnabled(true);
    }
    // A load past its shared budget gives nothing, from the node where it ran out up to the root.
    return LoadBudget::refused() ? nullptr : node;
}

bool ZXLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, Node* widgetNode,
                            Node* handlerNode) {
    if (!handlerNode || callbackName.empty()) return false;
    auto* handler = dynamic_cast<WidgetCallBackHandlerProtocol*>(handlerNode);
    auto* widget = dynamic_cast<ui::Widget*>(widgetNode);
    if (!handler || !widget) return false;
    if (callbackType == "Click") {
        auto function = handler->clickCallbackFor(callbackName);
        if (!function) return false;
        widget->addClickEventListener(function);
        return true;
    }
    if (callbackType == "Touch") {
        auto function = handler->touchCallbackFor(callbackName);
        if (!function) return false;
        widget->addTouchEventListener(function);
        return true;
    }
    if (callbackType == "Event") {
        auto function = handler->eventCallbackFor(callbackName);
        if (!function) return false;
        widget->addZQSEventListener(function);
        return true;
    }
    return false;
}

} // namespace talvik2d
