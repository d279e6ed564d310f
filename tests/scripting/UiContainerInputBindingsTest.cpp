// The scrolling, text-input, rich-text, tab and edit-box classes of the UI module (zqui): their classes and
// constructors, failure texts, results, and the events that injected touches and injected text input fire.
#include <cstdint>
#include <string>

#include "UiBindingsFixture.h"
#include "device/linux/ZQEAGLView.h"
#include "kit/DirectorKit.h"
#include "device/IMEDispatcher.h"
#include "scene/text/Label.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "widgets/EditBox.h"
#include "widgets/EditBoxImplCommon.h"
#include "widgets/RichText.h"
#include "widgets/ScrollView.h"

namespace {

using scripttest::FailureCase;
using scripttest::ResultCase;

class UiContainerInputBindings : public scripttest::UiBindings {
protected:
    void SetUp() override {
        UiBindings::SetUp();
        if (HasFatalFailure()) return;
        talvik2d::ui::ScrollView::setTouchClock([this] { return now; });
    }
    void TearDown() override {
        talvik2d::ui::ScrollView::setTouchClock(nullptr);
        if (talvik2d::IMEDelegate* attached = talvik2d::IMEDelegateDispatcher::getInstance()->getAttachedDelegate())
            attached->detachWithIME();
        UiBindings::TearDown();
    }
    // The native behind the script object a global names.
    template <class T> T* nativeOf(const char* name) {
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), global(), name, &value) || !value.isObject()) return nullptr;
        return talvik2d::jsb::nativeAs<T>(talvik2d::jsb_proxy_for_js(&value.toObject()));
    }
    // A finger pressed at one point, moved to another in steps, held still for a second and lifted.
    void slowDrag(float x0, float y0, float x1, float y1) {
        touch(talvik2d::EventTouch::EventCode::BEGAN, x0, y0);
        for (int i = 1; i <= 4; ++i) {
            now += 10;
            touch(talvik2d::EventTouch::EventCode::MOVED, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        }
        now += 1000;
        touch(talvik2d::EventTouch::EventCode::ENDED, x1, y1);
    }

    int64_t now = 1000;
};

TEST_F(UiContainerInputBindings, ClassesPrototypeChainsAndConstructors) {
    const ResultCase cases[] = {
        {"[Object.getPrototypeOf(zqui.PageView.prototype) === zqui.ListView.prototype,"
         " Object.getPrototypeOf(zqui.ListView.prototype) === zqui.ScrollView.prototype,"
         " Object.getPrototypeOf(zqui.ScrollView.prototype) === zqui.Layout.prototype,"
         " Object.getPrototypeOf(zqui.ScrollViewBar.prototype) === zq.ProtectedNode.prototype,"
         " Object.getPrototypeOf(zqui.UIZQTextField.prototype) === zq.TextFieldTTF.prototype,"
         " Object.getPrototypeOf(zqui.TextField.prototype) === zqui.Widget.prototype,"
         " Object.getPrototypeOf(zqui.RichElementText.prototype) === zqui.RichElement.prototype,"
         " Object.getPrototypeOf(zqui.RichElement.prototype) === Object.prototype,"
         " Object.getPrototypeOf(zqui.TabHeader.prototype) === zqui.AbstractCheckButton.prototype,"
         " Object.getPrototypeOf(zqui.EditBox.prototype) === zqui.Widget.prototype].join()",
         "true,true,true,true,true,true,true,true,true,true"},
        // The tab classes extend without ctor; the text-field node does neither.
        {"['TabControl', 'TabHeader', 'PageView', 'RichElementImage', 'EditBox', 'ScrollViewBar', 'UIZQTextField']"
         ".map(function (n) { return typeof zqui[n].extend + zqui[n].prototype.hasOwnProperty('ctor'); }).join()",
         "functionfalse,functionfalse,functiontrue,functiontrue,functiontrue,functiontrue,undefinedfalse"},
        // A page view's chain passes through every scrolling class; the same inner container every time.
        {"var pv = zqui.PageView.create(); [pv instanceof zqui.ListView, pv instanceof zqui.ScrollView,"
         " pv instanceof zqui.Layout, pv.getInnerContainer() === pv.getInnerContainer(),"
         " pv.getInnerContainer() instanceof zqui.Layout].join()",
         "true,true,true,true,true"},
        // The text-field node reaches the label's functions through its chain.
        {"var node = zqui.UIZQTextField.create('ph', 'Arial', 12); [node instanceof zq.Label,"
         " node !== zqui.UIZQTextField.create('ph', 'Arial', 12), typeof node.getString].join()",
         "true,true,function"},
        {"var sv = zqui.ScrollView.create(); var bar = new zqui.ScrollViewBar(sv, 1);"
         "var loose = new zqui.ScrollViewBar(null, 2); [bar instanceof zq.ProtectedNode, loose.getWidth() >= 0,"
         " zqui.ScrollViewBar.create(sv, 2) instanceof zqui.ScrollViewBar].join()",
         "true,true,true"},
        // A script subclass of the bar hands its arguments to the native bar.
        {"var MyBar = zqui.ScrollViewBar.extend({ ctor: function (owner, dir) { this._super(owner, dir);"
         " this.made = true; } }); var mb = new MyBar(sv, 2); [mb.made, mb.getPositionFromCorner().x > 0].join()",
         "true,true"},
        {"var MyList = zqui.ListView.extend({ ctor: function () { this._super(); this.setItemsMargin(7); } });"
         "new MyList().getItemsMargin()",
         "7"},
        {"zqui.TabHeader.create() instanceof zqui.TabHeader && zqui.TabControl.create() instanceof zqui.TabControl",
         "true"},
        // An edit box made with new and the creator's arguments is ready, as create's is; bare, it waits for init.
        {"var eb = new zqui.EditBox({width: 40, height: 20}, zqui.Scale9Sprite.create()); eb.setString('hi');"
         "[eb.getString(), eb.getContentSize().width].join()",
         "hi,40"},
        {"var named = new zqui.EditBox({width: 30, height: 20}, 'no-such-image.png'); named.setString('a');"
         "var framed = new zqui.EditBox({width: 30, height: 20}, 'no-such-frame', 1); framed.setString('b');"
         "named.getString() + framed.getString()",
         "ab"},
        {"var MyBox = zqui.EditBox.extend({ ctor: function (size, bg) { this._super(size, bg); this.made = true; } });"
         "var mine = new MyBox({width: 30, height: 20}, zqui.Scale9Sprite.create()); mine.setString('c');"
         "[mine.made, mine.getString()].join()",
         "true,c"},
        {"var bare = new zqui.EditBox(); var before = bare.getString(); bare.setString('lost');"
         "bare.initWithSizeAndBackgroundSprite({width: 30, height: 20}, zqui.Scale9Sprite.create());"
         "bare.setString('d'); '[' + before + ']' + bare.getString()",
         "[]d"},
        // Elements made with new have no init; a bare element is harmless in rich text.
        {"var rt = zqui.RichText.create(); rt.pushBackElement(new zqui.RichElement());"
         "rt.pushBackElement(new zqui.RichElementText()); rt.pushBackElement(new zqui.RichElementImage());"
         "rt.formatText(); rt.getWrapMode()",
         "0"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"new zqui.TabHeader()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"new zqui.TabControl()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"new zqui.ScrollViewBar()", "js_talvik2dx_ui_ScrollViewBar_constructor : Error processing arguments", true},
        {"new zqui.EditBox({width: 30, height: 20})", "js_talvik2dx_ui_EditBox_constructor : wrong number of arguments",
         false},
        {"new zqui.EditBox({width: 30, height: 20}, {})", "Invalid Native Object", true},
        {"new zqui.ScrollViewBar({}, 1)", "Invalid Native Object", true},
        // The subclass's ctor reports under the name scripts have always seen.
        {"new (zqui.ScrollViewBar.extend({ ctor: function () { this._super(sv); } }))()",
         "js_talvik2d_ui_ScrollViewBar_ctor : Error processing arguments", true},
    };
    expectFailures(failures);
    EXPECT_EQ(takeError(), "<none>");
}

TEST_F(UiContainerInputBindings, FailureTexts) {
    ASSERT_TRUE(core()->evalString(
        "var sv = zqui.ScrollView.create(); sv.retain(); var lv = zqui.ListView.create(); lv.retain();"
        "var pv = zqui.PageView.create(); pv.retain(); var tf = zqui.TextField.create(); tf.retain();"
        "var rt = zqui.RichText.create(); rt.retain(); var tc = zqui.TabControl.create(); tc.retain();"
        "var eb = zqui.EditBox.create({width: 40, height: 20}, zqui.Scale9Sprite.create()); eb.retain();"
        "var tab = zqui.TabHeader.create(); tab.retain(); var holder = zqui.Layout.create(); holder.retain();"
        "var owned = zqui.Layout.create(); holder.addChild(owned); var c0 = zqui.Layout.create(); c0.retain();"
        "var bar = zqui.ScrollViewBar.create(sv, 1); bar.retain();"));
    const FailureCase cases[] = {
        {"sv.scrollToTop(1)", "js_talvik2dx_ui_ScrollView_scrollToTop : wrong number of arguments: 1, was expecting 2",
         false},
        {"sv.scrollToTop(undefined, true)", "js_talvik2dx_ui_ScrollView_scrollToTop : Error processing arguments",
         true},
        {"lv.getIndex(5)", "js_talvik2dx_ui_ListView_getIndex : Error processing arguments", true},
        {"lv.scrollToItem(0, {x: 0, y: 0})", "js_talvik2dx_ui_ListView_scrollToItem : wrong number of arguments",
         false},
        {"lv.scrollToItem(0, {x: 0, y: 0}, {x: 0, y: 0}, 1, 5)",
         "js_talvik2dx_ui_ListView_scrollToItem : wrong number of arguments", false},
        {"lv.scrollToItem(0, {x: 0, y: 0}, {x: 0, y: 0}, NaN)",
         "js_talvik2dx_ui_ListView_scrollToItem : wrong number of arguments", false},
        // Items are needed, and an item of another parent is refused.
        {"lv.pushBackCustomItem(null)", "js_talvik2dx_ui_ListView_pushBackCustomItem : Error processing arguments",
         true},
        {"lv.insertCustomItem(owned, 0)", "js_talvik2dx_ui_ListView_insertCustomItem : Error processing arguments",
         true},
        {"pv.addPage(null)", "js_talvik2dx_ui_PageView_addPage : Error processing arguments", true},
        {"pv.insertPage(null, 0)", "js_talvik2dx_ui_PageView_insertPage : Error processing arguments", true},
        {"pv.scrollToItem(1, 2, 3)",
         "js_talvik2dx_ui_PageView_scrollToItem : wrong number of arguments: 3, was expecting 1", false},
        {"zqui.PageView.create(1)", "js_talvik2dx_ui_PageView_create : wrong number of arguments", false},
        {"zqui.UIZQTextField.create('a', 'b')", "js_talvik2dx_ui_UIZQTextField_create : wrong number of arguments",
         false},
        {"zqui.UIZQTextField.create('a', 'b', 'x')",
         "js_talvik2dx_ui_UIZQTextField_create : Error processing arguments", true},
        {"tf.setPlaceHolderColor(5)", "js_talvik2dx_ui_TextField_setPlaceHolderColor : wrong number of arguments",
         false},
        {"tf.setCursorFromPoint({x: 1, y: 1})",
         "js_talvik2dx_ui_TextField_setCursorFromPoint : wrong number of arguments: 1, was expecting 2", false},
        {"tf.setCursorFromPoint({x: 1, y: 1}, {})", "Invalid Native Object", true},
        {"zqui.TextField.create('a', 'b', 'abc')", "js_talvik2dx_ui_TextField_create : wrong number of arguments",
         false},
        {"zqui.RichElementText.create(1, {r: 0, g: 0, b: 0}, 255, 'a', 'b')",
         "js_talvik2dx_ui_RichElementText_create : wrong number of arguments", false},
        {"zqui.RichElementText.create(1, {r: 0, g: 0, b: 0}, 255, 'a', 'b', 1, 2, 'u', 9)",
         "js_talvik2dx_ui_RichElementText_create : wrong number of arguments", false},
        {"zqui.RichElementText.create(1, {r: 0, g: 0, b: 0}, 255, 'a', 'b', NaN)",
         "js_talvik2dx_ui_RichElementText_create : Error processing arguments", true},
        {"zqui.RichElementCustomNode.create(1, {r: 0, g: 0, b: 0}, 255, null)",
         "js_talvik2dx_ui_RichElementCustomNode_create : Error processing arguments", true},
        {"rt.insertElement(null)",
         "js_talvik2dx_ui_RichText_insertElement : wrong number of arguments: 1, was expecting 2", false},
        {"rt.insertElement({}, 0)", "Invalid Native Object", true},
        {"rt.pushBackElement(null)", "js_talvik2dx_ui_RichText_pushBackElement : Error processing arguments", true},
        {"rt.removeElement(undefined)", "js_talvik2dx_ui_RichText_removeElement : wrong number of arguments", false},
        {"tc.setSelectTab(undefined)", "js_talvik2dx_ui_TabControl_setSelectTab : wrong number of arguments", false},
        // A header and a container are needed, and neither may have a parent already.
        {"tc.insertTab(0, null, c0)", "js_talvik2dx_ui_TabControl_insertTab : Error processing arguments", true},
        {"tc.insertTab(0, tab, null)", "js_talvik2dx_ui_TabControl_insertTab : Error processing arguments", true},
        {"tc.insertTab(0, tab, owned)", "js_talvik2dx_ui_TabControl_insertTab : Error processing arguments", true},
        {"tc.indexOfTabHeader(3)", "js_talvik2dx_ui_TabControl_indexOfTabHeader : Error processing arguments", true},
        {"zqui.TabHeader.create('a', 'b', 'c', 'd', 'e')",
         "js_talvik2dx_ui_TabHeader_create : wrong number of arguments", false},
        {"zqui.ScrollViewBar.create(sv)", "js_talvik2dx_ui_ScrollViewBar_create : wrong number of arguments", false},
        {"zqui.ScrollViewBar.create(5, 1)", "js_talvik2dx_ui_ScrollViewBar_create : Error processing arguments", true},
        {"bar.onScrolled(5)", "js_talvik2dx_ui_ScrollViewBar_onScrolled : Error processing arguments", true},
        // A widget's protected children are its own parts: scripts cannot take them out.
        {"sv.removeAllProtectedChildrenWithCleanup(true)",
         "js_talvik2dx_ProtectedNode_removeAllProtectedChildrenWithCleanup : Error processing arguments", true},
        {"tf.removeAllProtectedChildren()",
         "js_talvik2dx_ProtectedNode_removeAllProtectedChildren : Error processing arguments", true},
        {"bar.removeProtectedChildByTag(-1)",
         "js_talvik2dx_ProtectedNode_removeProtectedChildByTag : Error processing arguments", true},
        {"eb.removeProtectedChild(eb.getVirtualRenderer(), true)",
         "js_talvik2dx_ProtectedNode_removeProtectedChild : Error processing arguments", true},
        {"eb.setFont('a')", "js_talvik2dx_ui_EditBox_setFont : wrong number of arguments: 1, was expecting 2", false},
        {"zqui.EditBox.create({width: 1, height: 1}, 1, 2, 3, 4)",
         "js_talvik2dx_ui_EditBox_create : wrong number of arguments", false},
        {"eb.setFontColor(5)", "js_talvik2dx_ui_EditBox_setFontColor : wrong number of arguments", false},
        {"eb.setDelegate()", "wrong number of arguments: 0, was expecting 1", false},
        {"eb.setDelegate(5)", "js_talvik2dx_ZQEditBox_setDelegate : Error processing arguments", true},
        {"eb.setDelegate('listen')", "js_talvik2dx_ZQEditBox_setDelegate : Error processing arguments", true},
        {"zqui.EditBox.prototype.setDelegate.call(zqui.Widget.create(), {})", "Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("[typeof eb.getText, typeof eb.setText, lv.getItems().length, tc.getTabCount(),"
                           " owned.getParent() === holder, sv.getInnerContainer().getParent() === sv].join()"),
              "undefined,undefined,0,0,true,true");
    // Plain protected nodes still give their protected children up.
    EXPECT_EQ(evalToString("var plain = new zq.ProtectedNode(), made = zq.ProtectedNode.create();"
                           "plain.addProtectedChild(new zq.Node(), 0, 5); made.addProtectedChild(new zq.Node(), 0, 6);"
                           "plain.removeProtectedChildByTag(5); made.removeAllProtectedChildren();"
                           "[plain.getProtectedChildByTag(5), made.getProtectedChildByTag(6)].join()"),
              ",");
    EXPECT_EQ(takeError(), "<none>");
    ASSERT_TRUE(core()->evalString("[sv, lv, pv, tf, rt, tc, eb, tab, holder, c0, bar].forEach(function (o) {"
                                   " o.release(); });"));
}

TEST_F(UiContainerInputBindings, ConversionsOverloadsDefaultsAndResults) {
    const ResultCase cases[] = {
        {"var sv = zqui.ScrollView.create(); sv.setScrollBarOpacity(300); var o1 = sv.getScrollBarOpacity();"
         "sv.setScrollBarOpacity(255); sv.setScrollBarColor({r: 1, g: 2, b: 3});"
         "[o1, sv.getScrollBarOpacity(), sv.getScrollBarColor().b, sv.getDirection()].join()",
         "44,255,3,1"},
        // Items come back as their own classes, in order; an index past the end is null.
        {"var lv = zqui.ListView.create(); [zqui.Button.create(), zqui.Button.create(), zqui.Text.create()]"
         ".forEach(function (b) { lv.pushBackCustomItem(b); }); var items = lv.getItems();"
         "[items.length, items[0] instanceof zqui.Button, items[2] instanceof zqui.Text, items[1] === lv.getItem(1),"
         " lv.getItem(3), lv.getIndex(null), lv.getIndex(items[2]), zqui.ListView.create().getItems().length].join()",
         "3,true,true,true,,-1,2,0"},
        {"lv.setItemModel(items[0]); lv.setItemModel(null); lv.pushBackDefaultItem(); lv.getItems().length", "4"},
        {"lv.removeItem('1'); lv.insertCustomItem(zqui.ImageView.create(), 9); lv.getItems().length", "3"},
        // Counts: the node's characters as a decimal string, the tabs' likewise, the widget's a number.
        {"var node = zqui.UIZQTextField.create('ph', 'Arial', 12); node.insertText('hello', 5);"
         "var count = node.getCharCount(); [typeof count, count].join()",
         "string,5"},
        // A length past the text's own bytes reads no further than the text.
        {"node.insertText('ab', 1e6); node.getString()", "helloab"},
        {"var flag1 = node.onTextFieldInsertText(null, '\\n', 1); var set1 = node.getInsertText();"
         "var flag2 = node.onTextFieldInsertText(null, 'x', 1); [flag1, set1, flag2, node.getInsertText()].join()",
         "false,false,false,true"},
        {"var tc = zqui.TabControl.create(); [typeof tc.getTabCount(), tc.getTabCount()].join()", "string,0"},
        {"var tf = zqui.TextField.create('name', 'Arial', 20); tf.setString('abc');"
         "[tf.getStringLength(), typeof tf.getStringLength(), tf.getFontSize(), tf.getPlaceHolder()].join()",
         "3,number,20,name"},
        // A colour with alpha first: {r, g, b} is transparent.
        {"tf.setPlaceHolderColor({r: 1, g: 2, b: 3}); var pc = tf.getPlaceHolderColor();"
         "tf.setPlaceHolderColor({r: 1, g: 2, b: 3, a: 255}); [pc.b, pc.a, tf.getPlaceHolderColor().a].join()",
         "3,0,255"},
        {"var tb = zqui.TabHeader.create('one', backPng, crossPng); var tb1 = zqui.TabHeader.create('two', backPng,"
         " crossPng, 1); [tb.getTitleText(), tb.getBackNormalFile().type, tb1.getBackNormalFile().type,"
         " tb.getTitleRenderer() instanceof zq.Label, tb.getTitleRenderer() === tb.getTitleRenderer()].join()",
         "one,0,1,true,true"},
        {"var c0 = zqui.Layout.create(), c1 = zqui.Layout.create(); tc.insertTab(0, tb, c0); tc.insertTab(1, tb1, c1);"
         "tc.setSelectTab(1); var s1 = tc.getSelectedTabIndex(); tc.setSelectTab(tb); var s0 = "
         "tc.getSelectedTabIndex();"
         "tc.setSelectTab(null); [s1, s0, tc.getSelectedTabIndex(), tc.getTabCount(), tc.getTabHeader(1) === tb1,"
         " tc.getTabContainer(0) === c0, tc.getTabHeader(5), tc.indexOfTabHeader(tb1), tc.indexOfTabHeader(null),"
         " tb1.getIndexInTabControl()].join()",
         "1,0,-1,2,true,true,,1,-1,1"},
        {"var eb = zqui.EditBox.create({width: 50, height: 20}, normalPng); eb.setString('typed');"
         "eb.setMaxLength('7'); eb.setPlaceHolder('who'); [eb.getString(), eb.getMaxLength(), eb.getPlaceHolder(),"
         " zqui.EditBox.create({width: 5, height: 5}, normalPng, 1) instanceof zqui.EditBox,"
         " zqui.EditBox.create({width: 5, height: 5}, null, null, null) instanceof zqui.EditBox,"
         " new zqui.EditBox().initWithSizeAndBackgroundSprite({width: 5, height: 5}, normalPng)].join()",
         "typed,7,who,true,true,true"},
        {"zqui.RichText.createWithXML('<font face=') === null", "true"},
    };
    expectResults(cases);
    EXPECT_EQ(takeError(), "<none>");

    // A colour with alpha first, so {r, g, b} is transparent.
    ASSERT_TRUE(core()->evalString("eb.setFontColor({r: 9, g: 8, b: 7});"));
    auto* box = nativeOf<talvik2d::ui::EditBox>("eb");
    ASSERT_NE(box, nullptr);
    auto* common = dynamic_cast<talvik2d::ui::EditBoxImplCommon*>(box->getImpl());
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->getIdleLabel()->getTextColor(), talvik2d::Rgba8Color(9, 8, 7, 0));
    ASSERT_TRUE(core()->evalString("eb.setFontColor({r: 9, g: 8, b: 7, a: 255});"));
    EXPECT_EQ(common->getIdleLabel()->getTextColor(), talvik2d::Rgba8Color(9, 8, 7, 255));

    // Element opacities are bytes; the seventh argument is the flags, the URL stays empty; elements leave by
    // index, by digits or as themselves.
    ASSERT_TRUE(core()->evalString(
        "var e6 = zqui.RichElementText.create(1, {r: 1, g: 2, b: 3}, 300, 'a', 'Arial', '12');"
        "var e7 = zqui.RichElementText.create(2, {r: 1, g: 2, b: 3}, 255, 'b', 'Arial', 12, 4);"
        "var rich = zqui.RichText.create(); [e6, e7, zqui.RichElementImage.create(3, {r: 0, g: 0, b: 0}, 255,"
        " imagePng), zqui.RichElementCustomNode.create(4, {r: 0, g: 0, b: 0}, 255, new zq.Node())]"
        ".forEach(function (e) { rich.pushBackElement(e); });"));
    auto* e6 = nativeOf<talvik2d::ui::RichElementText>("e6");
    auto* e7 = nativeOf<talvik2d::ui::RichElementText>("e7");
    auto* rich = nativeOf<talvik2d::ui::RichText>("rich");
    ASSERT_TRUE(e6 && e7 && rich);
    EXPECT_EQ(e6->getOpacity(), 44);
    EXPECT_EQ(e6->getFontSize(), 12.0f);
    EXPECT_EQ(e6->getFlags(), 0u);
    EXPECT_EQ(e7->getFlags(), 4u);
    EXPECT_EQ(e7->getUrl(), "");
    ASSERT_EQ(rich->getElements().size(), 4u);
    ASSERT_TRUE(core()->evalString("rich.removeElement(2); rich.removeElement('2'); rich.removeElement(e6);"
                                   "rich.removeElement(null); rich.removeElement(17);"));
    ASSERT_EQ(rich->getElements().size(), 1u);
    EXPECT_EQ(rich->getElements()[0], e7);
    EXPECT_EQ(takeError(), "<none>");
}

// Scroll, list, page, text-field and tab events from injected touches and text: (sender, type) with this the
// widget, and the tab control's two numbers.
// An edit box of any height, or scaled by any number, picks its font sizes from integers it can hold (checked
// by the sanitizer build) and keeps answering.
TEST_F(UiContainerInputBindings, EditBoxesOfAnySizeOrScaleTakeTheirFonts) {
    const char* const values[] = {"NaN", "Infinity", "-Infinity", "1e308", "-1e308", "3e9", "-3e9"};
    const char* const makers[] = {
        "var eb = zqui.EditBox.create({width: 40, height: v}, zqui.Scale9Sprite.create());",
        "var eb = zqui.EditBox.create({width: 40, height: 20}, zqui.Scale9Sprite.create());"
        "try { eb.setScale(v); } catch (e) {} eb.setFont('', 12); eb.setFontSize(14);",
        "var holder = new zq.Node(); holder.setScaleX(v === v ? v : 1); holder.setScaleY(v === v ? v : 1);"
        "var eb = zqui.EditBox.create({width: 40, height: 20}, zqui.Scale9Sprite.create()); holder.addChild(eb);"
        "eb.setPlaceholderFontSize(9); eb.setFont('', 12);",
    };
    for (const char* maker : makers) {
        for (const char* value : values) {
            const std::string script = std::string("var v = ") + value + "; " + maker +
                                       " eb.setString('typed'); eb.getString()";
            EXPECT_EQ(evalToString(script.c_str()), "typed") << maker << " with " << value;
        }
    }
}

TEST_F(UiContainerInputBindings, EventsThroughInjectedTouchesAndText) {
    ASSERT_TRUE(core()->evalString(
        "var got = []; var running = zq.Director.getInstance().getRunningScene();"
        "var sv = zqui.ScrollView.create(); sv.setContentSize(96, 96); sv.setInnerContainerSize({width: 96,"
        " height: 300}); running.addChild(sv);"
        "sv.addEventListener(function (s, t) { got.push([s === sv, this === sv, t, arguments.length].join(':')); });"));
    frames(1);
    slowDrag(48, 30, 48, 70);
    EXPECT_EQ(evalToString("got.indexOf('true:true:4:2') >= 0 ? 'scrolled' : got.join()"), "scrolled");
    EXPECT_EQ(evalToString("sv.getInnerContainerPosition().y > -204"), "true");

    // An item tapped: began, then ended, and the selected index.
    ASSERT_TRUE(core()->evalString(
        "sv.removeFromParent(); got = []; var lv = zqui.ListView.create(); lv.setContentSize(96, 96);"
        "for (var i = 0; i < 3; i++) { var it = zqui.Layout.create(); it.setContentSize(96, 30);"
        " it.setTouchEnabled(true); lv.pushBackCustomItem(it); }"
        "running.addChild(lv); lv.addEventListener(function (s, t) { got.push(s === lv, this === lv, t); });"));
    frames(1);
    tap(48, 80);
    EXPECT_EQ(evalToString("got.join() + '|' + lv.getCurSelectedIndex()"), "true,true,0,true,true,1|0");

    // A page turned by a slow drag past half a page: TURNED once the page has settled.
    ASSERT_TRUE(core()->evalString(
        "lv.removeFromParent(); got = []; var pv = zqui.PageView.create(); pv.setContentSize(96, 96);"
        "for (var p = 0; p < 3; p++) { var page = zqui.Layout.create(); page.setContentSize(96, 96); pv.addPage(page); "
        "}"
        "running.addChild(pv); pv.addEventListener(function (s, t) { got.push(s === pv, this === pv, t); });"));
    frames(1);
    slowDrag(80, 48, 20, 48);
    frames(8);
    EXPECT_EQ(evalToString("got.join() + '|' + pv.getCurrentPageIndex()"), "true,true,0|1");

    // A text field: attached by a tap, then typed into and erased, one event per frame.
    ASSERT_TRUE(
        core()->evalString("pv.removeFromParent(); got = []; var tf = zqui.TextField.create('name', 'Arial', 20);"
                           "tf.ignoreContentAdaptWithSize(false); tf.setContentSize(80, 30); tf.setAnchorPoint(0, 0);"
                           "tf.setPosition(8, 30); running.addChild(tf);"
                           "tf.addEventListener(function (s, t) { got.push(s === tf, this === tf, t); });"));
    frames(1);
    tap(40, 45);
    frames(1);
    talvik2d::IMEDelegateDispatcher::getInstance()->dispatchInsertText("ab", 2);
    frames(1);
    talvik2d::IMEDelegateDispatcher::getInstance()->dispatchDeleteBackward();
    frames(1);
    EXPECT_EQ(evalToString("got.join() + '|' + tf.getString()"), "true,true,0,true,true,2,true,true,3|a");

    // Tabs: a tapped header calls back with (index, event) and no sender.
    ASSERT_TRUE(core()->evalString(
        "tf.didNotSelectSelf(); tf.removeFromParent(); got = []; var tc = zqui.TabControl.create();"
        "tc.setContentSize(96, 96); tc.setPosition(48, 48); tc.setHeaderWidth(48); tc.setHeaderHeight(20);"
        "tc.insertTab(0, zqui.TabHeader.create('a', backPng, crossPng), zqui.Layout.create());"
        "tc.insertTab(1, zqui.TabHeader.create('b', backPng, crossPng), zqui.Layout.create());"
        "tc.setSelectTab(0); running.addChild(tc);"
        "tc.setTabChangedEventListener(function () { got.push(this === tc, arguments.length, arguments[0],"
        " arguments[1]); });"));
    frames(1);
    tap(72, 86);
    EXPECT_EQ(evalToString("got.join() + '|' + tc.getSelectedTabIndex()"), "true,2,1,0|1");
    EXPECT_EQ(takeError(), "<none>");
}

// Listeners that throw are reported and the widget goes on; listeners that take their own widget out of the
// scene (and drop the last script reference to it) mid-event end cleanly.
TEST_F(UiContainerInputBindings, ListenersThatThrowOrRemoveTheirWidget) {
    ASSERT_TRUE(core()->evalString(
        "var running = zq.Director.getInstance().getRunningScene(); var thrown = 0;"
        "var before = running.getChildrenCount();"
        "var sv = zqui.ScrollView.create(); sv.setContentSize(96, 96); sv.setInnerContainerSize({width: 96,"
        " height: 300}); running.addChild(sv);"
        "sv.addEventListener(function (s, t) { if (t === 4) { thrown++; throw new Error('scroll broke'); } });"));
    frames(1);
    const std::string log = captureLog([&] { slowDrag(48, 30, 48, 70); });
    const int throws = evalToInt("thrown");
    EXPECT_GT(throws, 0);
    size_t reports = 0;
    for (size_t at = log.find("scroll broke"); at != std::string::npos; at = log.find("scroll broke", at + 1))
        ++reports;
    EXPECT_EQ(reports, static_cast<size_t>(throws)) << log;
    EXPECT_EQ(evalToString("sv.getInnerContainerPosition().y > -204"), "true");
    EXPECT_EQ(takeError(), "<none>");

    ASSERT_TRUE(core()->evalString(
        "sv.addEventListener(function (s, t) { if (t === 4) { s.addEventListener(null); s.removeFromParent(); }"
        " }); sv = null;"));
    slowDrag(48, 30, 48, 70);
    frames(2);
    ASSERT_TRUE(
        core()->evalString("var lv = zqui.ListView.create(); lv.setContentSize(96, 96);"
                           "for (var i = 0; i < 3; i++) { var it = zqui.Layout.create(); it.setContentSize(96, 30);"
                           " it.setTouchEnabled(true); lv.pushBackCustomItem(it); }"
                           "lv.addEventListener(function (s, t) { s.removeFromParent(); }); it = null;"
                           "running.addChild(lv); lv = null;"));
    frames(1);
    tap(48, 80);
    frames(2);
    ASSERT_TRUE(core()->evalString(
        "var tf = zqui.TextField.create('name', 'Arial', 20); tf.ignoreContentAdaptWithSize(false);"
        "tf.setContentSize(80, 30); tf.setAnchorPoint(0, 0); tf.setPosition(8, 30); running.addChild(tf);"
        "tf.addEventListener(function (s, t) { s.didNotSelectSelf(); s.removeFromParent(); }); tf = null;"));
    frames(1);
    tap(40, 45);
    frames(2);
    JS_GC(cx());
    drainPool();
    frames(2);
    // Each of the three took itself out.
    EXPECT_EQ(evalToString("running.getChildrenCount() === before"), "true");
    EXPECT_EQ(takeError(), "<none>");
}

// The director's view with a platform view behind it, so an edit box opens its native input.
class ViewWithPlatformView : public testkit::HeadlessView {
public:
    ViewWithPlatformView(float w, float h, talvik2d::ZQEAGLView* platform) : HeadlessView(w, h), _platform(platform) {}
    void* getEAGLView() const override { return _platform; }

private:
    talvik2d::ZQEAGLView* _platform;
};

class UiEditBoxDelegate : public UiContainerInputBindings {
protected:
    void SetUp() override {
        UiContainerInputBindings::SetUp();
        if (HasFatalFailure()) return;
        eagl = talvik2d::ZQEAGLView::viewWithFrame(talvik2d::Rect(0, 0, 96, 96));
        ASSERT_NE(eagl, nullptr);
        eagl->retain();
        testkit::sharedGLContext();
        target->bind();
        auto* view = new ViewWithPlatformView(96, 96, eagl);
        view->setDesignResolutionSize(96, 96, talvik2d::ResolutionPolicy::EXACT_FIT);
        director->setOpenGLView(view);
        view->release();
        ASSERT_TRUE(core()->evalString(
            "var running = zq.Director.getInstance().getRunningScene(); var seen = [];"
            "var eb = zqui.EditBox.create({width: 80, height: 30}, zqui.Scale9Sprite.create());"
            "eb.setAnchorPoint(0, 0); eb.setPosition(8, 30); eb.setInputMode(6); running.addChild(eb);"));
        frames(1);
    }
    void TearDown() override {
        UiContainerInputBindings::TearDown();
        talvik2d::ZQEAGLView::resetKeyboardFrame();
        if (eagl) eagl->release();
        eagl = nullptr;
    }
    // Opens the box with a tap, types, and ends the edit with the return key.
    void edit(const char* typed) {
        tap(40, 45);
        for (const char* c = typed; *c; ++c) eagl->insertText(std::string(1, *c));
        eagl->insertText("\n");
        frames(1);
    }

    talvik2d::ZQEAGLView* eagl = nullptr;
};

TEST_F(UiEditBoxDelegate, EventsInOrderWithTheBoxAndTheWholeText) {
    ASSERT_TRUE(core()->evalString(
        "function note(name) { return function (box, text) { seen.push(name + ':' + (box === eb) + ':' +"
        " (this === delegate) + (arguments.length > 1 ? ':' + text : '')); }; }"
        "var delegate = { editBoxEditingDidBegin: note('begin'), editBoxTextChanged: note('changed'),"
        " editBoxEditingDidEnd: note('end'), editBoxReturn: note('return') }; eb.setDelegate(delegate);"));
    // Held under the box, not by a plain reference that a collection would leave dangling.
    JS_GC(cx());
    edit("hi");
    EXPECT_EQ(evalToString("seen.join()"),
              "begin:true:true,changed:true:true:h,changed:true:true:hi,end:true:true,return:true:true");
    EXPECT_EQ(evalToString("[eb._delegate === delegate, eb.getString()].join()"), "true,hi");

    // A delegate with only some functions; a second delegate replaces the first, whose native goes.
    ASSERT_TRUE(core()->evalString("seen = []; eb.setDelegate({ editBoxReturn: function (box) {"
                                   " seen.push('only return', box === eb, arguments.length); } });"));
    auto* box = nativeOf<talvik2d::ui::EditBox>("eb");
    ASSERT_NE(box, nullptr);
    talvik2d::ui::EditBoxDelegate* first = box->getDelegate();
    ASSERT_TRUE(core()->evalString("var second = { editBoxEditingDidBegin: function () { seen.push('second'); } };"
                                   "eb.setDelegate(second);"));
    EXPECT_NE(box->getDelegate(), first);
    edit("x");
    EXPECT_EQ(evalToString("seen.join()"), "second");
    ASSERT_TRUE(core()->evalString("seen = []; eb.setDelegate({ editBoxReturn: function (box) {"
                                   " seen.push('only return', box === eb, arguments.length); } });"));
    edit("y");
    EXPECT_EQ(evalToString("seen.join()"), "only return,true,1");

    // Null takes the delegate away.
    ASSERT_TRUE(core()->evalString("seen = []; eb.setDelegate(null);"));
    EXPECT_EQ(box->getDelegate(), nullptr);
    edit("z");
    EXPECT_EQ(evalToString("seen.join() + '|' + eb.getString()"), "|hixyz");

    // A delegate that throws is reported and the box goes on; one that replaces itself mid-call is clean.
    ASSERT_TRUE(core()->evalString(
        "var calls = 0; eb.setDelegate({ editBoxEditingDidBegin: function () { calls++; throw new Error('begin"
        " broke'); }, editBoxTextChanged: function (b) { b.setDelegate({ editBoxReturn: function () {"
        " seen.push('replaced'); } }); } });"));
    const std::string log = captureLog([&] { edit("w"); });
    EXPECT_NE(log.find("begin broke"), std::string::npos) << log;
    EXPECT_EQ(evalToString("calls + '|' + seen.join()"), "1|replaced");
    EXPECT_EQ(takeError(), "<none>");
}

} // namespace
