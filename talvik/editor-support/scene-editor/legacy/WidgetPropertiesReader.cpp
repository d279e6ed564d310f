#include "editor-support/scene-editor/legacy/WidgetPropertiesReader.h"

#include <cstring>

#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/ReadBudget.h"
#include "scene/graph/SpriteFrameCache.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/Layout.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/ObjectFactory.h"
#include "widgets/PageView.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"
#include "widgets/TextField.h"

namespace talvik2d {

namespace {

Size windowSize() {
    Director* director = Director::getInstance();
    return director ? director->getWinSize() : Size::ZERO;
}

// The design size a file records: the window's when either side is 0 or below.
void recordDesignSize(const std::string& fileName, float width, float height) {
    GUIReader* gui = GUIReader::getInstance();
    if (!gui) return;
    gui->recordDesignSize(fileName, width <= 0 || height <= 0 ? windowSize() : Size(width, height));
}

// A root layout without a size takes the file's design size, as the file states it.
void sizeRootLayout(ui::Widget* root, float width, float height) {
    if (root && root->getContentSize().equals(Size::ZERO) && dynamic_cast<ui::Layout*>(root))
        root->setContentSize(Size(width, height));
}

JsonValue parsedCustomProperty(const char* text) {
    JsonValue document;
    if (!text || !parseJson(text, std::strlen(text), &document)) return JsonValue();
    return document;
}

} // namespace

ui::Widget* WidgetPropertiesReader::loadWidgetFile(const JsonValue& document, const std::string& fileDirectory,
                                                   const std::string& fileName) {
    _fileDirectory = fileDirectory;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (const JsonValue& sheet : json->getMember(document, "textures").items())
        if (sheet.isString() && frames && LoadBudget::openFile("GUIReader", _fileDirectory + sheet.asString()))
            frames->addSpriteFramesWithFile(_fileDirectory + sheet.asString());
    const float width = json->getFloat(document, "designWidth");
    const float height = json->getFloat(document, "designHeight");
    recordDesignSize(fileName, width, height);
    ui::Widget* root = buildWidget(json->getMember(document, "widgetTree"));
    sizeRootLayout(root, width, height);
    if (ActionManagerEx* actions = ActionManagerEx::getInstance())
        actions->initWithJson(fileName, json->getMember(document, "animation"), root);
    return root;
}

std::string WidgetPropertiesReader::mapOldClassName(const std::string& className) {
    return editorGuiClassName(className);
}

std::string WidgetPropertiesReader::readerNameForClass(const std::string& className) {
    return mapOldClassName(className) + "Reader";
}

std::string WidgetPropertiesReader::readerNameForWidget(ui::Widget* widget) {
    if (!widget) return std::string();
    if (dynamic_cast<ui::Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<ui::CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ui::ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<ui::TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<ui::TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<ui::Text*>(widget)) return "TextReader";
    if (dynamic_cast<ui::LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<ui::Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<ui::TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ui::ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<ui::PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ui::ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<ui::Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

ui::Widget* WidgetPropertiesReader::createWidgetByClassName(const std::string& className) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    return factory ? dynamic_cast<ui::Widget*>(factory->createByClassName(mapOldClassName(className))) : nullptr;
}

talvikstudio::WidgetReaderProtocol* WidgetPropertiesReader::createReaderByName(const std::string& readerName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    return factory ? dynamic_cast<talvikstudio::WidgetReaderProtocol*>(factory->createByClassName(readerName))
                   : nullptr;
}

void WidgetPropertiesReader::applyAnchorPoint(ui::Widget* widget, const JsonValue& options) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const bool hasX = json->hasMember(options, "anchorPointX");
    const bool hasY = json->hasMember(options, "anchorPointY");
    if (!widget || (!hasX && !hasY)) return;
    const Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(Vec2(hasX ? json->getFloat(options, "anchorPointX") : current.x,
                                hasY ? json->getFloat(options, "anchorPointY") : current.y));
}

void WidgetPropertiesReader::attachChild(ui::Widget* parent, ui::Widget* child) {
    if (!parent || !child) return;
    if (auto* pageView = dynamic_cast<ui::PageView*>(parent)) {
        // Only layouts can be pages; anything else is left out.
        if (dynamic_cast<ui::Layout*>(child)) pageView->addPage(child);
        return;
    }
    if (auto* listView = dynamic_cast<ui::ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    if (dynamic_cast<ui::Layout*>(parent)) {
        parent->addChild(child);
        return;
    }
    if (child->getPositionType() == ui::Widget::PositionType::PERCENT) {
        const Vec2 percent = child->getPositionPercent();
        const Vec2 anchor = parent->getAnchorPoint();
        child->setPositionPercent(Vec2(percent.x + anchor.x, percent.y + anchor.y));
    }
    const Vec2 offset = parent->getAnchorPointInPoints();
    child->setPosition(Vec2(child->getPositionX() + offset.x, child->getPositionY() + offset.y));
    parent->addChild(child);
}

// Reader 0300

ui::Widget* WidgetPropertiesReader0300::buildWidget(const JsonValue& widgetTree) {
    return buildWidgetAt(widgetTree, 0);
}

ui::Widget* WidgetPropertiesReader0300::buildWidgetAt(const JsonValue& widgetTree, int depth) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* name = json->getString(widgetTree, "classname", "");
    const std::string className = name ? name : "";
    const JsonValue& options = json->getMember(widgetTree, "options");
    ui::Widget* widget = createWidgetByClassName(className);
    talvikstudio::WidgetReaderProtocol* reader = createReaderByName(readerNameForClass(className));
    if (reader) {
        if (widget) applyReaderJsonProperties(reader, widget, options);
    } else if (widget) {
        if (talvikstudio::WidgetReaderProtocol* base = createReaderByName(readerNameForWidget(widget))) {
            applyReaderJsonProperties(base, widget, options);
            applyCustomJsonProperties(className, widget,
                                      parsedCustomProperty(json->getString(options, "customProperty", nullptr)));
        }
    }
    if (!widget || depth >= kMaxWidgetDepth) return widget;
    for (const JsonValue& element : json->getMember(widgetTree, "children").items())
        attachChild(widget, buildWidgetAt(element, depth + 1));
    return widget;
}

void WidgetPropertiesReader0300::applyReaderJsonProperties(talvikstudio::WidgetReaderProtocol* reader,
                                                           ui::Widget* widget, const JsonValue& options) {
    if (reader && widget) reader->applyJsonProperties(widget, options);
}

void WidgetPropertiesReader0300::applyCustomJsonProperties(const std::string& className, ui::Widget* widget,
                                                           const JsonValue& customProperties) {
    GUIReader* gui = GUIReader::getInstance();
    if (!gui) return;
    Ref* handler = gui->customWidgetHandler(className);
    GUIReader::CustomWidgetCallback callback = gui->customWidgetCallback(className);
    if (handler && callback) callback(handler, className, widget, customProperties);
}

void WidgetPropertiesReader0300::applyReaderBinaryProperties(talvikstudio::WidgetReaderProtocol* reader,
                                                             ui::Widget* widget, BinaryJsonLoader* loader,
                                                             const BinaryJsonNode* options) {
    if (reader && widget) reader->applyBinaryJsonProperties(widget, loader, options);
}

ui::Widget* WidgetPropertiesReader0300::buildWidgetFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node) {
    _binaryWidgetsLeft = kMaxBinaryWidgets;
    return buildWidgetFromBinaryAt(loader, node, 0);
}

ui::Widget* WidgetPropertiesReader0300::buildWidgetFromBinaryAt(BinaryJsonLoader* loader, const BinaryJsonNode* node,
                                                                int depth) {
    if (_binaryWidgetsLeft <= 0) {
        if (_binaryWidgetsLeft == 0)
            log("GUIReader: more than %d widgets in one file; the rest are left out", kMaxBinaryWidgets);
        _binaryWidgetsLeft = -1;
        return nullptr;
    }
    std::string className;
    ui::Widget* widget = nullptr;
    const BinaryJsonNode* children = nullptr;
    const BinaryJsonNode* options = nullptr;
    talvikstudio::forEachBinaryJsonChild(loader, node,
                                         [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                                             if (key == "classname") {
                                                 if (*value) {
                                                     className = value;
                                                     widget = createWidgetByClassName(className);
                                                     if (widget) --_binaryWidgetsLeft;
                                                     // A heavy widget weighs what it costs to build.
                                                     if (widget && !loader->take(editorNodeWeight(
                                                                       mapOldClassName(className)) - 1))
                                                         widget = nullptr;
                                                 }
                                             } else if (key == "children") {
                                                 children = child;
                                             } else if (key == "options") {
                                                 options = child;
                                             }
                                         });
    talvikstudio::WidgetReaderProtocol* reader = createReaderByName(readerNameForClass(className));
    if (reader) {
        if (widget && options) applyReaderBinaryProperties(reader, widget, loader, options);
    } else {
        talvikstudio::WidgetReaderProtocol* base = createReaderByName(readerNameForWidget(widget));
        if (widget && base && options) {
            applyReaderBinaryProperties(base, widget, loader, options);
            const char* custom = nullptr;
            talvikstudio::forEachBinaryJsonChild(loader, options,
                                                 [&](const BinaryJsonNode*, const std::string& key, const char* value) {
                                                     if (key == "customProperty" && !custom) custom = value;
                                                 });
            applyCustomJsonProperties(className, widget, parsedCustomProperty(custom));
        }
    }
    if (!widget || !children || depth >= kMaxWidgetDepth ||
        BinaryJsonNode::getType(children, loader) != BinaryJsonNode::kArray)
        return widget;
    const int count = BinaryJsonNode::getChildCount(children, loader);
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* element = BinaryJsonNode::getChild(children, i, loader);
        if (!element || BinaryJsonNode::getType(element, loader) != BinaryJsonNode::kObject) continue;
        attachChild(widget, buildWidgetFromBinaryAt(loader, element, depth + 1));
    }
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::loadWidgetBinaryFile(BinaryJsonLoader* loader, const BinaryJsonNode* root,
                                                             const std::string& fileName) {
    talvikstudio::WidgetReader* text = talvikstudio::WidgetReader::getInstance();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    float width = 0, height = 0;
    ui::Widget* widget = nullptr;
    talvikstudio::forEachBinaryJsonChild(
        loader, root, [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
            if (key == "textures") {
                // Stored names are taken as they stand: the binary form does not prefix the directory.
                talvikstudio::forEachBinaryJsonChild(loader, child,
                                                     [&](const BinaryJsonNode*, const std::string&, const char* sheet) {
                                                         if (frames && LoadBudget::openFile("GUIReader", sheet))
                                                             frames->addSpriteFramesWithFile(sheet);
                                                     });
            } else if (key == "designWidth") {
                width = text->floatFromText(value);
            } else if (key == "designHeight") {
                height = text->floatFromText(value);
            } else if (key == "widgetTree") {
                recordDesignSize(fileName, width, height);
                if (BinaryJsonNode::getType(child, loader) == BinaryJsonNode::kObject) {
                    widget = buildWidgetFromBinary(loader, child);
                    sizeRootLayout(widget, width, height);
                }
            }
        });
    const BinaryJsonNode* animation = nullptr;
    talvikstudio::forEachBinaryJsonChild(loader, root,
                                         [&](const BinaryJsonNode* child, const std::string& key, const char*) {
                                             if (key == "animation" && !animation) animation = child;
                                         });
    // A file refused on the way keeps no actions either, so the manager hears of it too.
    if (animation || loader->refused())
        if (ActionManagerEx* actions = ActionManagerEx::getInstance())
            actions->initWithBinary(fileName, widget, loader, animation);
    return widget;
}

} // namespace talvik2d
