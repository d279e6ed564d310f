// The generated UI module (zqui) over a running director: registration and prototype chains, the failure
// texts, conversions, overloads and defaults, object identity, script subclasses, and the callbacks that
// injected touches fire.
#include <string>

#include "UiBindingsFixture.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "widgets/Widget.h"

namespace {

using scripttest::FailureCase;
using scripttest::ResultCase;

using scripttest::UiBindings;

TEST_F(UiBindings, ClassesPrototypeChainsAndConstructors) {
    const ResultCase cases[] = {
        // Parents of this module and of the core module.
        {"Object.getPrototypeOf(zqui.Widget.prototype) === zq.ProtectedNode.prototype", "true"},
        {"Object.getPrototypeOf(zqui.Scale9Sprite.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(zqui.LayoutComponent.prototype) === zq.Component.prototype", "true"},
        {"Object.getPrototypeOf(zqui.CheckBox.prototype) === zqui.AbstractCheckButton.prototype", "true"},
        {"Object.getPrototypeOf(zqui.RadioButton.prototype) === zqui.AbstractCheckButton.prototype", "true"},
        {"Object.getPrototypeOf(zqui.HBox.prototype) === zqui.Layout.prototype", "true"},
        {"Object.getPrototypeOf(zqui.LinearLayoutParameter.prototype) === zqui.LayoutParameter.prototype", "true"},
        {"Object.getPrototypeOf(zqui.LayoutParameter.prototype) === Object.prototype", "true"},
        {"[zqui.Button.prototype._className, zqui.Button.prototype.__nativeObj, zqui.Button.prototype.__is_ref].join()",
         "Button,true,true"},
        // extend for the classes with ctor; none for the refusing and parameter classes.
        {"['Widget', 'Button', 'Scale9Sprite', 'LayoutComponent', 'HBox'].map(function (n) {"
         " return typeof zqui[n].extend; }).join()",
         "function,function,function,function,function"},
        {"['AbstractCheckButton', 'Helper', 'LayoutParameter', 'RelativeLayoutParameter'].map(function (n) {"
         " return typeof zqui[n].extend + zqui[n].prototype.hasOwnProperty('ctor'); }).join()",
         "undefinedfalse,undefinedfalse,undefinedfalse,undefinedfalse"},
        // The constructors do not call init: a button made with new has no renderers yet.
        {"var nb = new zqui.Button(); [nb instanceof zqui.Widget, nb.getRendererNormal() instanceof zqui.Scale9Sprite, "
         "nb.getNormalFile().file].join()",
         "true,true,"},
        // ... and init has not run: no centred anchor until _init.
        {"var nw = new zqui.Widget(); var a0 = nw.getAnchorPoint().x; nw._init();"
         "[a0, nw.getAnchorPoint().x, zqui.Widget.create().getAnchorPoint().x].join()",
         "0,0.5,0.5"},
        {"var lp = new zqui.LinearLayoutParameter(); [lp.getLayoutType(), lp.getGravity()].join()", "1,0"},
        {"new zqui.RelativeLayoutParameter().getLayoutType()", "2"},
        {"zqui.Button.create() instanceof zqui.Button", "true"},
    };
    expectResults(cases);
    expectRefused("new zqui.AbstractCheckButton()");
    expectRefused("new zqui.Helper()");
    // The same native always gives the same script object, and a clone of a button is a button.
    EXPECT_EQ(evalToString("var b = zqui.Button.create(normalPng); var p = zqui.LinearLayoutParameter.create();"
                           "b.setLayoutParameter(p); [b.getLayoutParameter() === p,"
                           " b.getRendererNormal() === b.getRendererNormal(), b.getRendererNormal() instanceof "
                           "zqui.Scale9Sprite, b.clone() instanceof zqui.Button, b.getVirtualRenderer() instanceof"
                           " zq.Node].join()"),
              "true,true,true,true,true");
}

TEST_F(UiBindings, UnderscoreCtorAndScriptSubclasses) {
    EXPECT_EQ(
        evalToString("var seen = []; zqui.Widget.prototype._ctor = function (a, b) { seen.push(a, b); };"
                     "var w = new zqui.Widget(1, 2); delete zqui.Widget.prototype._ctor; var w2 = new zqui.Widget(3);"
                     "seen.join() + '|' + (w instanceof zqui.Widget) + (w2 instanceof zqui.Widget)"),
        "1,2|truetrue");
    // A subclass's ctor calls the inherited one: the native button belongs to the script object itself.
    EXPECT_EQ(
        evalToString("var MyButton = zqui.Button.extend({ ctor: function (file) { this._super();"
                     " this.loadTextureNormal(file); this.made = true; }, kind: function () { return 'mine'; } });"
                     "var mb = new MyButton(normalPng); var holder = zqui.Layout.create(); mb.setName('mb');"
                     "holder.addChild(mb); var back = zqui.Helper.seekWidgetByName(holder, 'mb');"
                     "[back === mb, back.kind(), mb.made, mb.getNormalFile().file === normalPng,"
                     " mb.getVirtualRendererSize().width].join()"),
        "true,mine,true,true,60");
}

TEST_F(UiBindings, FailureTexts) {
    ASSERT_TRUE(core()->evalString("var w = zqui.Widget.create(); var b = zqui.Button.create();"
                                   "var g = zqui.RadioButtonGroup.create(); var lp = zqui.LayoutParameter.create();"
                                   "var dead = zqui.Button.create(); var s9 = zqui.Scale9Sprite.create();"));
    drainPool();
    ASSERT_TRUE(core()->evalString("w = zqui.Widget.create(); w.retain(); b = zqui.Button.create(); b.retain();"
                                   "g = zqui.RadioButtonGroup.create(); g.retain();"
                                   "lp = zqui.LayoutParameter.create(); w.setLayoutParameter(lp);"
                                   "s9 = zqui.Scale9Sprite.create(); s9.retain(); var t = zqui.Text.create();"
                                   "t.retain(); var lb = zqui.LoadingBar.create(); lb.retain();"));
    const FailureCase cases[] = {
        {"dead.isEnabled()", "js_talvik2dx_ui_Widget_isEnabled : Invalid Native Object", true},
        {"w.setEnabled(true, 1)", "js_talvik2dx_ui_Widget_setEnabled : wrong number of arguments: 2, was expecting 1",
         false},
        {"lp.getLayoutType(1)",
         "js_talvik2dx_ui_LayoutParameter_getLayoutType : wrong number of arguments: 1, was expecting 0", false},
        {"w.findNextFocusedWidget(1)",
         "js_talvik2dx_ui_Widget_findNextFocusedWidget : wrong number of arguments: 1, was expecting 2", false},
        {"w.updateSizeAndPosition(1, 2)", "js_talvik2dx_ui_Widget_updateSizeAndPosition : wrong number of arguments",
         false},
        {"zqui.Widget.enableDpadNavigation()",
         "js_talvik2dx_ui_Widget_enableDpadNavigation : wrong number of arguments", false},
        {"w.setLayoutParameter(5)", "js_talvik2dx_ui_Widget_setLayoutParameter : Error processing arguments", true},
        {"w.setLayoutParameter({})", "Invalid Native Object", true},
        {"w.setLayoutParameter(dead)", "Invalid Native Object", true},
        // An object of another class is never taken as the parameter.
        {"w.setLayoutParameter(b)", "js_talvik2dx_ui_Widget_setLayoutParameter : Error processing arguments", true},
        {"w.setActionTag(undefined)", "js_talvik2dx_ui_Widget_setActionTag : Error processing arguments", true},
        {"w.setActionTag('abc')", "js_talvik2dx_ui_Widget_setActionTag : Error processing arguments", true},
        // Null where the native needs an object calls nothing.
        {"w.propagateTouchEvent(0, null, null)",
         "js_talvik2dx_ui_Widget_propagateTouchEvent : Error processing arguments", true},
        {"w.interceptTouchEvent(0, w, null)", "js_talvik2dx_ui_Widget_interceptTouchEvent : Error processing arguments",
         true},
        {"lp.copyProperties(null)", "js_talvik2dx_ui_LayoutParameter_copyProperties : Error processing arguments",
         true},
        {"s9.init(null, {x: 0, y: 0, width: 1, height: 1}, {x: 0, y: 0, width: 0, height: 0})",
         "js_talvik2dx_ui_Scale9Sprite_init : wrong number of arguments", false},
        {"s9.init(5, {x: 0, y: 0, width: 1, height: 1}, {x: 0, y: 0, width: 0, height: 0})",
         "js_talvik2dx_ui_Scale9Sprite_init : wrong number of arguments", false},
        {"s9.init({}, {x: 0, y: 0, width: 1, height: 1}, {x: 0, y: 0, width: 0, height: 0})", "Invalid Native Object",
         true},
        {"s9.init(1, 2, 3, 4, 5)", "js_talvik2dx_ui_Scale9Sprite_init : wrong number of arguments", false},
        {"s9.setSpriteFrame(null)", "js_talvik2dx_ui_Scale9Sprite_setSpriteFrame : Error processing arguments", true},
        {"s9.setSpriteFrame(null, 1, 2)",
         "js_talvik2dx_ui_Scale9Sprite_setSpriteFrame : wrong number of arguments: 3, was expecting 1", false},
        {"zqui.Scale9Sprite.create('a', 'b')", "js_talvik2dx_ui_Scale9Sprite_create : wrong number of arguments",
         false},
        // Defaults and several forms.
        {"b.loadTextures(normalPng)",
         "js_talvik2dx_ui_Button_loadTextures : wrong number of arguments: 1, was expecting 2", false},
        {"zqui.Button.create(1, 2, 3, 4, 5)", "js_talvik2dx_ui_Button_create : wrong number of arguments", false},
        {"zqui.CheckBox.create(backPng)", "js_talvik2dx_ui_CheckBox_create : wrong number of arguments", false},
        {"zqui.CheckBox.create(1, 2, 3, 4)", "js_talvik2dx_ui_CheckBox_create : wrong number of arguments", false},
        {"zqui.CheckBox.prototype.init.call(zqui.CheckBox.create(), 'a', 'b', 'c', 'd')",
         "js_talvik2dx_ui_AbstractCheckButton_init : wrong number of arguments: 4, was expecting 5", false},
        {"zqui.Layout.create().setBackGroundColor(1, 2, 3)",
         "js_talvik2dx_ui_Layout_setBackGroundColor : wrong number of arguments", false},
        {"zqui.Layout.create().setBackGroundColor(7)",
         "js_talvik2dx_ui_Layout_setBackGroundColor : wrong number of arguments", false},
        {"g.setSelectedButton({})", "Invalid Native Object", true},
        {"g.setSelectedButton('abc')", "js_talvik2dx_ui_RadioButtonGroup_setSelectedButton : wrong number of arguments",
         false},
        {"t.enableOutline({r: 1, g: 1, b: 1, a: 1}, 1, 2)",
         "js_talvik2dx_ui_Text_enableOutline : wrong number of arguments: 3, was expecting 1", false},
        {"t.enableShadow(1, 2, 3, 4)",
         "js_talvik2dx_ui_Text_enableShadow : wrong number of arguments: 4, was expecting 0", false},
        {"t.disableEffect(1, 2)", "js_talvik2dx_ui_Text_disableEffect : wrong number of arguments", false},
        {"zqui.Text.create('a', 'b')", "js_talvik2dx_ui_Text_create : wrong number of arguments", false},
        {"zqui.Text.create('a', 'b', 'x')", "js_talvik2dx_ui_Text_create : wrong number of arguments", false},
        {"zqui.ImageView.prototype._init.call(zqui.ImageView.create())",
         "js_talvik2dx_ui_ImageView_init : wrong number of arguments: 0, was expecting 1", false},
        {"zqui.LoadingBar.create(1, 2, 3, 4)", "js_talvik2dx_ui_LoadingBar_create : wrong number of arguments", false},
        {"lb.loadTexture()", "js_talvik2dx_ui_LoadingBar_loadTexture : wrong number of arguments: 0, was expecting 1",
         false},
        {"lb.loadTexture(barPng, 'x')", "js_talvik2dx_ui_LoadingBar_loadTexture : Error processing arguments", true},
        {"zqui.Slider.create(barPng)", "js_talvik2dx_ui_Slider_create : wrong number of arguments", false},
        {"zqui.Slider.create().loadSlidBallTextures(1, 2, 3, 4, 5)",
         "js_talvik2dx_ui_Slider_loadSlidBallTextures : wrong number of arguments: 5, was expecting 1", false},
        {"zqui.TextAtlas.create('1', 'f', 1, 2)", "js_talvik2dx_ui_TextAtlas_create : wrong number of arguments",
         false},
        {"zqui.TextAtlas.create().setString(null)", "js_talvik2dx_ui_TextAtlas_setString : Error processing arguments",
         true},
        {"zqui.TextAtlas.create().setString({})", "js_talvik2dx_ui_TextAtlas_setString : Error processing arguments",
         true},
        {"zqui.TextBMFont.create('a')", "js_talvik2dx_ui_TextBMFont_create : wrong number of arguments", false},
        {"zqui.HBox.create(1, 2)", "js_talvik2dx_ui_HBox_create : wrong number of arguments", false},
        {"zqui.HBox.create(5)", "js_talvik2dx_ui_HBox_create : wrong number of arguments", false},
        {"zqui.LayoutComponent.create(1)", "js_talvik2dx_ui_LayoutComponent_create : wrong number of arguments", false},
        {"zqui.LayoutComponent.bindLayoutComponent(5)",
         "js_talvik2dx_ui_LayoutComponent_bindLayoutComponent : Error processing arguments", true},
        {"zqui.LayoutComponent.bindLayoutComponent(w, w)",
         "js_talvik2dx_ui_LayoutComponent_bindLayoutComponent : wrong number of arguments", false},
        {"new zqui.LayoutComponent().setLeftMargin(NaN)",
         "js_talvik2dx_ui_LayoutComponent_setLeftMargin : Error processing arguments", true},
        {"zqui.Helper.seekWidgetByTag(w)", "js_talvik2dx_ui_Helper_seekWidgetByTag : wrong number of arguments", false},
        {"zqui.Helper.convertBoundingBoxToScreen(null)",
         "js_talvik2dx_ui_Helper_convertBoundingBoxToScreen : Error processing arguments", true},
        // A widget method on a node of the core module.
        {"zqui.Widget.prototype.isEnabled.call(new zq.Node())",
         "js_talvik2dx_ui_Widget_isEnabled : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(takeError(), "<none>");
    ASSERT_TRUE(core()->evalString("w.release(); b.release(); g.release(); s9.release(); t.release();"
                                   "lb.release();"));
}

TEST_F(UiBindings, ConversionsOverloadsDefaultsAndResults) {
    const ResultCase cases[] = {
        // Resource records; a LOCAL file is type 0.
        {"var b = zqui.Button.create(normalPng); var r = b.getNormalFile();"
         "[r.type, r.file === normalPng, r.plist === '', b.getPressedFile().file].join()",
         "0,true,true,"},
        {"var ta = zqui.TextAtlas.create('42', digitsPng, 10, 16, '0'); var rf = ta.getRenderFile();"
         "[ta.getString(), rf.type, rf.file === digitsPng, rf.plist, ta.getStringLength()].join()",
         "42,0,true,,2"},
        {"ta.setString(17); ta.getString()", "17"},
        // Two arguments to LoadingBar.create: a number is the percentage.
        {"var lb = zqui.LoadingBar.create(barPng, 1); [lb.getPercent(), lb.getRenderFile().type].join()", "1,0"},
        {"var lb2 = zqui.LoadingBar.create(barPng, 1, 50); [lb2.getPercent(), lb2.getRenderFile().type].join()",
         "50,1"},
        // Opacities are bytes: 300 is 44.
        {"var l = zqui.Layout.create(); l.setBackGroundImageOpacity(300); l.setBackGroundColorOpacity(511);"
         "[l.getBackGroundImageOpacity(), l.getBackGroundColorOpacity()].join()",
         "44,255"},
        {"l.setBackGroundColor({r: 1, g: 2, b: 3}); var c = l.getBackGroundColor(); [c.r, c.g, c.b].join()", "1,2,3"},
        {"l.setBackGroundColor({r: 4, g: 5, b: 6}, {r: 7, g: 8, b: 9});"
         "[l.getBackGroundStartColor().g, l.getBackGroundEndColor().b].join()",
         "5,9"},
        // A colour without alpha has alpha 0.
        {"var t = zqui.Text.create('hi', 'Arial', 12); t.setTextColor({r: 10, g: 20, b: 30});"
         "var tc = t.getTextColor(); [tc.r, tc.g, tc.b, tc.a].join()",
         "10,20,30,0"},
        // The shadow's defaults: opaque black, offset (2, -2), no blur.
        {"t.enableShadow(); var so = t.getShadowOffset(); var sc = t.getShadowColor();"
         "[t.isShadowEnabled(), so.width, so.height, t.getShadowBlurRadius(), sc.r, sc.a].join()",
         "true,2,-2,0,0,255"},
        {"t.enableShadow({r: 9, g: 9, b: 9, a: 9}); [t.getShadowOffset().height, t.getShadowColor().r].join()", "-2,9"},
        {"t.enableOutline({r: 1, g: 1, b: 1, a: 255}); t.getOutlineSize()", "1"},
        {"t.disableEffect(); t.isShadowEnabled()", "false"},
        {"t.getStringLength()", "2"},
        // Truthiness of bools, truncation of ints.
        {"var w = zqui.Widget.create(); w.setFlippedX('no'); var f1 = w.isFlippedX(); w.setFlippedX('');"
         "[f1, w.isFlippedX()].join()",
         "true,false"},
        {"var sl = zqui.Slider.create(barPng, ballPng); sl.setPercent(42.9); var p1 = sl.getPercent();"
         "sl.setPercent(-0.5); [p1, sl.getPercent(), sl.getBackFile().file === barPng].join()",
         "42,0,true"},
        {"w.setActionTag('12'); w.getActionTag()", "12"},
        // Radio-group forms: null is the button form, a number or digits the index form.
        {"var g = zqui.RadioButtonGroup.create(); var r0 = zqui.RadioButton.create(backPng, crossPng);"
         "var r1 = zqui.RadioButton.create(backPng, crossPng); g.addRadioButton(r0); g.addRadioButton(r1);"
         "g.addRadioButton(null); g.setSelectedButton('1'); var i1 = g.getSelectedButtonIndex();"
         "g.setSelectedButtonWithoutEvent(r0); [i1, g.getSelectedButtonIndex(), g.getNumberOfRadioButtons(),"
         " g.getRadioButtonByIndex(1) === r1, g.getRadioButtonByIndex(7)].join()",
         "1,0,2,true,"},
        // File-then-rect and rect-then-file.
        {"var s1 = zqui.Scale9Sprite.create(imagePng, {x: 0, y: 0, width: 32, height: 32});"
         "var s2 = zqui.Scale9Sprite.create({x: 4, y: 4, width: 8, height: 8}, imagePng);"
         "[s1.getOriginalSize().width, s2.getOriginalSize().width, s2.getCapInsets().x].join()",
         "32,64,4"},
        {"var s3 = new zqui.Scale9Sprite(); s3.setInsetLeft('5'); [s3.getInsetLeft(), s3.getSprite()].join()", "5,"},
        {"var iv = zqui.ImageView.create(imagePng); [iv.getRenderFile().file === imagePng,"
         " iv.getVirtualRendererSize().width].join()",
         "true,64"},
        {"var h = zqui.HBox.create({width: 30, height: 20}); [h instanceof zqui.HBox, h.getContentSize().width].join()",
         "true,30"},
        // The hit point never goes into a script's object; without a camera no point hits.
        {"var other = zqui.Widget.create(); other.setTag(3);"
         "[w.hitTest({x: 0, y: 0}, null, null), w.hitTest({x: 0, y: 0}, null, other), other.getTag()].join()",
         "false,false,3"},
        {"zqui.Helper.getSubStringOfUTF8String('h\u00e9llo', '1', 3)", "\u00e9ll"},
        {"var rc = zqui.Helper.restrictCapInsetRect({x: 0, y: 0, width: 100, height: 100}, {width: 10, height: 10});"
         "rc.width <= 10",
         "true"},
        // Layout components: points may be NaN, the same component for the same node.
        {"var host = new zq.Node(); var lc = zqui.LayoutComponent.bindLayoutComponent(host);"
         "[lc === zqui.LayoutComponent.bindLayoutComponent(host), lc instanceof zqui.LayoutComponent].join()",
         "true,true"},
        {"lc.setLeftMargin('10'); lc.setHorizontalEdge(2); lc.setStretchWidthEnabled(1);"
         "[lc.getLeftMargin(), lc.getHorizontalEdge(), lc.isStretchWidthEnabled()].join()",
         "10,2,true"},
        {"var pos = lc.getPosition(); pos.x = 99; lc.getPosition() !== pos && lc.getPosition().x !== 99", "true"},
        {"lc.setAnchorPosition({x: NaN, y: 1}); typeof lc.getAnchorPosition().x", "number"},
    };
    expectResults(cases);
    EXPECT_EQ(takeError(), "<none>");
}

TEST_F(UiBindings, CallbacksThroughInjectedTouches) {
    ASSERT_TRUE(core()->evalString(
        "var got = []; var running = zq.Director.getInstance().getRunningScene();"
        "var b = zqui.Button.create(normalPng); b.setPosition(48, 48); running.addChild(b);"
        "b.addTouchEventListener(function (sender, type) { got.push('touch', sender === b, this === b, type,"
        " arguments.length); });"
        "b.addClickEventListener(function () { got.push('click', arguments[0] === b, arguments.length); });"));
    tap(48, 48);
    EXPECT_EQ(evalToString("got.join()"), "touch,true,true,0,2,touch,true,true,2,2,click,true,1");

    // A second function replaces the first, whose wrapper goes with it.
    const size_t before = talvik2d::JSBHeldValues::liveCount();
    ASSERT_TRUE(core()->evalString("got = []; b.addTouchEventListener(function (s, t) { got.push('second', t); });"));
    EXPECT_EQ(talvik2d::JSBHeldValues::liveCount(), before);
    // Any other value than a function clears the callback.
    ASSERT_TRUE(core()->evalString("b.addTouchEventListener(null); b.addClickEventListener(5);"));
    EXPECT_EQ(talvik2d::JSBHeldValues::liveCount(), before - 2);
    tap(48, 48);
    EXPECT_EQ(evalToString("got.join()"), "");

    // A callback that throws is reported once and the button keeps working.
    ASSERT_TRUE(core()->evalString("var calls = 0; b.addClickEventListener(function () { calls++;"
                                   " throw new Error('click broke'); });"));
    std::string log = captureLog([&] { tap(48, 48); });
    EXPECT_EQ(log.find("click broke"), log.rfind("click broke")) << log;
    EXPECT_NE(log.find("click broke"), std::string::npos) << log;
    tap(48, 48);
    EXPECT_EQ(evalToInt("calls"), 2);
    EXPECT_EQ(takeError(), "<none>");

    // A callback that removes its own widget.
    ASSERT_TRUE(core()->evalString("b.addClickEventListener(function (s) { s.removeFromParent(); got.push('gone',"
                                   " running.getChildrenCount()); });"));
    const int children = evalToInt("running.getChildrenCount()");
    tap(48, 48);
    frames(2);
    EXPECT_EQ(evalToString("got.join()"), "gone," + std::to_string(children - 1));
    EXPECT_EQ(takeError(), "<none>");

    // Check boxes, sliders and radio groups pass their own event numbers.
    ASSERT_TRUE(core()->evalString(
        "got = []; var cb = zqui.CheckBox.create(backPng, crossPng); cb.setPosition(48, 48); running.addChild(cb);"
        "cb.addEventListener(function (s, t) { got.push('check', s === cb, t); });"));
    tap(48, 48);
    tap(48, 48);
    EXPECT_EQ(evalToString("cb.removeFromParent(); got.join()"), "check,true,0,check,true,1");
    ASSERT_TRUE(
        core()->evalString("got = []; var g = zqui.RadioButtonGroup.create(); running.addChild(g);"
                           "var r0 = zqui.RadioButton.create(backPng, crossPng); r0.setPosition(20, 48);"
                           "var r1 = zqui.RadioButton.create(backPng, crossPng); r1.setPosition(70, 48);"
                           "running.addChild(r0); running.addChild(r1); g.addRadioButton(r0); g.addRadioButton(r1);"
                           "g.addEventListener(function (button, index, type) { got.push(button === r1, index, type, "
                           "arguments.length); });"
                           "r1.addEventListener(function (s, t) { got.push('radio', s === r1, t); });"));
    tap(70, 48);
    EXPECT_EQ(evalToString("got.join()"), "radio,true,0,true,1,0,3");
    ASSERT_TRUE(
        core()->evalString("got = []; g.removeFromParent(); r0.removeFromParent(); r1.removeFromParent();"
                           "var sl = zqui.Slider.create(barPng, ballPng); sl.setPosition(48, 48); running.addChild(sl);"
                           "sl.addEventListener(function (s, t) { got.push(s === sl, t); });"));
    // The bar takes its place in the slider at the first frame.
    frames(1);
    tap(48, 48);
    EXPECT_EQ(evalToString("got.slice(0, 4).join() + ',' + (sl.getPercent() > 0)"), "true,1,true,0,true");
}

// A sender without a script object: one of its own registered class, else Widget's when it is a widget,
// else null.
TEST_F(UiBindings, SendersWithoutScriptObjects) {
    struct UnboundWidget : talvik2d::ui::Widget {};
    struct UnboundRef : talvik2d::Ref {};
    auto* widget = new UnboundWidget();
    auto* plain = new UnboundRef();
    talvik2d::ui::Widget* button = talvik2d::ui::Widget::create();
    JS::RootedValue value(cx());
    value = talvik2d::jsb::callbackArgument(cx(), talvik2d::jsb::Sender<talvik2d::ui::Widget>(widget));
    ASSERT_TRUE(value.isObject());
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "fromWidget", value));
    EXPECT_EQ(evalToString("Object.getPrototypeOf(fromWidget) === zqui.Widget.prototype"), "true");
    value = talvik2d::jsb::callbackArgument(cx(), talvik2d::jsb::Sender<talvik2d::ui::Widget>(plain));
    EXPECT_TRUE(value.isNull());
    value = talvik2d::jsb::callbackArgument(cx(), talvik2d::jsb::Sender<talvik2d::ui::Widget>(nullptr));
    EXPECT_TRUE(value.isNull());
    value = talvik2d::jsb::callbackArgument(cx(), talvik2d::jsb::Sender<talvik2d::ui::Widget>(button));
    ASSERT_TRUE(value.isObject());
    JS::RootedValue again(cx(),
                          talvik2d::jsb::callbackArgument(cx(), talvik2d::jsb::Sender<talvik2d::ui::Widget>(button)));
    EXPECT_EQ(&value.toObject(), &again.toObject());
    core()->evalString("fromWidget = null;");
    widget->release();
    plain->release();
}

// The whole margin of a layout parameter, as one object or four numbers.
TEST_F(UiBindings, MarginsRoundTrip) {
    const ResultCase cases[] = {
        {"var p = zqui.LinearLayoutParameter.create(); p.setMargin({left: 1, top: 2, right: 3, bottom: 4});"
         "var m = p.getMargin(); [m.left, m.top, m.right, m.bottom, Object.keys(m).join('')].join()",
         "1,2,3,4,lefttoprightbottom"},
        {"p.setMargin(5, '6', 7, 8); var m2 = p.getMargin(); [m2.left, m2.top, m2.bottom].join()", "5,6,8"},
        {"var w = zqui.Widget.create(); w.setLayoutParameter(p); w.getLayoutParameter().getMargin().right", "7"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"p.setMargin(1, 2)", "Invalid number of arguments", false},
        {"p.getMargin(1)", "Invalid number of arguments", false},
        {"p.setMargin(7)", "js_talvik2dx_LayoutParameter_setMargin : Error processing arguments", true},
        {"zqui.LayoutParameter.prototype.getMargin.call({})", "Invalid Native Object", true},
        {"zqui.LayoutParameter.prototype.setMargin.call(zqui.Widget.create(), {})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("p.getMargin().left"), "5");
}

// Every static function of the module with every row of hostile arguments: each returns or raises an error of
// its own, and nothing stays pending.
TEST_F(UiBindings, StaticsWithHostileArguments) {
    ASSERT_TRUE(core()->evalString("var releasedButton = zqui.Button.create(), lastStatic = '';"));
    drainPool();
    std::string problems;
    const std::string log = captureLog([&] {
        ASSERT_TRUE(core()->evalString(
            "var hostileValues = [undefined, null, NaN, 0, -1, 1e12, '12', 'a', true,"
            " {x: 1, y: 1, width: 2, height: 2, r: 1, g: 2, b: 3, a: 4, left: 1, src: 1, dst: 0}, [1, 2],"
            " new zq.Node(), zqui.Widget.create(), releasedButton, normalPng];"));
        problems = staticsWithHostileArguments(TALVIK_UI_MANIFEST, 500);
        ASSERT_TRUE(core()->evalString("zqui.Widget.enableDpadNavigation(false);"
                                       " zqui.Helper.changeLayoutSystemActiveState(true);"));
    });
    EXPECT_EQ(problems, "clean true") << "the last call: " << evalToString("lastStatic") << "\n"
                                      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_EQ(takeError(), "<none>");
}

TEST_F(UiBindings, ManifestSmoke) { EXPECT_EQ(manifestSmoke(TALVIK_UI_MANIFEST, 900), "clean true"); }

} // namespace
