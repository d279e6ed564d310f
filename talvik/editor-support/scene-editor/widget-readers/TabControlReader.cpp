#include "editor-support/scene-editor/widget-readers/TabControlReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "editor-support/scene-editor/widget-readers/CheckBoxReader.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "widgets/Layout.h"
#include "widgets/TabControl.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> TabControlReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    int place = 0, width = 50, height = 20, selected = 0;
    float zoom = 0;
    bool ignoreTextureSize = true;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* name = attr->Name();
        const char* value = attr->Value();
        if (isWord(name, "HeaderPlace"))
            place = isWord(value, "TOP")      ? 0
                    : isWord(value, "LEFT")   ? 1
                    : isWord(value, "BOTTOM") ? 2
                    : isWord(value, "RIGHT")  ? 3
                                              : place;
        else if (isWord(name, "HeaderWidth"))
            width = xmlInt(value);
        else if (isWord(name, "HeaderHeight"))
            height = xmlInt(value);
        else if (isWord(name, "SelectedTabZoom"))
            zoom = xmlFloat(value);
        else if (isWord(name, "SelectedTabIndex"))
            selected = xmlInt(value);
        else if (isWord(name, "IgnoreHeaderTextureSize"))
            ignoreTextureSize = xmlFlag(value);
    }
    std::vector<flatbuffers::Offset<TabItemOption>> tabs;
    if (const tinyxml2::XMLElement* children = element->FirstChildElement("Children")) {
        for (const tinyxml2::XMLElement* tab = children->FirstChildElement(); tab; tab = tab->NextSiblingElement()) {
            const char* ctype = tab->Attribute("ctype");
            if (!ctype) continue;
            if (!isWord(ctype, "TabItemObjectData")) break;
            tabs.push_back(
                flatbuffers::Offset<TabItemOption>(TabItemReader::getInstance()->buildTabItemOption(tab, builder).o));
        }
    }
    auto tabList = builder->CreateVector(tabs);
    return tableOffset(CreateTabControlOption(*builder, flatbuffers::Offset<WidgetOptions>(nodeOptions.o), place, width,
                                              height, zoom, selected, ignoreTextureSize, tabList));
}

flatbuffers::Offset<flatbuffers::Table> TabItemReader::buildTabItemOption(const tinyxml2::XMLElement* tab,
                                                                          flatbuffers::FlatBufferBuilder* builder) {
    flatbuffers::Offset<flatbuffers::Table> header;
    const tinyxml2::XMLElement* container = nullptr;
    const tinyxml2::XMLElement* children = nullptr;
    for (const tinyxml2::XMLElement* child = tab->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isWord(child->Name(), "Header"))
            header = TabHeaderReader::getInstance()->buildOptions(child, builder);
        else if (isWord(child->Name(), "Container"))
            container = child;
        else if (isWord(child->Name(), "Children"))
            children = child;
    }
    flatbuffers::Offset<flatbuffers::Table> tree;
    if (container) {
        // The tab's content nodes become the container's children; the container is always a panel.
        auto* editable = const_cast<tinyxml2::XMLElement*>(container);
        if (children) editable->InsertEndChild(const_cast<tinyxml2::XMLElement*>(children));
        tree = EditorXmlConverter::getInstance()->convertNodeTree(container, "PanelObjectData");
    }
    TabItemOptionBuilder item(*builder);
    if (!tree.IsNull()) item.add_container(flatbuffers::Offset<NodeTree>(tree.o));
    if (!header.IsNull()) item.add_header(flatbuffers::Offset<TabHeaderOption>(header.o));
    return tableOffset(item.Finish());
}

flatbuffers::Offset<flatbuffers::Table> TabHeaderReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    int fontSize = 12;
    std::string title;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (isWord(attr->Name(), "FontSize"))
            fontSize = xmlInt(attr->Value());
        else if (isWord(attr->Name(), "TitleText"))
            title = attr->Value();
    }
    ColorFields color;
    ResourceFields font, images[5];
    static const char* const kImageElements[5] = {"NormalBackFileData", "PressedBackFileData", "DisableBackFileData",
                                                  "NodeNormalFileData", "NodeDisableFileData"};
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isWord(child->Name(), "TextColor")) {
            readColorElement(child, &color);
            color.a = 255;
        } else if (isWord(child->Name(), "FontResource")) {
            readResourceElement(child, &font, false);
        } else {
            for (int i = 0; i < 5; ++i)
                if (isWord(child->Name(), kImageElements[i])) readResourceElement(child, &images[i]);
        }
    }
    auto fontData = writeResource(builder, font);
    flatbuffers::Offset<ResourceData> imageData[5];
    for (int i = 0; i < 5; ++i) imageData[i] = writeResource(builder, images[i]);
    auto titleOffset = builder->CreateString(title);
    const ColorStruct textColor(255, color.r, color.g, color.b);
    return tableOffset(CreateTabHeaderOption(*builder, flatbuffers::Offset<WidgetOptions>(nodeOptions.o), fontData,
                                             fontSize, titleOffset, &textColor, imageData[0], imageData[1],
                                             imageData[2], imageData[3], imageData[4]));
}

void TabHeaderReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* header = dynamic_cast<ui::TabHeader*>(node);
    const auto* options = optionsAs<TabHeaderOption>(table);
    if (!header || !options) return;
    header->setTitleFontSize(static_cast<float>(options->fontSize()));
    header->setTitleText(fieldText(options->titleText()));
    if (const ColorStruct* color = options->textColor())
        header->setTitleColor(Rgba8Color(color->r(), color->g(), color->b(), color->a()));
    const std::string fontPath = resourcePath(options->fontRes());
    if (!fontPath.empty() && FileUtils::getInstance()->isFileExist(fontPath)) header->setTitleFontName(fontPath);
    const ResourceData* images[] = {options->normalBackFile(), options->pressedBackFile(), options->crossNormalFile(),
                                    options->disableBackFile(), options->crossDisableFile()};
    for (int i = 0; i < 5; ++i) {
        std::string path;
        int type = 0;
        if (loadableResource(images[i], &path, &type))
            loadCheckButtonImage(header, i, path, static_cast<TextureType>(type));
    }
}

Node* TabHeaderReader::createNodeFromOptions(const flatbuffers::Table* table) {
    ui::TabHeader* header = ui::TabHeader::create();
    if (!header) return nullptr;
    applyOptions(header, table);
    if (const auto* options = optionsAs<TabHeaderOption>(table))
        WidgetReader::getInstance()->WidgetReader::applyOptions(header, tableOf(options->nodeOptions()));
    return header;
}

bool TabHeaderReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<TabHeaderOption>(verifier, options);
}

void TabControlReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* control = dynamic_cast<ui::TabControl*>(node);
    const auto* options = optionsAs<TabControlOption>(table);
    if (!control || !options) return;
    control->ignoreHeadersTextureSize(options->ignoreHeaderTextureSize());
    const int place = options->headerPlace();
    control->setHeaderDockPlace(place >= 0 && place <= 3 ? static_cast<ui::TabControl::Dock>(place)
                                                         : ui::TabControl::Dock::TOP);
    control->setHeaderWidth(static_cast<float>(options->headerWidth()));
    control->setHeaderHeight(static_cast<float>(options->headerHeight()));
    control->setHeaderSelectedZoom(options->selectedTabZoom());
    if (const auto* tabs = options->tabItems()) {
        for (const TabItemOption* tab : *tabs) {
            // A tab needs both parts; one that lacks either, or whose parts cannot be built, is left out.
            if (!tab || !tab->header() || !tab->container()) continue;
            Node* headerNode = TabHeaderReader::getInstance()->createNodeFromOptions(tableOf(tab->header()));
            Node* containerNode = ZXLoader::getInstance()->nodeWithFlatBuffers(tab->container());
            auto* header = dynamic_cast<ui::TabHeader*>(headerNode);
            auto* container = dynamic_cast<ui::Layout*>(containerNode);
            if (!header || !container) continue;
            control->insertTab(static_cast<int>(control->getTabCount()), header, container);
        }
    }
    control->setSelectTab(options->selectedTabIndex());
}

Node* TabControlReader::createNodeFromOptions(const flatbuffers::Table* table) {
    ui::TabControl* control = ui::TabControl::create();
    if (!control) return nullptr;
    applyOptions(control, table);
    if (const auto* options = optionsAs<TabControlOption>(table))
        WidgetReader::getInstance()->WidgetReader::applyOptions(control, tableOf(options->nodeOptions()));
    return control;
}

bool TabControlReader::verifyOptions(flatbuffers::Verifier& v, const flatbuffers::Table* table) const {
    if (!table) return true;
    const auto* options = optionsAs<TabControlOption>(table);
    // The containers are whole node trees: each is checked as the loader will read it.
    if (!table->VerifyTableStart(v) || !table->VerifyOffset(v, TabControlOption::VT_NODEOPTIONS) ||
        !v.VerifyTable(options->nodeOptions()) ||
        !table->VerifyField<int32_t>(v, TabControlOption::VT_HEADERPLACE, 4) ||
        !table->VerifyField<int32_t>(v, TabControlOption::VT_HEADERWIDTH, 4) ||
        !table->VerifyField<int32_t>(v, TabControlOption::VT_HEADERHEIGHT, 4) ||
        !table->VerifyField<float>(v, TabControlOption::VT_SELECTEDTABZOOM, 4) ||
        !table->VerifyField<int32_t>(v, TabControlOption::VT_SELECTEDTABINDEX, 4) ||
        !table->VerifyField<uint8_t>(v, TabControlOption::VT_IGNOREHEADERTEXTURESIZE, 1) ||
        !table->VerifyOffset(v, TabControlOption::VT_TABITEMS) || !v.VerifyVector(options->tabItems()))
        return false;
    if (const auto* tabs = options->tabItems()) {
        for (flatbuffers::uoffset_t i = 0; i < tabs->size(); ++i) {
            const TabItemOption* tab = tabs->Get(i);
            const flatbuffers::Table* item = tableOf(tab);
            if (!item->VerifyTableStart(v) || !item->VerifyOffset(v, TabItemOption::VT_HEADER) ||
                !v.VerifyTable(tab->header()) || !item->VerifyOffset(v, TabItemOption::VT_CONTAINER) ||
                !verifyNodeTree(v, tab->container()) || !v.EndTable())
                return false;
        }
    }
    return v.EndTable();
}

} // namespace talvikstudio
