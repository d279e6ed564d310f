// Label, menu, clipping and grid functions no table form says: TrueType records, items as separate
// arguments and layouts by rows or columns of any count.
#include "core_places.hpp"

#include <string>

#include "core_auto.hpp"
#include "runtime/Value.h"
#include "runtime/Vector.h"
#include "scene/extras/ClippingNode.h"
#include "scene/extras/Menu.h"
#include "scene/extras/MenuItem.h"
#include "scene/extras/MenuItemToggle.h"
#include "scene/text/Label.h"
#include "scene/text/TTFConfig.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace labelmenus {

constexpr const char* kLabelMenuAdditionsSource = "scripting/js-bindings/manual/talvik2d_specifics";
constexpr const char* kLabelMenuInvalidNative = "Invalid Native Object";

struct LabelMenuCall : jsb::Call {
    LabelMenuCall(JSContext* cx, unsigned argc, JS::Value* vp, const char* name)
        : jsb::Call(cx, argc, vp, name, kLabelMenuAdditionsSource), args(JS::CallArgsFromVp(argc, vp)), name(name) {}
    bool failed(int line) { return report(line, std::string(name) + " : Error processing arguments"); }
    JS::CallArgs args;
    const char* name;
};

// A new engine object, or null with an out-of-memory report.
template <class T> T* madeOrReported(JSContext* cx) {
    T* native = jsb::make<T>();
    if (!native) JS_ReportOutOfMemory(cx);
    return native;
}

// A new engine object made here: handed to the autorelease pool, then given its script object.
template <class T> bool returnMade(LabelMenuCall& c, T* native, const char* rootName) {
    native->autorelease();
    return c.retNew(native, rootName);
}

// The arguments as menu items, in order; any other value is refused as "Invalid Native Object".
bool menuItemArguments(LabelMenuCall& c, Vector<MenuItem*>* items) {
    for (unsigned i = 0; i < c.args.length(); ++i) {
        jsb::Arg<MenuItem*> item;
        if (!c.args[i].isObject() || item.from(c.cx(), c.args[i]) != jsb::Converted::Ok || !item.get()) {
            c.report(__LINE__, kLabelMenuInvalidNative);
            return false;
        }
        items->pushBack(item.get());
    }
    return true;
}

// By hand: the font is a TTF record that also yields its glyph text.
bool js_talvik2dx_Label_createWithTTF(JSContext* cx, unsigned argc, JS::Value* vp) {
    LabelMenuCall c(cx, argc, vp, "js_talvik2dx_Label_createWithTTF");
    if (argc < 2 || argc > 4) return c.wrongCount();
    TTFConfig config;
    std::string customGlyphs, text;
    int32_t alignment = 0, maxLineWidth = 0;
    bool ok = jsval_to_TTFConfig(cx, c.args[0], &config, &customGlyphs);
    ok = jsval_to_std_string(cx, c.args[1], &text) && ok;
    if (argc >= 3) ok = jsval_to_int32(cx, c.args[2], &alignment) && ok;
    if (argc == 4) ok = jsval_to_int32(cx, c.args[3], &maxLineWidth) && ok;
    if (!ok) return c.failed(__LINE__);
    Label* label = madeOrReported<Label>(cx);
    if (!label) return false;
    // The label is returned whether or not the font could be used.
    label->initWithTTF(config, text, static_cast<TextHAlignment>(alignment), maxLineWidth);
    return returnMade(c, label, "talvik2d::Label");
}

// By hand: the same TTF record, which no kind reads.
bool js_talvik2dx_Label_setTTFConfig(JSContext* cx, unsigned argc, JS::Value* vp) {
    LabelMenuCall c(cx, argc, vp, "js_talvik2dx_Label_setTTFConfig");
    auto* self = c.self<Label>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.wrongCount();
    TTFConfig config;
    std::string customGlyphs;
    if (!jsval_to_TTFConfig(cx, c.args[0], &config, &customGlyphs)) return c.failed(__LINE__);
    self->setTTFConfig(config);
    return c.done();
}

// By hand: any number of menu items as separate arguments, each refused as "Invalid Native Object".
bool js_talvik2dx_ZQMenu_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    LabelMenuCall c(cx, argc, vp, "js_talvik2dx_ZQMenu_create");
    Vector<MenuItem*> items;
    if (!menuItemArguments(c, &items)) return false;
    Menu* menu = madeOrReported<Menu>(cx);
    if (!menu) return false;
    if (!menu->initWithArray(items)) {
        menu->release();
        return c.wrongCount();
    }
    return returnMade(c, menu, "talvik2d::Menu");
}

// By hand: as Menu's, items as separate arguments, added one by one with the first selected.
bool js_talvik2dx_ZQMenuItemToggle_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    LabelMenuCall c(cx, argc, vp, "js_talvik2dx_ZQMenuItemToggle_create");
    if (argc == 0) return c.wrongCount();
    Vector<MenuItem*> items;
    if (!menuItemArguments(c, &items)) return false;
    MenuItemToggle* toggle = madeOrReported<MenuItemToggle>(cx);
    if (!toggle) return false;
    if (!toggle->initWithItem(nullptr)) {
        toggle->release();
        return c.wrongCount();
    }
    for (MenuItem* item : items) toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    return returnMade(c, toggle, "talvik2d::MenuItemToggle");
}

// Every argument is one value of the layout (numbers are item counts); the menu reads them.
template <void (Menu::*Align)(const ValueVector&)> bool alignMenuItems(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBProxy* proxy = args.thisv().isObject() ? jsb_proxy_for_js(&args.thisv().toObject()) : nullptr;
    Menu* menu = jsb::nativeAs<Menu>(proxy);
    // Reading the layout runs script code (getters, valueOf): the menu is held until the call returns.
    jsb::Hold hold;
    if (!menu || !hold.take(menu)) {
        JS_ReportErrorUTF8(cx, "%s", kLabelMenuInvalidNative);
        return false;
    }
    ValueVector counts;
    if (!jsvals_to_ValueVector(cx, args.array(), argc, &counts)) return false;
    (menu->*Align)(counts);
    args.rval().setUndefined();
    return true;
}

// By hand: a non-object stencil is refused by name, a stranger as a bare "Invalid Native Object".
bool js_talvik2dx_ClippingNode_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    LabelMenuCall c(cx, argc, vp, "js_talvik2dx_ClippingNode_init");
    auto* self = c.self<ClippingNode>(__LINE__);
    if (!self) return false;
    if (argc == 0) return c.ret(self->init());
    if (argc != 1) return c.wrongCount(1);
    jsb::Arg<Node*> stencil;
    jsb::Converted converted = c.args[0].isObject() ? stencil.from(cx, c.args[0]) : jsb::Converted::Failed;
    if (converted == jsb::Converted::Invalid) return c.report(__LINE__, kLabelMenuInvalidNative);
    if (converted != jsb::Converted::Ok) return c.failed(__LINE__);
    return c.ret(self->init(stencil.get()));
}

#define JSB_PLACES_LABELMENUS
#include "core_places.inc"

} // namespace labelmenus

} // namespace talvik2d
