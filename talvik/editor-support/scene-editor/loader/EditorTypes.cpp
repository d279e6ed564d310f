#include "editor-support/scene-editor/loader/EditorTypes.h"

#include "editor-support/scene-editor/components/ComAttribute.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/components/ComAudioReader.h"
#include "editor-support/scene-editor/components/ComController.h"
#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/components/ComRender.h"
#include "editor-support/scene-editor/loader/ArmatureNodeReader.h"
#include "editor-support/scene-editor/loader/GameMapReader.h"
#include "editor-support/scene-editor/loader/GameNode3DReader.h"
#include "editor-support/scene-editor/loader/Light3DReader.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/Particle3DReader.h"
#include "editor-support/scene-editor/loader/ParticleReader.h"
#include "editor-support/scene-editor/loader/ProjectNodeReader.h"
#include "editor-support/scene-editor/loader/SingleNodeReader.h"
#include "editor-support/scene-editor/loader/Sprite3DReader.h"
#include "editor-support/scene-editor/loader/UserCameraReader.h"
#include "editor-support/scene-editor/widget-readers/ButtonReader.h"
#include "editor-support/scene-editor/widget-readers/CheckBoxReader.h"
#include "editor-support/scene-editor/widget-readers/ImageViewReader.h"
#include "editor-support/scene-editor/widget-readers/LayoutReader.h"
#include "editor-support/scene-editor/widget-readers/ListViewReader.h"
#include "editor-support/scene-editor/widget-readers/LoadingBarReader.h"
#include "editor-support/scene-editor/widget-readers/PageViewReader.h"
#include "editor-support/scene-editor/widget-readers/ScrollViewReader.h"
#include "editor-support/scene-editor/widget-readers/SliderReader.h"
#include "editor-support/scene-editor/widget-readers/SpriteReader.h"
#include "editor-support/scene-editor/widget-readers/TabControlReader.h"
#include "editor-support/scene-editor/widget-readers/TextAtlasReader.h"
#include "editor-support/scene-editor/widget-readers/TextBMFontReader.h"
#include "editor-support/scene-editor/widget-readers/TextFieldReader.h"
#include "editor-support/scene-editor/widget-readers/TextReader.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "widgets/ObjectFactory.h"
#include "widgets/TabControl.h"

namespace talvik2d {

void registerEditorTypes() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return;
    using namespace talvikstudio;
    const ObjectFactory::TypeRecord records[] = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"Node3DReader", &Node3DReader::createInstance},
        {"UserCameraReader", &UserCameraReader::createInstance},
        {"GameNode3DReader", &GameNode3DReader::createInstance},
        {"Light3DReader", &Light3DReader::createInstance},
        {"Sprite3DReader", &Sprite3DReader::createInstance},
        {"Particle3DReader", &Particle3DReader::createInstance},
        {"ComExtensionData", &ComExtensionData::createInstance},
        {"ComRender", &ComRender::createInstance},
        {"ComAttribute", &ComAttribute::createInstance},
        {"ComAudio", &ComAudio::createInstance},
        {"ComController", &ComController::createInstance},
        {"WidgetReader", &WidgetReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"TabControlReader", &TabControlReader::createInstance},
        {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
        {"BoneNodeReader", &BoneNodeReader::createInstance},
        {"SkeletonNodeReader", &SkeletonNodeReader::createInstance},
        // The factory knows the other widget classes from the start.
        {"Widget", [] { return static_cast<Ref*>(ui::Widget::create()); }},
        {"TabControl", [] { return static_cast<Ref*>(ui::TabControl::create()); }},
        {"TabHeader", [] { return static_cast<Ref*>(ui::TabHeader::create()); }},
    };
    for (const auto& record : records) factory->addType(record);
}

std::string editorGuiClassName(const std::string& name) {
    if (name == "Panel") return "Layout";
    if (name == "TextArea") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "Label") return "Text";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

talvikstudio::NodeReaderProtocol* editorNodeReader(const std::string& readerName) {
    Ref* object = ObjectFactory::getInstance()->createByClassName(readerName);
    return dynamic_cast<talvikstudio::NodeReaderProtocol*>(object);
}

unsigned editorNodeWeight(const std::string& className) {
    static const char* const kHeavy[] = {"ScrollView", "ListView",    "PageView", "TabControl", "TextField",
                                         "Particle",   "Particle3D",  "GameMap",  "TMXTiledMap", "Sprite3D",
                                         "ArmatureNode"};
    const std::string name = editorGuiClassName(className);
    for (const char* heavy : kHeavy)
        if (name == heavy) return kHeavyNodeWeight;
    return 1;
}

EditorNodeBuilder editorNodeBuilder(const std::string& className, const std::string& customClassName) {
    EditorNodeBuilder result;
    if (className == "ProjectNode") {
        result.kind = EditorNodeKind::Project;
        result.reader = talvikstudio::ProjectNodeReader::getInstance();
    } else if (className == "SimpleAudio") {
        result.kind = EditorNodeKind::AudioHolder;
        result.reader = talvikstudio::ComAudioReader::getInstance();
    } else {
        const std::string& name = customClassName.empty() ? className : customClassName;
        result.reader = editorNodeReader(editorGuiClassName(name) + "Reader");
        if (result.reader) result.kind = EditorNodeKind::Reader;
        result.weight = editorNodeWeight(name);
    }
    return result;
}

} // namespace talvik2d
