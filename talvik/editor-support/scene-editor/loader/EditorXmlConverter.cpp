#include "editor-support/scene-editor/loader/EditorXmlConverter.h"

#include "editor-support/scene-editor/components/ComAudioReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "ExportFormat_generated.h"
#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ProjectNodeReader.h"
#include "runtime/Log.h"
#include "widgets/ObjectFactory.h"

namespace talvik2d {

using namespace talvik2d::sceneexport;
using talvikstudio::xmlAttribute;
using talvikstudio::xmlFlag;
using talvikstudio::xmlFloat;
using talvikstudio::xmlInt;

namespace {

template <class T> flatbuffers::Offset<flatbuffers::Table> asTable(flatbuffers::Offset<T> offset) {
    return flatbuffers::Offset<flatbuffers::Table>(offset.o);
}
template <class T> flatbuffers::Offset<T> as(flatbuffers::Offset<flatbuffers::Table> offset) {
    return flatbuffers::Offset<T>(offset.o);
}

bool is(const char* name, const char* word) { return name && std::strcmp(name, word) == 0; }

// The loader reads a node's options as the table of its custom class's reader when there is one: whether that
// reader accepts the options just written, checked in place in the builder's finished tail.
bool customReaderAccepts(flatbuffers::FlatBufferBuilder& b, const std::string& className, const char* customClassName,
                         flatbuffers::Offset<flatbuffers::Table> data) {
    const EditorNodeBuilder loaderSide = editorNodeBuilder(className, customClassName);
    if (!loaderSide.reader || data.IsNull() ||
        loaderSide.reader == editorNodeReader(editorGuiClassName(className) + "Reader"))
        return true;
    const uint8_t* start = b.GetCurrentBufferPointer();
    const size_t size = b.GetSize();
    // The tail's start is aligned from the end, not from itself.
    flatbuffers::Verifier::Options options;
    options.check_alignment = false;
    options.max_depth = kExportMaxTableDepth;
    flatbuffers::Verifier verifier(start, size, options);
    return loaderSide.reader->verifyOptions(verifier,
                                            reinterpret_cast<const flatbuffers::Table*>(start + size - data.o));
}

} // namespace

EditorXmlConverter* EditorXmlConverter::getInstance() {
    static EditorXmlConverter* instance = new (std::nothrow) EditorXmlConverter();
    return instance;
}

EditorXmlConverter::EditorXmlConverter() { registerEditorTypes(); }

std::string EditorXmlConverter::getGUIClassName(const std::string& name) { return editorGuiClassName(name); }

int EditorXmlConverter::getResourceType(const std::string& word) const {
    if (word == "Normal" || word == "Default") return 0;
    if (word == "MarkedSubImage") return _simulatorFlag ? 0 : 1;
    return 1;
}

void EditorXmlConverter::addTextureFile(const std::string& plist) {
    if (_builder) _textureFiles.push_back(_builder->CreateString(plist));
}

void EditorXmlConverter::releaseBuilder() { _builder.reset(); }

flatbuffers::FlatBufferBuilder* EditorXmlConverter::convertFileForSimulator(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    return convertText(files->getStringFromFile(files->fullPathForFilename(fileName)), true);
}

flatbuffers::FlatBufferBuilder* EditorXmlConverter::convertFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    return convertText(files->getStringFromFile(files->fullPathForFilename(fileName)), false);
}

flatbuffers::FlatBufferBuilder* EditorXmlConverter::convertText(const std::string& text, bool forSimulator) {
    if (text.empty()) return nullptr;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return nullptr;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) return nullptr;

    // Down the first children, across to siblings, until the attribute-less "Content" that holds the project.
    const tinyxml2::XMLElement* project = nullptr;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e;) {
        if (is(e->Name(), "PropertyGroup")) {
            if (const char* version = e->Attribute("Version")) _version = version;
        }
        if (is(e->Name(), "Content") && !e->FirstAttribute()) {
            project = e;
            break;
        }
        e = e->FirstChildElement() ? e->FirstChildElement() : e->NextSiblingElement();
    }
    if (!project) return nullptr;

    _builder.reset(new (std::nothrow) flatbuffers::FlatBufferBuilder(1024));
    if (!_builder) return nullptr;
    _textureFiles.clear();
    _texturePngFiles.clear();
    std::string rootType = "NodeObjectData";
    flatbuffers::Offset<NodeAction> action;
    flatbuffers::Offset<NodeTree> nodeTree;
    std::vector<flatbuffers::Offset<AnimationInfoTable>> animations;
    for (const tinyxml2::XMLElement* e = project->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (is(e->Name(), "Animation")) {
            action = as<NodeAction>(convertNodeAction(e));
        } else if (is(e->Name(), "ObjectData")) {
            if (const char* ctype = e->Attribute("ctype")) rootType = ctype;
            if (rootType == "GameNodeObjectData" || rootType == "GameLayerObjectData") rootType = "NodeObjectData";
            nodeTree = as<NodeTree>(convertNode(e, rootType, forSimulator));
        } else if (is(e->Name(), "AnimationList")) {
            for (const tinyxml2::XMLElement* info = e->FirstChildElement(); info; info = info->NextSiblingElement())
                animations.push_back(as<AnimationInfoTable>(convertAnimationInfo(info)));
        }
    }
    flatbuffers::FlatBufferBuilder& b = *_builder;
    auto version = b.CreateString(_version);
    auto textures = b.CreateVector(_textureFiles);
    auto texturesPng = b.CreateVector(_texturePngFiles);
    auto animationList = b.CreateVector(animations);
    b.Finish(CreateExportRoot(b, version, textures, texturesPng, nodeTree, action, animationList));
    _textureFiles.clear();
    _texturePngFiles.clear();
    return _builder.get();
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertNodeTree(const tinyxml2::XMLElement* element,
                                                                            const std::string& typeWord) {
    return convertNode(element, typeWord, false);
}

flatbuffers::Offset<flatbuffers::Table>
EditorXmlConverter::convertNodeTreeForSimulator(const tinyxml2::XMLElement* element, const std::string& typeWord) {
    return convertNode(element, typeWord, true);
}

flatbuffers::Offset<flatbuffers::Table>
EditorXmlConverter::convertNode(const tinyxml2::XMLElement* element, const std::string& typeWord, bool forSimulator) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    const size_t cut = typeWord.find("ObjectData");
    const std::string className = cut == std::string::npos ? typeWord : typeWord.substr(0, cut);

    bool haveOptions = false;
    flatbuffers::Offset<flatbuffers::Table> data;
    if (className == "ProjectNode") {
        haveOptions = true;
        data = forSimulator ? convertProjectNodeOptionsForSimulator(element)
                            : talvikstudio::ProjectNodeReader::getInstance()->buildOptions(element, &b);
    } else if (className == "SimpleAudio") {
        haveOptions = true;
        data = talvikstudio::ComAudioReader::getInstance()->buildOptions(element, &b);
    } else if (talvikstudio::NodeReaderProtocol* reader = editorNodeReader(getGUIClassName(className) + "Reader")) {
        haveOptions = true;
        data = reader->buildOptions(element, &b);
    }
    const char* customClassName = xmlAttribute(element, "CustomClassName", "");
    if (haveOptions && *customClassName && !customReaderAccepts(b, className, customClassName, data)) {
        log("EditorXmlConverter: a node of class %s is left out: the reader of its custom class %s cannot read its "
            "options",
            className.c_str(), customClassName);
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    flatbuffers::Offset<Options> options;
    if (haveOptions) options = CreateOptions(b, as<OptionsData>(data));

    std::vector<flatbuffers::Offset<NodeTree>> children;
    if (const tinyxml2::XMLElement* list = element->FirstChildElement("Children")) {
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* ctype = child->Attribute("ctype");
            const auto tree = as<NodeTree>(convertNode(child, ctype ? ctype : "NodeObjectData", forSimulator));
            if (!tree.IsNull()) children.push_back(tree);
        }
    }
    auto classOffset = b.CreateString(className);
    auto customOffset = b.CreateString(customClassName);
    auto childrenOffset = b.CreateVector(children);
    return asTable(CreateNodeTree(b, classOffset, childrenOffset, options, customOffset));
}

flatbuffers::Offset<flatbuffers::Table>
EditorXmlConverter::convertProjectNodeOptionsForSimulator(const tinyxml2::XMLElement* element) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    auto nodeOptions = talvikstudio::NodeReader::getInstance()->buildWidgetOptions(element, &b);
    const float speed = xmlFloat(xmlAttribute(element, "InnerActionSpeed", "1"));
    std::string fileName;
    for (const tinyxml2::XMLElement* data = element->FirstChildElement("FileData"); data;
         data = data->NextSiblingElement("FileData")) {
        if (const char* path = data->Attribute("Path")) fileName = path;
    }
    auto fileOffset = b.CreateString(fileName);
    return asTable(CreateProjectNodeOptions(b, nodeOptions, fileOffset, speed));
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertNodeAction(const tinyxml2::XMLElement* element) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    const int32_t duration = xmlInt(element->Attribute("Duration"));
    const float speed = xmlFloat(element->Attribute("Speed"));
    const char* current = xmlAttribute(element, "ActivedAnimationName", "");
    std::vector<flatbuffers::Offset<TimelineTable>> timelines;
    for (const tinyxml2::XMLElement* t = element->FirstChildElement(); t; t = t->NextSiblingElement())
        timelines.push_back(as<TimelineTable>(convertTimeline(t)));
    auto name = b.CreateString(current);
    auto list = b.CreateVector(timelines);
    return asTable(CreateNodeAction(b, duration, speed, list, name));
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertTimeline(const tinyxml2::XMLElement* element) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    const int32_t actionTag = xmlInt(element->Attribute("ActionTag"));
    const std::string property = xmlAttribute(element, "Property", "");
    std::vector<flatbuffers::Offset<FrameTable>> frames;
    for (const tinyxml2::XMLElement* f = element->FirstChildElement(); f; f = f->NextSiblingElement())
        frames.push_back(as<FrameTable>(convertFrame(property, f)));
    auto propertyOffset = b.CreateString(property);
    auto list = b.CreateVector(frames);
    return asTable(CreateTimelineTable(b, propertyOffset, actionTag, list));
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertFrame(const std::string& property,
                                                                         const tinyxml2::XMLElement* f) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    const int32_t index = xmlInt(f->Attribute("FrameIndex"));
    const bool tween = xmlFlag(xmlAttribute(f, "Tween", "True"));
    auto easing = [&] { return as<EasingData>(convertEasingData(f->FirstChildElement())); };
    if (property == "VisibleForFrame") {
        auto e = easing();
        auto frame = CreateBoolFrameTable(b, index, tween, xmlFlag(xmlAttribute(f, "Value", "True")), e);
        return asTable(CreateFrameTable(b, 0, 0, 0, 0, 0, 0, frame));
    }
    if (property == "Position" || property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        const Vec2Struct value(xmlFloat(f->Attribute("X")), xmlFloat(f->Attribute("Y")));
        auto e = easing();
        if (property == "Position")
            return asTable(CreateFrameTable(b, CreatePointFrameTable(b, index, tween, &value, e)));
        return asTable(CreateFrameTable(b, 0, CreateScaleFrameTable(b, index, tween, &value, e)));
    }
    if (property == "CColor") {
        uint8_t r = 0, g = 0, bl = 0;
        for (const tinyxml2::XMLElement* c = f->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (const char* v = c->Attribute("R")) r = static_cast<uint8_t>(xmlInt(v));
            if (const char* v = c->Attribute("G")) g = static_cast<uint8_t>(xmlInt(v));
            if (const char* v = c->Attribute("B")) bl = static_cast<uint8_t>(xmlInt(v));
        }
        const ColorStruct color(255, r, g, bl);
        auto e = easing();
        return asTable(CreateFrameTable(b, 0, 0, CreateColorFrameTable(b, index, tween, &color, e)));
    }
    if (property == "FileData") {
        std::string path, plist;
        int type = 0;
        for (const tinyxml2::XMLElement* c = f->FirstChildElement(); c; c = c->NextSiblingElement()) {
            for (const tinyxml2::XMLAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
                if (is(a->Name(), "Path"))
                    path = a->Value();
                else if (is(a->Name(), "Type"))
                    type = getResourceType(a->Value());
                else if (is(a->Name(), "Plist"))
                    plist = a->Value();
            }
            if (type == 1) addTextureFile(plist);
        }
        auto pathOffset = b.CreateString(path);
        auto plistOffset = b.CreateString(plist);
        auto resource = CreateResourceData(b, pathOffset, plistOffset, type);
        auto e = easing();
        return asTable(CreateFrameTable(b, 0, 0, 0, CreateTextureFrameTable(b, index, tween, resource, e)));
    }
    if (property == "FrameEvent") {
        auto value = b.CreateString(xmlAttribute(f, "Value", ""));
        auto e = easing();
        return asTable(CreateFrameTable(b, 0, 0, 0, 0, CreateEventFrameTable(b, index, tween, value, e)));
    }
    if (property == "Alpha" || property == "ZOrder") {
        auto e = easing();
        auto frame = CreateIntFrameTable(b, index, tween, xmlInt(f->Attribute("Value")), e);
        return asTable(CreateFrameTable(b, 0, 0, 0, 0, 0, frame));
    }
    if (property == "ActionValue") {
        int32_t type = 0;
        const char* word = xmlAttribute(f, "InnerActionType", "");
        if (is(word, "LoopAction"))
            type = 0;
        else if (is(word, "NoLoopAction"))
            type = 1;
        else if (is(word, "SingleFrame"))
            type = 2;
        // Spelt as the editor writes it.
        auto name = b.CreateString(xmlAttribute(f, "CurrentAniamtionName", ""));
        const int32_t single = xmlInt(f->Attribute("SingleFrameIndex"));
        auto e = easing();
        auto frame = CreateInnerActionFrameTable(b, index, tween, type, name, single, e);
        return asTable(CreateFrameTable(b, 0, 0, 0, 0, 0, 0, 0, frame));
    }
    if (property == "BlendFunc") {
        const BlendFuncStruct blend(xmlInt(xmlAttribute(f, "Src", "1")), xmlInt(xmlAttribute(f, "Dst", "771")));
        auto frame = CreateBlendFrameTable(b, index, tween, &blend, 0);
        return asTable(CreateFrameTable(b, 0, 0, 0, 0, 0, 0, 0, 0, frame));
    }
    // No reader looks at the frames of another property; each is still a valid table.
    return asTable(CreateFrameTable(b));
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertEasingData(const tinyxml2::XMLElement* element) {
    if (!element) return 0;
    flatbuffers::FlatBufferBuilder& b = *_builder;
    const int32_t type = element->Attribute("Type") ? xmlInt(element->Attribute("Type")) : -1;
    std::vector<Vec2Struct> points;
    if (const tinyxml2::XMLElement* list = element->FirstChildElement()) {
        for (const tinyxml2::XMLElement* p = list->FirstChildElement(); p; p = p->NextSiblingElement())
            points.emplace_back(xmlFloat(p->Attribute("X")), xmlFloat(p->Attribute("Y")));
    }
    auto vector = b.CreateVectorOfStructs(points);
    return asTable(CreateEasingData(b, type, vector));
}

flatbuffers::Offset<flatbuffers::Table> EditorXmlConverter::convertAnimationInfo(const tinyxml2::XMLElement* element) {
    flatbuffers::FlatBufferBuilder& b = *_builder;
    auto name = b.CreateString(xmlAttribute(element, "Name", ""));
    return asTable(CreateAnimationInfoTable(b, name, xmlInt(element->Attribute("StartIndex")),
                                            xmlInt(element->Attribute("EndIndex"))));
}

} // namespace talvik2d
