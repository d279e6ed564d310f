#include "editor-support/scene-editor/legacy/LegacyReadHelpers.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"

#include "runtime/ReadBudget.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/WidgetPropertiesReader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "runtime/Data.h"
#include "runtime/ReadBudget.h"
#include "widgets/Widget.h"

namespace talvik2d {

namespace {

// Releases a versioned reader when the read returns.
struct ReaderHolder {
    explicit ReaderHolder(WidgetPropertiesReader* r) : reader(r) {}
    ~ReaderHolder() {
        if (reader) reader->release();
    }
    ReaderHolder(const ReaderHolder&) = delete;
    ReaderHolder& operator=(const ReaderHolder&) = delete;
    WidgetPropertiesReader* reader;
};

WidgetPropertiesReader* readerForVersion(int version) {
    if (version > 249) return new (std::nothrow) WidgetPropertiesReader0300();
    return new (std::nothrow) WidgetPropertiesReader0250();
}

} // namespace

GUIReader::GUIReader() { registerEditorTypes(); }

GUIReader* GUIReader::getInstance() {
    static GUIReader* instance = new (std::nothrow) GUIReader();
    return instance;
}

int GUIReader::parseVersion(const std::string& version) {
    if (version.size() < 7) return 0;
    static const int kWeights[4] = {1000, 100, 10, 1};
    int result = 0;
    size_t start = 0;
    for (int part = 0; part < 4 && start <= version.size(); ++part) {
        size_t end = version.find('.', start);
        if (end == std::string::npos) end = version.size();
        const std::string text = version.substr(start, end - start);
        // A part that is no number, or one too large to weigh, counts 0.
        const long value = std::strtol(text.c_str(), nullptr, 10);
        if (value > 0 && value < 100000) result += static_cast<int>(value) * kWeights[part];
        start = end + 1;
    }
    return result;
}

void GUIReader::recordDesignSize(const std::string& fileName, const Size& size) {
    _designSizes[fileName + "width"] = Value(size.width);
    _designSizes[fileName + "height"] = Value(size.height);
}

Size GUIReader::getDesignSize(const std::string& fileName) const {
    auto width = _designSizes.find(fileName + "width");
    auto height = _designSizes.find(fileName + "height");
    if (width == _designSizes.end() || height == _designSizes.end()) return Size::ZERO;
    return Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerCustomWidget(const std::string& className, Ref* handler, const CustomWidgetCallback& callback) {
    _customWidgetObjects[className] = handler;
    _customWidgetCallbacks[className] = callback;
}

Ref* GUIReader::customWidgetHandler(const std::string& className) const {
    auto found = _customWidgetObjects.find(className);
    return found == _customWidgetObjects.end() ? nullptr : found->second;
}

GUIReader::CustomWidgetCallback GUIReader::customWidgetCallback(const std::string& className) const {
    auto found = _customWidgetCallbacks.find(className);
    return found == _customWidgetCallbacks.end() ? CustomWidgetCallback() : found->second;
}

ui::Widget* GUIReader::loadWidgetFromJsonFile(const std::string& fileName) {
    LoadBudget::Scope budget;
    // The factory may have been emptied since this reader was made; its first record under a name wins.
    registerEditorTypes();
    _fileDirectory = directoryOfPath(fileName);
    JsonValue document;
    const std::string text = FileUtils::getInstance()->getStringFromFile(fileName);
    if (!parseJson(text, &document)) document = JsonValue();
    const JsonValue* version = document.find("version");
    const int number = version && version->isString() ? parseVersion(version->asString()) : 0;
    ReaderHolder holder(readerForVersion(number));
    if (!holder.reader) return nullptr;
    return holder.reader->loadWidgetFile(document, _fileDirectory, fileName);
}

ui::Widget* GUIReader::loadWidgetFromBinaryFile(const std::string& fileName) {
    LoadBudget::Scope budget;
    registerEditorTypes();
    _fileDirectory = directoryOfPath(fileName);
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull() || data.getSize() <= 0) return nullptr;
    BinaryJsonLoader loader;
    if (!loader.load(data.getBytes(), static_cast<size_t>(data.getSize()), fileName)) return nullptr;
    const BinaryJsonNode* root = loader.getRootNode();
    const int type = BinaryJsonNode::getType(root, &loader);
    if (type != BinaryJsonNode::kObject && type != BinaryJsonNode::kArray) return nullptr;
    std::string version;
    const int count = BinaryJsonNode::getChildCount(root, &loader);
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* child = BinaryJsonNode::getChild(root, i, &loader);
        if (child && std::string(BinaryJsonNode::getName(child, &loader)) == "version") {
            version = BinaryJsonNode::getValue(child, &loader);
            break;
        }
    }
    if (parseVersion(version) <= 249) return nullptr;
    ReaderHolder holder(new (std::nothrow) WidgetPropertiesReader0300());
    if (!holder.reader) return nullptr;
    ui::Widget* widget = holder.reader->loadWidgetBinaryFile(&loader, root, fileName);
    // A refused file gives nothing; the widgets made so far go with the autorelease pool.
    return loader.refused() ? nullptr : widget;
}

} // namespace talvik2d
