// The widgets' value names scripts see: each kind under the class that declares it with the numbers of the
// engine's own enumerations, every name on the class itself unless two kinds the class sees disagree, and a
// class seeing its bases' kinds.
#include <string>
#include <vector>

#include "UiBindingsFixture.h"
#include "scene/text/Label.h"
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

namespace {

using namespace talvik2d;
using scripttest::UiBindings;

template <typename E> int n(E value) { return static_cast<int>(value); }

struct Kind {
    const char* path; // zqui.<class>.<kind>
    std::vector<std::pair<const char*, int>> values;
};

const std::vector<Kind>& kinds() {
    using W = ui::Widget;
    using L = ui::Layout;
    using LP = ui::LinearLayoutParameter;
    using RA = ui::RelativeLayoutParameter::Align;
    using SV = ui::ScrollView;
    using LV = ui::ListView;
    using EB = ui::EditBox;
    using LC = ui::LayoutComponent;
    static const std::vector<std::pair<const char*, int>> horizontal = {
        {"LEFT", n(TextHAlignment::LEFT)}, {"CENTER", n(TextHAlignment::CENTER)}, {"RIGHT", n(TextHAlignment::RIGHT)}};
    static const std::vector<std::pair<const char*, int>> vertical = {
        {"TOP", n(TextVAlignment::TOP)}, {"CENTER", n(TextVAlignment::CENTER)}, {"BOTTOM", n(TextVAlignment::BOTTOM)}};
    static const std::vector<Kind> table = {
        {"Widget.FocusDirection",
         {{"LEFT", n(W::FocusDirection::LEFT)},
          {"RIGHT", n(W::FocusDirection::RIGHT)},
          {"UP", n(W::FocusDirection::UP)},
          {"DOWN", n(W::FocusDirection::DOWN)}}},
        {"Widget.PositionType", {{"ABSOLUTE", n(W::PositionType::ABSOLUTE)}, {"PERCENT", n(W::PositionType::PERCENT)}}},
        {"Widget.SizeType", {{"ABSOLUTE", n(W::SizeType::ABSOLUTE)}, {"PERCENT", n(W::SizeType::PERCENT)}}},
        {"Widget.TouchEventType",
         {{"BEGAN", n(W::TouchEventType::BEGAN)},
          {"MOVED", n(W::TouchEventType::MOVED)},
          {"ENDED", n(W::TouchEventType::ENDED)},
          {"CANCELED", n(W::TouchEventType::CANCELED)}}},
        {"Widget.TextureResType", {{"LOCAL", n(W::TextureResType::LOCAL)}, {"PLIST", n(W::TextureResType::PLIST)}}},
        {"Widget.BrightStyle",
         {{"NONE", n(W::BrightStyle::NONE)},
          {"NORMAL", n(W::BrightStyle::NORMAL)},
          {"HIGHLIGHT", n(W::BrightStyle::HIGHLIGHT)}}},
        {"Layout.Type",
         {{"ABSOLUTE", n(L::Type::ABSOLUTE)},
          {"VERTICAL", n(L::Type::VERTICAL)},
          {"HORIZONTAL", n(L::Type::HORIZONTAL)},
          {"RELATIVE", n(L::Type::RELATIVE)}}},
        {"Layout.ClippingType", {{"STENCIL", n(L::ClippingType::STENCIL)}, {"SCISSOR", n(L::ClippingType::SCISSOR)}}},
        {"Layout.BackGroundColorType",
         {{"NONE", n(L::BackGroundColorType::NONE)},
          {"SOLID", n(L::BackGroundColorType::SOLID)},
          {"GRADIENT", n(L::BackGroundColorType::GRADIENT)}}},
        {"LayoutParameter.Type",
         {{"NONE", n(ui::LayoutParameter::Type::NONE)},
          {"LINEAR", n(ui::LayoutParameter::Type::LINEAR)},
          {"RELATIVE", n(ui::LayoutParameter::Type::RELATIVE)}}},
        {"LinearLayoutParameter.Gravity",
         {{"NONE", n(LP::Gravity::NONE)},
          {"LEFT", n(LP::Gravity::LEFT)},
          {"TOP", n(LP::Gravity::TOP)},
          {"RIGHT", n(LP::Gravity::RIGHT)},
          {"BOTTOM", n(LP::Gravity::BOTTOM)},
          {"CENTER_VERTICAL", n(LP::Gravity::CENTER_VERTICAL)},
          {"CENTER_HORIZONTAL", n(LP::Gravity::CENTER_HORIZONTAL)}}},
        {"RelativeLayoutParameter.Align",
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
        {"LayoutComponent.HorizontalEdge",
         {{"None", n(LC::HorizontalEdge::None)},
          {"Left", n(LC::HorizontalEdge::Left)},
          {"Right", n(LC::HorizontalEdge::Right)},
          {"Center", n(LC::HorizontalEdge::Center)}}},
        {"LayoutComponent.VerticalEdge",
         {{"None", n(LC::VerticalEdge::None)},
          {"Bottom", n(LC::VerticalEdge::Bottom)},
          {"Top", n(LC::VerticalEdge::Top)},
          {"Center", n(LC::VerticalEdge::Center)}}},
        {"ScrollView.Direction",
         {{"NONE", n(SV::Direction::NONE)},
          {"VERTICAL", n(SV::Direction::VERTICAL)},
          {"HORIZONTAL", n(SV::Direction::HORIZONTAL)},
          {"BOTH", n(SV::Direction::BOTH)}}},
        {"ScrollView.EventType",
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
        {"ListView.Gravity",
         {{"LEFT", n(LV::Gravity::LEFT)},
          {"RIGHT", n(LV::Gravity::RIGHT)},
          {"CENTER_HORIZONTAL", n(LV::Gravity::CENTER_HORIZONTAL)},
          {"TOP", n(LV::Gravity::TOP)},
          {"BOTTOM", n(LV::Gravity::BOTTOM)},
          {"CENTER_VERTICAL", n(LV::Gravity::CENTER_VERTICAL)}}},
        {"ListView.MagneticType",
         {{"NONE", n(LV::MagneticType::NONE)},
          {"CENTER", n(LV::MagneticType::CENTER)},
          {"EITHER_END", n(LV::MagneticType::EITHER_END)},
          {"LEFT", n(LV::MagneticType::LEFT)},
          {"RIGHT", n(LV::MagneticType::RIGHT)},
          {"TOP", n(LV::MagneticType::TOP)},
          {"BOTTOM", n(LV::MagneticType::BOTTOM)}}},
        {"ListView.EventType",
         {{"ITEM_SELECT_BEGAN", n(LV::EventType::ITEM_SELECT_BEGAN)},
          {"ITEM_SELECT_ENDED", n(LV::EventType::ITEM_SELECT_ENDED)}}},
        {"PageView.EventType", {{"TURNED", n(ui::PageView::EventType::TURNED)}}},
        {"TextField.EventType",
         {{"ATTACH_WITH_IME", n(ui::TextField::EventType::ATTACH_WITH_IME)},
          {"DETACH_WITH_IME", n(ui::TextField::EventType::DETACH_WITH_IME)},
          {"INSERT_TEXT", n(ui::TextField::EventType::INSERT_TEXT)},
          {"DELETE_BACKWARD", n(ui::TextField::EventType::DELETE_BACKWARD)}}},
        {"CheckBox.EventType",
         {{"SELECTED", n(ui::CheckBox::EventType::SELECTED)}, {"UNSELECTED", n(ui::CheckBox::EventType::UNSELECTED)}}},
        {"RadioButton.EventType",
         {{"SELECTED", n(ui::RadioButton::EventType::SELECTED)},
          {"UNSELECTED", n(ui::RadioButton::EventType::UNSELECTED)}}},
        {"RadioButtonGroup.EventType", {{"SELECTION_CHANGED", n(ui::RadioButtonGroup::EventType::SELECTION_CHANGED)}}},
        {"Slider.EventType",
         {{"PERCENT_CHANGED", n(ui::Slider::EventType::PERCENT_CHANGED)},
          {"BALL_DOWN", n(ui::Slider::EventType::BALL_DOWN)},
          {"BALL_UP", n(ui::Slider::EventType::BALL_UP)},
          {"BALL_CANCEL", n(ui::Slider::EventType::BALL_CANCEL)}}},
        {"LoadingBar.Direction",
         {{"LEFT", n(ui::LoadingBar::Direction::LEFT)}, {"RIGHT", n(ui::LoadingBar::Direction::RIGHT)}}},
        {"Button.TitleFontType",
         {{"SYSTEM", n(ui::Button::TitleFontType::SYSTEM)},
          {"TTF", n(ui::Button::TitleFontType::TTF)},
          {"BMFONT", n(ui::Button::TitleFontType::BMFONT)}}},
        {"TabHeader.EventType",
         {{"SELECTED", n(ui::TabHeader::EventType::SELECTED)},
          {"UNSELECTED", n(ui::TabHeader::EventType::UNSELECTED)}}},
        {"TabHeader.FontType",
         {{"SYSTEM", n(ui::TabHeader::FontType::SYSTEM)},
          {"TTF", n(ui::TabHeader::FontType::TTF)},
          {"BMFONT", n(ui::TabHeader::FontType::BMFONT)}}},
        {"TabControl.Dock",
         {{"TOP", n(ui::TabControl::Dock::TOP)},
          {"LEFT", n(ui::TabControl::Dock::LEFT)},
          {"BOTTOM", n(ui::TabControl::Dock::BOTTOM)},
          {"RIGHT", n(ui::TabControl::Dock::RIGHT)}}},
        {"TabControl.EventType", {{"SELECTION_CHANGED", n(ui::TabControl::EventType::SELECTION_CHANGED)}}},
        {"Text.Type", {{"SYSTEM", n(ui::Text::Type::SYSTEM)}, {"TTF", n(ui::Text::Type::TTF)}}},
        {"Text.LabelEffectType",
         {{"NORMAL", n(LabelEffectType::NORMAL)},
          {"OUTLINE", n(LabelEffectType::OUTLINE)},
          {"SHADOW", n(LabelEffectType::SHADOW)},
          {"GLOW", n(LabelEffectType::GLOW)},
          {"ITALICS", n(LabelEffectType::ITALICS)},
          {"BOLD", n(LabelEffectType::BOLD)},
          {"UNDERLINE", n(LabelEffectType::UNDERLINE)},
          {"STRIKETHROUGH", n(LabelEffectType::STRIKETHROUGH)},
          {"ALL", n(LabelEffectType::ALL)}}},
        {"Text.TextHAlignment", horizontal},
        {"Text.TextVAlignment", vertical},
        {"TextField.TextHAlignment", horizontal},
        {"TextField.TextVAlignment", vertical},
        {"Button.TextHAlignment", horizontal},
        {"Button.TextVAlignment", vertical},
        {"EditBox.InputMode",
         {{"MULTI_LINE", n(EB::InputMode::MULTI_LINE)},
          {"EMAIL_ADDRESS", n(EB::InputMode::EMAIL_ADDRESS)},
          {"NUMBER", n(EB::InputMode::NUMBER)},
          {"PHONE_NUMBER", n(EB::InputMode::PHONE_NUMBER)},
          {"URL", n(EB::InputMode::URL)},
          {"DECIMAL", n(EB::InputMode::DECIMAL)},
          {"SINGLE_LINE", n(EB::InputMode::SINGLE_LINE)}}},
        {"EditBox.InputFlag",
         {{"PASSWORD", n(EB::InputFlag::PASSWORD)},
          {"NO_AUTOCORRECTION", n(EB::InputFlag::NO_AUTOCORRECTION)},
          {"CAPITALIZE_WORDS", n(EB::InputFlag::CAPITALIZE_WORDS)},
          {"CAPITALIZE_SENTENCES", n(EB::InputFlag::CAPITALIZE_SENTENCES)},
          {"CAPITALIZE_ALL", n(EB::InputFlag::CAPITALIZE_ALL)}}},
        {"EditBox.KeyboardReturnType",
         {{"DEFAULT", n(EB::KeyboardReturnType::DEFAULT)},
          {"DONE", n(EB::KeyboardReturnType::DONE)},
          {"SEND", n(EB::KeyboardReturnType::SEND)},
          {"SEARCH", n(EB::KeyboardReturnType::SEARCH)},
          {"GO", n(EB::KeyboardReturnType::GO)}}},
        {"Scale9Sprite.State",
         {{"NORMAL", n(ui::Scale9Sprite::State::NORMAL)}, {"GRAY", n(ui::Scale9Sprite::State::GRAY)}}},
        {"Scale9Sprite.RenderingType",
         {{"PLAIN", n(ui::Scale9Sprite::RenderingType::PLAIN)},
          {"SLICED", n(ui::Scale9Sprite::RenderingType::SLICED)}}},
        {"RichText.WrapMode",
         {{"BY_WORD", n(ui::RichText::WrapMode::BY_WORD)}, {"BY_CHARACTER", n(ui::RichText::WrapMode::BY_CHARACTER)}}},
        {"RichElement.Type",
         {{"TextElement", n(ui::RichElement::Type::TextElement)},
          {"ImageElement", n(ui::RichElement::Type::ImageElement)},
          {"NodeElement", n(ui::RichElement::Type::NodeElement)},
          {"NewLineElement", n(ui::RichElement::Type::NewLineElement)}}},
    };
    return table;
}

// Every kind under its class holds exactly its enumeration's names, each with the engine's number, fixed.
TEST_F(UiBindings, EveryKindHoldsTheEnginesNumbers) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.path);
        const std::string object = std::string("zqui.") + kind.path;
        std::string names, numbers, expectedNames, expectedNumbers;
        for (const auto& value : kind.values) {
            names += std::string(names.empty() ? "" : ",") + "'" + value.first + "'";
            expectedNames += std::string(expectedNames.empty() ? "" : ",") + value.first;
            expectedNumbers += std::string(expectedNumbers.empty() ? "" : ",") + std::to_string(value.second);
        }
        EXPECT_EQ(evalToString("Object.keys(" + object + ").join()"), expectedNames);
        EXPECT_EQ(evalToString("[" + names + "].map(function (k) { return " + object + "[k]; }).join()"),
                  expectedNumbers);
        // A script cannot change them: a typo'd assignment must not move a layout.
        EXPECT_EQ(evalToString("Object.isFrozen(" + object + ") && !Object.getOwnPropertyDescriptor(" +
                               object.substr(0, object.rfind('.')) + ", '" + object.substr(object.rfind('.') + 1) +
                               "').writable"),
                  "true");
        // On the class itself a name is that number or, where two kinds it sees disagree, not given.
        const std::string owner = object.substr(0, object.rfind('.'));
        for (const auto& value : kind.values) {
            const std::string flat = owner + "." + value.first;
            EXPECT_EQ(evalToString(flat + " === undefined || " + flat + " === " + std::to_string(value.second)), "true")
                << flat;
        }
    }
    // The flags of a text run have no kind name: they are on its class only.
    const struct {
        const char* name;
        uint32_t value;
    } flags[] = {{"FLAG_ITALIC", ui::RichElementText::FLAG_ITALIC},
                 {"FLAG_BOLD", ui::RichElementText::FLAG_BOLD},
                 {"FLAG_UNDERLINE", ui::RichElementText::FLAG_UNDERLINE},
                 {"FLAG_STRIKETHROUGH", ui::RichElementText::FLAG_STRIKETHROUGH},
                 {"FLAG_LINK", ui::RichElementText::FLAG_LINK}};
    for (const auto& flag : flags)
        EXPECT_EQ(evalToInt(std::string("zqui.RichElementText.") + flag.name), static_cast<int32_t>(flag.value))
            << flag.name;
}

// The names on the classes themselves: a class's own and its bases' kinds, and none where two disagree.
TEST_F(UiBindings, NamesOnTheClassFollowTheKindsItSees) {
    const struct {
        const char* expression;
        int value; // -100: not given
    } cases[] = {
        {"zqui.LinearLayoutParameter.CENTER_HORIZONTAL", n(ui::LinearLayoutParameter::Gravity::CENTER_HORIZONTAL)},
        {"zqui.LinearLayoutParameter.TOP", n(ui::LinearLayoutParameter::Gravity::TOP)},
        // Its base's Type.NONE is 0 as the gravity's NONE: one number, so the name is given.
        {"zqui.LinearLayoutParameter.NONE", 0},
        {"zqui.LinearLayoutParameter.LINEAR", n(ui::LayoutParameter::Type::LINEAR)},
        {"zqui.RelativeLayoutParameter.PARENT_TOP_CENTER", n(ui::RelativeLayoutParameter::Align::PARENT_TOP_CENTER)},
        {"zqui.RelativeLayoutParameter.Align.BELOW_RIGHT", n(ui::RelativeLayoutParameter::Align::BELOW_RIGHT)},
        {"zqui.Layout.VERTICAL", n(ui::Layout::Type::VERTICAL)},
        {"zqui.Layout.SOLID", n(ui::Layout::BackGroundColorType::SOLID)},
        // A layout's NONE is a background of none (0) or a widget's bright style of none (-1).
        {"zqui.Layout.NONE", -100},
        {"zqui.Widget.NONE", n(ui::Widget::BrightStyle::NONE)},
        {"zqui.Widget.BEGAN", n(ui::Widget::TouchEventType::BEGAN)},
        {"zqui.Button.ENDED", n(ui::Widget::TouchEventType::ENDED)},
        {"zqui.Button.TouchEventType.CANCELED", n(ui::Widget::TouchEventType::CANCELED)},
        {"zqui.HBox.Type.HORIZONTAL", n(ui::Layout::Type::HORIZONTAL)},
        // A list view's direction is the scroll view's; its gravity's LEFT clashes with its magnetic type's.
        {"zqui.ListView.Direction.VERTICAL", n(ui::ScrollView::Direction::VERTICAL)},
        {"zqui.ListView.VERTICAL", n(ui::ScrollView::Direction::VERTICAL)},
        {"zqui.ListView.CENTER_HORIZONTAL", n(ui::ListView::Gravity::CENTER_HORIZONTAL)},
        {"zqui.ListView.Gravity.LEFT", n(ui::ListView::Gravity::LEFT)},
        {"zqui.ListView.MagneticType.LEFT", n(ui::ListView::MagneticType::LEFT)},
        {"zqui.ListView.LEFT", -100},
        {"zqui.ListView.ITEM_SELECT_ENDED", n(ui::ListView::EventType::ITEM_SELECT_ENDED)},
        // A kind a class declares hides its base's of that name, as in C++.
        {"zqui.ListView.EventType.ITEM_SELECT_BEGAN", n(ui::ListView::EventType::ITEM_SELECT_BEGAN)},
        {"zqui.ListView.EventType.SCROLLING", -100},
        {"zqui.ListView.SCROLLING", -100},
        {"zqui.ScrollView.SCROLLING", n(ui::ScrollView::EventType::SCROLLING)},
        {"zqui.PageView.TURNED", n(ui::PageView::EventType::TURNED)},
        {"zqui.PageView.Gravity.CENTER_VERTICAL", n(ui::ListView::Gravity::CENTER_VERTICAL)},
        {"zqui.TextField.INSERT_TEXT", n(ui::TextField::EventType::INSERT_TEXT)},
        {"zqui.TextField.CENTER", n(TextHAlignment::CENTER)},
        // A text's RIGHT is an alignment's (2) or a widget's focus direction (1).
        {"zqui.Text.RIGHT", -100},
        {"zqui.Text.TextHAlignment.RIGHT", n(TextHAlignment::RIGHT)},
        {"zqui.Text.BOTTOM", n(TextVAlignment::BOTTOM)},
        {"zqui.CheckBox.UNSELECTED", n(ui::CheckBox::EventType::UNSELECTED)},
        {"zqui.Slider.BALL_UP", n(ui::Slider::EventType::BALL_UP)},
        {"zqui.LoadingBar.Direction.RIGHT", n(ui::LoadingBar::Direction::RIGHT)},
        // The loading bar's RIGHT (1) and a widget's focus direction RIGHT (1) agree.
        {"zqui.LoadingBar.RIGHT", 1},
        {"zqui.TabControl.Dock.LEFT", n(ui::TabControl::Dock::LEFT)},
        {"zqui.TabControl.LEFT", -100},
    };
    for (const auto& c : cases) {
        const std::string expected = c.value == -100 ? "undefined" : std::to_string(c.value);
        EXPECT_EQ(evalToString(std::string("String(") + c.expression + ")"), expected) << c.expression;
    }
    // A name given to a setter places what the engine's number does.
    EXPECT_EQ(evalToString("var p = zqui.LinearLayoutParameter.create();"
                           " p.setGravity(zqui.LinearLayoutParameter.CENTER_HORIZONTAL); p.getGravity()"),
              std::to_string(n(ui::LinearLayoutParameter::Gravity::CENTER_HORIZONTAL)));
}

} // namespace
