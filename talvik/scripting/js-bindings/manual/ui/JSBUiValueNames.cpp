// The widgets' enumerations by name for scripts, so that a layout says CENTER_HORIZONTAL instead of a guessed 2.
// Each kind is an object under the class that declares it, named as its header names it
// (zqui.ListView.Gravity.LEFT), and every class sees its bases' kinds as C++ does (zqui.ListView.Direction);
// a name is also given on the class itself (zqui.LinearLayoutParameter.CENTER_HORIZONTAL) unless two kinds the
// class sees give it different numbers (zqui.ListView.LEFT: a gravity of 0 or a magnetic type of 3).
#include "ui_places.hpp"

#include <jsfriendapi.h>

#include <map>
#include <string>
#include <vector>

#include "scene/text/Label.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/EditBox.h"
#include "widgets/Layout.h"
#include "widgets/LayoutComponent.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/PageView.h"
#include "widgets/RadioButton.h"
#include "widgets/RichText.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"
#include "widgets/TabControl.h"
#include "widgets/Text.h"
#include "widgets/TextField.h"
#include "widgets/Widget.h"

namespace talvik2d {

namespace uimanual {

namespace {

struct ValueName {
    const char* name;
    int value;
};

struct ValueKind {
    const char* owner; // the zqui class whose header declares it
    const char* kind;  // null: an unnamed enumeration, given on the class only
    std::vector<ValueName> values;
};

template <typename E> constexpr int n(E value) { return static_cast<int>(value); }

const std::vector<ValueKind>& kinds() {
    using W = ui::Widget;
    using L = ui::Layout;
    using LP = ui::LinearLayoutParameter;
    using RP = ui::RelativeLayoutParameter;
    using RA = RP::Align;
    using SV = ui::ScrollView;
    using LV = ui::ListView;
    using EB = ui::EditBox;
    // The engine's own text alignments, given to the widgets that take them.
    static const std::vector<ValueName> horizontal = {
        {"LEFT", n(TextHAlignment::LEFT)}, {"CENTER", n(TextHAlignment::CENTER)}, {"RIGHT", n(TextHAlignment::RIGHT)}};
    static const std::vector<ValueName> vertical = {
        {"TOP", n(TextVAlignment::TOP)}, {"CENTER", n(TextVAlignment::CENTER)}, {"BOTTOM", n(TextVAlignment::BOTTOM)}};
    static const std::vector<ValueKind> table = {
        {"Widget",
         "FocusDirection",
         {{"LEFT", n(W::FocusDirection::LEFT)},
          {"RIGHT", n(W::FocusDirection::RIGHT)},
          {"UP", n(W::FocusDirection::UP)},
          {"DOWN", n(W::FocusDirection::DOWN)}}},
        {"Widget",
         "PositionType",
         {{"ABSOLUTE", n(W::PositionType::ABSOLUTE)}, {"PERCENT", n(W::PositionType::PERCENT)}}},
        {"Widget", "SizeType", {{"ABSOLUTE", n(W::SizeType::ABSOLUTE)}, {"PERCENT", n(W::SizeType::PERCENT)}}},
        {"Widget",
         "TouchEventType",
         {{"BEGAN", n(W::TouchEventType::BEGAN)},
          {"MOVED", n(W::TouchEventType::MOVED)},
          {"ENDED", n(W::TouchEventType::ENDED)},
          {"CANCELED", n(W::TouchEventType::CANCELED)}}},
        {"Widget", "TextureResType", {{"LOCAL", n(W::TextureResType::LOCAL)}, {"PLIST", n(W::TextureResType::PLIST)}}},
        {"Widget",
         "BrightStyle",
         {{"NONE", n(W::BrightStyle::NONE)},
          {"NORMAL", n(W::BrightStyle::NORMAL)},
          {"HIGHLIGHT", n(W::BrightStyle::HIGHLIGHT)}}},
        {"Layout",
         "Type",
         {{"ABSOLUTE", n(L::Type::ABSOLUTE)},
          {"VERTICAL", n(L::Type::VERTICAL)},
          {"HORIZONTAL", n(L::Type::HORIZONTAL)},
          {"RELATIVE", n(L::Type::RELATIVE)}}},
        {"Layout",
         "ClippingType",
         {{"STENCIL", n(L::ClippingType::STENCIL)}, {"SCISSOR", n(L::ClippingType::SCISSOR)}}},
        {"Layout",
         "BackGroundColorType",
         {{"NONE", n(L::BackGroundColorType::NONE)},
          {"SOLID", n(L::BackGroundColorType::SOLID)},
          {"GRADIENT", n(L::BackGroundColorType::GRADIENT)}}},
        {"LayoutParameter",
         "Type",
         {{"NONE", n(ui::LayoutParameter::Type::NONE)},
          {"LINEAR", n(ui::LayoutParameter::Type::LINEAR)},
          {"RELATIVE", n(ui::LayoutParameter::Type::RELATIVE)}}},
        {"LinearLayoutParameter",
         "Gravity",
         {{"NONE", n(LP::Gravity::NONE)},
          {"LEFT", n(LP::Gravity::LEFT)},
          {"TOP", n(LP::Gravity::TOP)},
          {"RIGHT", n(LP::Gravity::RIGHT)},
          {"BOTTOM", n(LP::Gravity::BOTTOM)},
          {"CENTER_VERTICAL", n(LP::Gravity::CENTER_VERTICAL)},
          {"CENTER_HORIZONTAL", n(LP::Gravity::CENTER_HORIZONTAL)}}},
        {"RelativeLayoutParameter",
         "Align",
         {{"NONE", n(RA::NONE)},
          {"PARENT_TOP_LEFT", n(RA::PARENT_TOP_LEFT)},
          {"PARENT_TOP_CENTER", n(RA::PARENT_TOP_CENTER)},
          {"PARENT_TOP_RIGHT", n(RA::PARENT_TOP_RIGHT)},
          {"PARENT_LEFT_CENTER", n(RA::PARENT_LEFT_CENTER)},
          {"PARENT_CENTER", n(RA::PARENT_CENTER)},
          {"PARENT_RIGHT_CENTER", n(RA::PARENT_RIGHT_CENTER)},
          {"PARENT_BOTTOM_LEFT", n(RA::PARENT_BOTTOM_LEFT)},
          {"PARENT_BOTTOM_CENTER", n(RA::PARENT_BOTTOM_CENTER)},
          {"PARENT_BOTTOM_RIGHT", n(RA::PARENT_BOTTOM_RIGHT)},
          {"ABOVE_LEFT", n(RA::ABOVE_LEFT)},
          {"ABOVE_CENTER", n(RA::ABOVE_CENTER)},
          {"ABOVE_RIGHT", n(RA::ABOVE_RIGHT)},
          {"LEFT_OF_TOP", n(RA::LEFT_OF_TOP)},
          {"LEFT_OF_CENTER", n(RA::LEFT_OF_CENTER)},
          {"LEFT_OF_BOTTOM", n(RA::LEFT_OF_BOTTOM)},
          {"RIGHT_OF_TOP", n(RA::RIGHT_OF_TOP)},
          {"RIGHT_OF_CENTER", n(RA::RIGHT_OF_CENTER)},
          {"RIGHT_OF_BOTTOM", n(RA::RIGHT_OF_BOTTOM)},
          {"BELOW_LEFT", n(RA::BELOW_LEFT)},
          {"BELOW_CENTER", n(RA::BELOW_CENTER)},
          {"BELOW_RIGHT", n(RA::BELOW_RIGHT)}}},
        {"LayoutComponent",
         "HorizontalEdge",
         {{"None", n(ui::LayoutComponent::HorizontalEdge::None)},
          {"Left", n(ui::LayoutComponent::HorizontalEdge::Left)},
          {"Right", n(ui::LayoutComponent::HorizontalEdge::Right)},
          {"Center", n(ui::LayoutComponent::HorizontalEdge::Center)}}},
        {"LayoutComponent",
         "VerticalEdge",
         {{"None", n(ui::LayoutComponent::VerticalEdge::None)},
          {"Bottom", n(ui::LayoutComponent::VerticalEdge::Bottom)},
          {"Top", n(ui::LayoutComponent::VerticalEdge::Top)},
          {"Center", n(ui::LayoutComponent::VerticalEdge::Center)}}},
        {"ScrollView",
         "Direction",
         {{"NONE", n(SV::Direction::NONE)},
          {"VERTICAL", n(SV::Direction::VERTICAL)},
          {"HORIZONTAL", n(SV::Direction::HORIZONTAL)},
          {"BOTH", n(SV::Direction::BOTH)}}},
        {"ScrollView",
         "EventType",
         {{"REACHED_TOP", n(SV::EventType::REACHED_TOP)},
          {"REACHED_BOTTOM", n(SV::EventType::REACHED_BOTTOM)},
          {"REACHED_LEFT", n(SV::EventType::REACHED_LEFT)},
          {"REACHED_RIGHT", n(SV::EventType::REACHED_RIGHT)},
          {"SCROLLING", n(SV::EventType::SCROLLING)},
          {"BOUNCED_TOP", n(SV::EventType::BOUNCED_TOP)},
          {"BOUNCED_BOTTOM", n(SV::EventType::BOUNCED_BOTTOM)},
          {"BOUNCED_LEFT", n(SV::EventType::BOUNCED_LEFT)},
          {"BOUNCED_RIGHT", n(SV::EventType::BOUNCED_RIGHT)},
          {"INNER_MOVED", n(SV::EventType::INNER_MOVED)},
          {"AUTO_SCROLL_DONE", n(SV::EventType::AUTO_SCROLL_DONE)}}},
        {"ListView",
         "Gravity",
         {{"LEFT", n(LV::Gravity::LEFT)},
          {"RIGHT", n(LV::Gravity::RIGHT)},
          {"CENTER_HORIZONTAL", n(LV::Gravity::CENTER_HORIZONTAL)},
          {"TOP", n(LV::Gravity::TOP)},
          {"BOTTOM", n(LV::Gravity::BOTTOM)},
          {"CENTER_VERTICAL", n(LV::Gravity::CENTER_VERTICAL)}}},
        {"ListView",
         "MagneticType",
         {{"NONE", n(LV::MagneticType::NONE)},
          {"CENTER", n(LV::MagneticType::CENTER)},
          {"EITHER_END", n(LV::MagneticType::EITHER_END)},
          {"LEFT", n(LV::MagneticType::LEFT)},
          {"RIGHT", n(LV::MagneticType::RIGHT)},
          {"TOP", n(LV::MagneticType::TOP)},
          {"BOTTOM", n(LV::MagneticType::BOTTOM)}}},
        {"ListView",
         "EventType",
         {{"ITEM_SELECT_BEGAN", n(LV::EventType::ITEM_SELECT_BEGAN)},
          {"ITEM_SELECT_ENDED", n(LV::EventType::ITEM_SELECT_ENDED)}}},
        {"PageView", "EventType", {{"TURNED", n(ui::PageView::EventType::TURNED)}}},
        {"TextField",
         "EventType",
         {{"ATTACH_WITH_IME", n(ui::TextField::EventType::ATTACH_WITH_IME)},
          {"DETACH_WITH_IME", n(ui::TextField::EventType::DETACH_WITH_IME)},
          {"INSERT_TEXT", n(ui::TextField::EventType::INSERT_TEXT)},
          {"DELETE_BACKWARD", n(ui::TextField::EventType::DELETE_BACKWARD)}}},
        {"CheckBox",
         "EventType",
         {{"SELECTED", n(ui::CheckBox::EventType::SELECTED)}, {"UNSELECTED", n(ui::CheckBox::EventType::UNSELECTED)}}},
        {"RadioButton",
         "EventType",
         {{"SELECTED", n(ui::RadioButton::EventType::SELECTED)},
          {"UNSELECTED", n(ui::RadioButton::EventType::UNSELECTED)}}},
        {"RadioButtonGroup",
         "EventType",
         {{"SELECTION_CHANGED", n(ui::RadioButtonGroup::EventType::SELECTION_CHANGED)}}},
        {"Slider",
         "EventType",
         {{"PERCENT_CHANGED", n(ui::Slider::EventType::PERCENT_CHANGED)},
          {"BALL_DOWN", n(ui::Slider::EventType::BALL_DOWN)},
          {"BALL_UP", n(ui::Slider::EventType::BALL_UP)},
          {"BALL_CANCEL", n(ui::Slider::EventType::BALL_CANCEL)}}},
        {"LoadingBar",
         "Direction",
         {{"LEFT", n(ui::LoadingBar::Direction::LEFT)}, {"RIGHT", n(ui::LoadingBar::Direction::RIGHT)}}},
        {"Button",
         "TitleFontType",
         {{"SYSTEM", n(ui::Button::TitleFontType::SYSTEM)},
          {"TTF", n(ui::Button::TitleFontType::TTF)},
          {"BMFONT", n(ui::Button::TitleFontType::BMFONT)}}},
        {"TabHeader",
         "EventType",
         {{"SELECTED", n(ui::TabHeader::EventType::SELECTED)},
          {"UNSELECTED", n(ui::TabHeader::EventType::UNSELECTED)}}},
        {"TabHeader",
         "FontType",
         {{"SYSTEM", n(ui::TabHeader::FontType::SYSTEM)},
          {"TTF", n(ui::TabHeader::FontType::TTF)},
          {"BMFONT", n(ui::TabHeader::FontType::BMFONT)}}},
        {"TabControl",
         "Dock",
         {{"TOP", n(ui::TabControl::Dock::TOP)},
          {"LEFT", n(ui::TabControl::Dock::LEFT)},
          {"BOTTOM", n(ui::TabControl::Dock::BOTTOM)},
          {"RIGHT", n(ui::TabControl::Dock::RIGHT)}}},
        {"TabControl", "EventType", {{"SELECTION_CHANGED", n(ui::TabControl::EventType::SELECTION_CHANGED)}}},
        {"Text", "Type", {{"SYSTEM", n(ui::Text::Type::SYSTEM)}, {"TTF", n(ui::Text::Type::TTF)}}},
        {"Text",
         "LabelEffectType",
         {{"NORMAL", n(LabelEffectType::NORMAL)},
          {"OUTLINE", n(LabelEffectType::OUTLINE)},
          {"SHADOW", n(LabelEffectType::SHADOW)},
          {"GLOW", n(LabelEffectType::GLOW)},
          {"ITALICS", n(LabelEffectType::ITALICS)},
          {"BOLD", n(LabelEffectType::BOLD)},
          {"UNDERLINE", n(LabelEffectType::UNDERLINE)},
          {"STRIKETHROUGH", n(LabelEffectType::STRIKETHROUGH)},
          {"ALL", n(LabelEffectType::ALL)}}},
        {"Text", "TextHAlignment", horizontal},
        {"Text", "TextVAlignment", vertical},
        {"TextField", "TextHAlignment", horizontal},
        {"TextField", "TextVAlignment", vertical},
        {"Button", "TextHAlignment", horizontal},
        {"Button", "TextVAlignment", vertical},
        {"EditBox",
         "InputMode",
         {{"MULTI_LINE", n(EB::InputMode::MULTI_LINE)},
          {"EMAIL_ADDRESS", n(EB::InputMode::EMAIL_ADDRESS)},
          {"NUMBER", n(EB::InputMode::NUMBER)},
          {"PHONE_NUMBER", n(EB::InputMode::PHONE_NUMBER)},
          {"URL", n(EB::InputMode::URL)},
          {"DECIMAL", n(EB::InputMode::DECIMAL)},
          {"SINGLE_LINE", n(EB::InputMode::SINGLE_LINE)}}},
        {"EditBox",
         "InputFlag",
         {{"PASSWORD", n(EB::InputFlag::PASSWORD)},
          {"NO_AUTOCORRECTION", n(EB::InputFlag::NO_AUTOCORRECTION)},
          {"CAPITALIZE_WORDS", n(EB::InputFlag::CAPITALIZE_WORDS)},
          {"CAPITALIZE_SENTENCES", n(EB::InputFlag::CAPITALIZE_SENTENCES)},
          {"CAPITALIZE_ALL", n(EB::InputFlag::CAPITALIZE_ALL)}}},
        {"EditBox",
         "KeyboardReturnType",
         {{"DEFAULT", n(EB::KeyboardReturnType::DEFAULT)},
          {"DONE", n(EB::KeyboardReturnType::DONE)},
          {"SEND", n(EB::KeyboardReturnType::SEND)},
          {"SEARCH", n(EB::KeyboardReturnType::SEARCH)},
          {"GO", n(EB::KeyboardReturnType::GO)}}},
        {"Scale9Sprite",
         "State",
         {{"NORMAL", n(ui::Scale9Sprite::State::NORMAL)}, {"GRAY", n(ui::Scale9Sprite::State::GRAY)}}},
        {"Scale9Sprite",
         "RenderingType",
         {{"PLAIN", n(ui::Scale9Sprite::RenderingType::PLAIN)},
          {"SLICED", n(ui::Scale9Sprite::RenderingType::SLICED)}}},
        {"RichText",
         "WrapMode",
         {{"BY_WORD", n(ui::RichText::WrapMode::BY_WORD)}, {"BY_CHARACTER", n(ui::RichText::WrapMode::BY_CHARACTER)}}},
        {"RichElement",
         "Type",
         {{"TextElement", n(ui::RichElement::Type::TextElement)},
          {"ImageElement", n(ui::RichElement::Type::ImageElement)},
          {"NodeElement", n(ui::RichElement::Type::NodeElement)},
          {"NewLineElement", n(ui::RichElement::Type::NewLineElement)}}},
        {"RichElementText",
         nullptr,
         {{"FLAG_ITALIC", static_cast<int>(ui::RichElementText::FLAG_ITALIC)},
          {"FLAG_BOLD", static_cast<int>(ui::RichElementText::FLAG_BOLD)},
          {"FLAG_UNDERLINE", static_cast<int>(ui::RichElementText::FLAG_UNDERLINE)},
          {"FLAG_STRIKETHROUGH", static_cast<int>(ui::RichElementText::FLAG_STRIKETHROUGH)},
          {"FLAG_LINK", static_cast<int>(ui::RichElementText::FLAG_LINK)}}},
    };
    return table;
}

constexpr unsigned kFixed = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;

bool objectProperty(JSContext* cx, JS::HandleObject from, const char* name, JS::MutableHandleObject out) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, from, name, &value)) return false;
    out.set(value.isObject() ? &value.toObject() : nullptr);
    return true;
}

// A kind's names on a fresh object, frozen so a script cannot add a wrong one beside them.
JSObject* kindObject(JSContext* cx, const ValueKind& kind) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) return nullptr;
    for (const ValueName& value : kind.values)
        if (!JS_DefineProperty(cx, object, value.name, value.value, kFixed)) return nullptr;
    if (!JS_FreezeObject(cx, object)) return nullptr;
    return object;
}

struct Seen {
    int value;
    bool clash;
};

// The kinds one class sees: its own, then its bases' whose kind name it does not declare itself.
void defineOn(JSContext* cx, JS::HandleObject constructor, const std::vector<const ValueKind*>& kindsSeen) {
    std::map<std::string, Seen> flat;
    for (const ValueKind* kind : kindsSeen) {
        if (kind->kind) {
            JS::RootedObject object(cx, kindObject(cx, *kind));
            if (!object || !JS_DefineProperty(cx, constructor, kind->kind, object, kFixed)) {
                JS_ClearPendingException(cx);
                continue;
            }
        }
        for (const ValueName& value : kind->values) {
            auto found = flat.emplace(value.name, Seen{value.value, false});
            if (!found.second && found.first->second.value != value.value) found.first->second.clash = true;
        }
    }
    for (const auto& entry : flat)
        if (!entry.second.clash && !JS_DefineProperty(cx, constructor, entry.first.c_str(), entry.second.value, kFixed))
            JS_ClearPendingException(cx);
}

} // namespace

void defineValueNames(JSContext* cx) {
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    JS::RootedObject zqui(cx);
    if (!global || !objectProperty(cx, global, "zqui", &zqui) || !zqui) {
        JS_ClearPendingException(cx);
        return;
    }
    // The prototypes of the declaring classes, to find each class's bases by its prototype chain.
    JS::RootedObject constructor(cx), prototype(cx);
    JS::RootedVector<JSObject*> owners(cx);
    std::vector<const ValueKind*> ownerKinds;
    for (const ValueKind& kind : kinds()) {
        if (!objectProperty(cx, zqui, kind.owner, &constructor) || !constructor ||
            !objectProperty(cx, constructor, "prototype", &prototype) || !prototype) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!owners.append(prototype)) return;
        ownerKinds.push_back(&kind);
    }
    // Every class of the module, its constructors being hidden properties of the namespace.
    JS::RootedIdVector ids(cx);
    if (!js::GetPropertyKeys(cx, zqui, JSITER_OWNONLY | JSITER_HIDDEN, &ids)) {
        JS_ClearPendingException(cx);
        return;
    }
    for (size_t i = 0; i < ids.length(); ++i) {
        JS::RootedId id(cx, ids[i]);
        JS::RootedValue value(cx);
        if (!JS_GetPropertyById(cx, zqui, id, &value) || !jsb_is_function(value)) {
            JS_ClearPendingException(cx);
            continue;
        }
        constructor = &value.toObject();
        if (!objectProperty(cx, constructor, "prototype", &prototype) || !prototype) {
            JS_ClearPendingException(cx);
            continue;
        }
        // Nearest class first: a kind a class declares hides its bases' kind of that name, as in C++.
        std::vector<const ValueKind*> seen;
        std::vector<std::string> kindNames;
        for (JS::RootedObject link(cx, prototype); link;) {
            for (size_t k = 0; k < owners.length(); ++k) {
                if (owners[k] != link) continue;
                const ValueKind* kind = ownerKinds[k];
                if (kind->kind) {
                    bool hidden = false;
                    for (const std::string& name : kindNames) hidden = hidden || name == kind->kind;
                    if (hidden) continue;
                    kindNames.emplace_back(kind->kind);
                }
                seen.push_back(kind);
            }
            if (!JS_GetPrototype(cx, link, &link)) {
                JS_ClearPendingException(cx);
                break;
            }
        }
        if (!seen.empty()) defineOn(cx, constructor, seen);
    }
}

} // namespace uimanual

} // namespace talvik2d
