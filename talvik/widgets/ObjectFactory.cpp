#include "widgets/ObjectFactory.h"

#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/Layout.h"
#include "widgets/LoadingBar.h"
#include "widgets/RadioButton.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"
// text input
#include "widgets/TextField.h"

#include "widgets/ListView.h"
#include "widgets/PageView.h"
#include "widgets/ScrollView.h"

#include "widgets/RichText.h"
#include "widgets/TabControl.h"

namespace talvik2d {

namespace {
ObjectFactory* s_factory = nullptr;
} // namespace

ObjectFactory* ObjectFactory::getInstance() {
    if (!s_factory) {
        s_factory = new ObjectFactory();
        ui::registerWidgetClasses(s_factory);
    }
    return s_factory;
}

void ObjectFactory::destroyInstance() {
    delete s_factory;
    s_factory = nullptr;
}

Ref* ObjectFactory::createObject(const std::string& name) const {
    auto it = _types.find(name);
    if (it == _types.end() || !it->second.create) return nullptr;
    return it->second.create();
}

void ObjectFactory::registerType(const TypeRecord& record) { _types.emplace(record.className, record); }

namespace ui {

void registerWidgetClasses(ObjectFactory* factory) {
    if (!factory) return;
    const ObjectFactory::TypeRecord records[] = {
        {"Layout", [] { return static_cast<Ref*>(Layout::create()); }},
        {"Button", [] { return static_cast<Ref*>(Button::create()); }},
        {"CheckBox", [] { return static_cast<Ref*>(CheckBox::create()); }},
        {"RadioButton", [] { return static_cast<Ref*>(RadioButton::create()); }},
        {"ImageView", [] { return static_cast<Ref*>(ImageView::create()); }},
        {"LoadingBar", [] { return static_cast<Ref*>(LoadingBar::create()); }},
        {"Slider", [] { return static_cast<Ref*>(Slider::create()); }},
        {"Text", [] { return static_cast<Ref*>(Text::create()); }},
        {"TextAtlas", [] { return static_cast<Ref*>(TextAtlas::create()); }},
        {"TextBMFont", [] { return static_cast<Ref*>(TextBMFont::create()); }},
        // text input
        {"TextField", [] { return static_cast<Ref*>(TextField::create()); }},
        // scrolling widgets
        {"ScrollView", [] { return static_cast<Ref*>(ScrollView::create()); }},
        {"ListView", [] { return static_cast<Ref*>(ListView::create()); }},
        {"PageView", [] { return static_cast<Ref*>(PageView::create()); }},
        // rich text and tabs
        {"RichText", [] { return static_cast<Ref*>(RichText::create()); }},
        {"TabControl", [] { return static_cast<Ref*>(TabControl::create()); }},
        {"TabHeader", [] { return static_cast<Ref*>(TabHeader::create()); }},
    };
    for (const auto& record : records) factory->registerType(record);
}

} // namespace ui
} // namespace talvik2d
