// The generated label, layer, menu, draw, clipping, atlas, streak, grid-node and text-field bindings and their
// hand-written additions on real engine objects: what scripts get back, and the refusals (point counts past
// their lists, dropped array elements, the overloads' reports).
#include <gtest/gtest.h>

#include <string>

#include "CoreModuleFixture.h"
#include "kit/GLTestContext.h"
#include "runtime/Configuration.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/Menu.h"
#include "scene/graph/LayerMultiplex.h"
#include "scene/text/Label.h"
#include "scene/text/LabelTTF.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

const char* const kBindingsTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A script statement and the text of what it evaluates to.
struct ResultCase {
    const char* script;
    const char* result;
};

class LabelMenuDrawBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        talvik2d::Configuration::getInstance()->gatherGPUInfo();
        GeneratedBindings::SetUp();
        const std::string image = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/sheet.png";
        ASSERT_TRUE(core()->evalString((std::string("var FONT = '") + kBindingsTestFont + "', IMAGE = '" + image +
                                        "'; var RED = {r: 255, g: 0, b: 0, a: 255};")
                                           .c_str()));
    }
    template <class T> T* nativeOf(const std::string& expression) {
        JS::RootedValue value(cx());
        if (!core()->evalString(expression.c_str(), &value) || !value.isObject()) return nullptr;
        talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(&value.toObject());
        return proxy ? dynamic_cast<T*>(static_cast<talvik2d::Ref*>(proxy->native)) : nullptr;
    }
    template <size_t N> void expectResults(const ResultCase (&cases)[N]) {
        for (const ResultCase& row : cases) EXPECT_EQ(evalToString(row.script), row.result) << row.script;
    }
};

TEST_F(LabelMenuDrawBindings, DrawNodePointCountsMayNotPassTheirLists) {
    ASSERT_TRUE(core()->evalString("var d = zq.DrawNode.create(3); d.retain();"
                                   "var P = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}];"));
    talvik2d::DrawNode* node = nativeOf<talvik2d::DrawNode>("d");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(core()->evalString("d.drawPoints(P, 2, RED)"));
    const int twoPoints = node->getPointVertexCount();
    ASSERT_TRUE(core()->evalString("d.drawPoints(P, 3, 4, RED)"));
    EXPECT_EQ(node->getPointVertexCount(), twoPoints / 2 * 5);
    ASSERT_TRUE(core()->evalString("d.drawSolidPoly(P, 3, RED)"));
    // An element that cannot be read is left out of the list; the points around it are still drawn.
    const int beforeSkipped = node->getPointVertexCount();
    ASSERT_TRUE(core()->evalString("var Q = [P[0], 0, P[2]]; Object.defineProperty(Q, 1, {get() { throw 1; }});"
                                   "d.drawPoints(Q, 2, RED)"));
    EXPECT_EQ(node->getPointVertexCount() - beforeSkipped, twoPoints);
    EXPECT_EQ(thrownMessage("d.drawPoints(Q, 3, RED)"), "js_talvik2dx_DrawNode_drawPoints : wrong number of arguments");
    const int points = node->getPointVertexCount(), triangles = node->getTriangleVertexCount();
    EXPECT_GT(triangles, 0);

    const FailureCase cases[] = {
        {"d.drawPoints(P, 4, RED)", "js_talvik2dx_DrawNode_drawPoints : wrong number of arguments", false},
        {"d.drawPoints(P, 4, 2, RED)", "js_talvik2dx_DrawNode_drawPoints : wrong number of arguments", false},
        {"d.drawPoints([{x: 0, y: 0}, 5], 1, RED)", "js_talvik2dx_DrawNode_drawPoints : wrong number of arguments",
         false},
        {"d.drawPolygon(P, 4, RED, 1, RED)", "js_talvik2dx_DrawNode_drawPolygon : Error processing arguments", true},
        {"d.drawPolygon(P, -1, RED, 1, RED)", "js_talvik2dx_DrawNode_drawPolygon : Error processing arguments", true},
        {"d.drawPolygon([P[0], 5, P[2]], 3, RED, 1, RED)",
         "js_talvik2dx_DrawNode_drawPolygon : Error processing arguments", true},
        {"d.drawSolidPoly(P, 1000000, RED)", "js_talvik2dx_DrawNode_drawSolidPoly : Error processing arguments", true},
        {"d.drawSolidPoly([], 1, RED)", "js_talvik2dx_DrawNode_drawSolidPoly : Error processing arguments", true},
        {"d.drawRect(P[0], P[1], P[2], RED)", "js_talvik2dx_DrawNode_drawRect : wrong number of arguments", false},
        {"d.drawCircle(P[0], 5, 0, 8, true, 1, RED)", "js_talvik2dx_DrawNode_drawCircle : wrong number of arguments",
         false},
        {"d.drawCatmullRom(5, 4, RED)", "js_talvik2dx_DrawNode_drawCatmullRom : Error processing arguments", true},
        {"d.drawCatmullRom({}, 4, RED)", "Invalid Native Object", true},
        {"zq.DrawNode.create('wide')", "js_talvik2dx_DrawNode_create : Error processing arguments", true},
        {"zq.DrawNode.create(1, 2)", "js_talvik2dx_DrawNode_create : wrong number of arguments", false},
    };
    expectFailures(cases);
    // Nothing of the refused calls reached the buffers.
    EXPECT_EQ(node->getPointVertexCount(), points);
    EXPECT_EQ(node->getTriangleVertexCount(), triangles);

    const ResultCase results[] = {
        {"zq.DrawNode.create().getLineWidth() + ',' + new zq.DrawNode().getLineWidth()", "2,2"},
        {"d.setLineWidth(7); var w = d.getLineWidth(); d.clear(); w + ',' + d.getLineWidth()", "7,3"},
        {"d.setLineWidth(2.7); d.getLineWidth()", "2"},
        {"d.setBlendFunc({src: 770, dst: 771}); JSON.stringify(d.getBlendFunc())", "{\"src\":770,\"dst\":771}"},
        {"d.drawCatmullRom(null, 4, RED); d.drawRect(P[0], P[1], P[2], P[0], RED); 'drawn'", "drawn"},
        {"d.release(); 'released'", "released"},
    };
    expectResults(results);
}

TEST_F(LabelMenuDrawBindings, LabelDefaultsOverloadsAndTrueTypeConfigs) {
    ASSERT_TRUE(core()->evalString("var l = zq.Label.createWithSystemFont('Hi', 'Arial', 12); l.retain();"));
    const ResultCase results[] = {
        {"l.enableShadow(); [JSON.stringify(l.getShadowColor()), JSON.stringify(l.getShadowOffset()),"
         " l.getShadowBlurRadius(), l.isShadowEnabled()].join(' ')",
         "{\"r\":0,\"g\":0,\"b\":0,\"a\":255} {\"width\":2,\"height\":-2} 0 true"},
        {"l.enableShadow(RED, {width: 4, height: -4}, 2); JSON.stringify(l.getShadowColor()) + ' ' +"
         " JSON.stringify(l.getShadowOffset())",
         "{\"r\":255,\"g\":0,\"b\":0,\"a\":255} {\"width\":4,\"height\":-4}"},
        {"l.setAlignment(2, 1); l.setAlignment(0); [l.getHorizontalAlignment(), l.getTextAlignment(),"
         " l.getVerticalAlignment()].join()",
         "0,0,1"},
        {"l.setDimensions(0, 50); l.setWidth(100); JSON.stringify(l.getDimensions())", "{\"width\":100,\"height\":50}"},
        {"l.getTTFConfig()", "null"},
        {"var t = new zq.Label(); [t.initWithTTF('Hi', FONT, 20), new zq.Label().initWithTTF('x', '/no/such.ttf',"
         " 20)].join()",
         "true,false"},
        // Letters have no class of their own: they are sprites, the same object on every call.
        {"var a = t.getLetter(0); [a === t.getLetter(0), a instanceof zq.Sprite, a !== t.getLetter(1),"
         " t.getLetter(-1), t.getLetter(2), l.getLetter(0)].join()",
         "true,true,true,,,"},
        // The custom glyph text outlives the call that gave it: the outline rebuilds the atlas from it.
        {"var c = zq.Label.createWithTTF({fontFilePath: FONT, fontSize: 20.9, outlineSize: 0, glyphs: 3,"
         " customGlyphs: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'}, 'AB', 1, 200); c.enableOutline(RED, 2);"
         "[c.getHorizontalAlignment(), c.getMaxLineWidth(), c.getOutlineSize(), c.getString()].join()",
         "0,200,2,AB"},
        {"zq.Label.createWithBMFont('/no/such.fnt', 'a')", "null"},
        // Character maps from an image file and from a texture object.
        {"var la = zq.LabelAtlas._create('12', IMAGE, 16, 16, 48); var tex = la.getTexture();"
         " [la instanceof zq.AtlasNode, la.getString(), tex instanceof zq.Texture2D, tex === la.getTexture(),"
         " new zq.Label().setCharMap(IMAGE, 16, 16, 48), new zq.Label().setCharMap(tex, 16, 16, 48),"
         " new zq.LabelAtlas().initWithString('3', tex, 16, 16, 48),"
         " zq.AtlasNode.create(IMAGE, 16, 16, 4).getTexture() === tex].join()",
         "true,12,true,true,true,true,true,true"},
        {"var ttf = zq.LabelTTF.create('a', 'Arial', 20), old = new zq.LabelTTF(); old.initWithString('a', 'Arial',"
         " 20); ttf.getHorizontalAlignment() + ',' + old.getHorizontalAlignment()",
         "1,0"},
        {"var def = ttf.getTextDefinition(); ['fontName', 'fontSize', 'textAlign', 'verticalAlign', 'fillStyle',"
         " 'boundingWidth', 'boundingHeight', 'shadowEnabled', 'shadowOffsetX', 'shadowOffsetY', 'shadowBlur',"
         " 'shadowOpacity', 'strokeEnabled', 'strokeStyle', 'lineWidth'].every(function (k) { return k in def; })",
         "true"},
    };
    expectResults(results);
    // Too few arguments are refused as too many are.
    EXPECT_EQ(thrownMessage("zq.Label.createWithTTF({fontFilePath: FONT})"),
              "js_talvik2dx_Label_createWithTTF : wrong number of arguments");
    talvik2d::LabelTTF* ttf = nativeOf<talvik2d::LabelTTF>("ttf.enableShadow({width: 2, height: -2}, 0.5, 1, false);"
                                                           " ttf");
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(static_cast<int>(ttf->getRenderLabel()->getShadowColor().a * 255), 127);
    EXPECT_EQ(ttf->getRenderLabel()->getShadowOffset().width, 2);

    const FailureCase cases[] = {
        {"l.enableShadow(RED, {width: 1, height: 1}, 0, 4)",
         "js_talvik2dx_Label_enableShadow : wrong number of arguments: 4, was expecting 0", false},
        {"l.enableOutline()", "js_talvik2dx_Label_enableOutline : wrong number of arguments: 0, was expecting 1",
         false},
        {"l.disableEffect('x')", "js_talvik2dx_Label_disableEffect : wrong number of arguments", false},
        {"l.initWithTTF('x', FONT)", "js_talvik2dx_Label_initWithTTF : wrong number of arguments", false},
        {"l.initWithTTF('x', FONT, NaN)", "js_talvik2dx_Label_initWithTTF : wrong number of arguments", false},
        {"l.setAlignment(1, 2, 3)", "js_talvik2dx_Label_setAlignment : wrong number of arguments", false},
        {"l.setHeight(NaN)", "js_talvik2dx_Label_setHeight : Error processing arguments", true},
        {"l.setCharMap({}, 16, 24, 48)", "Invalid Native Object", true},
        {"zq.Label.create(1)", "js_talvik2dx_Label_create : wrong number of arguments", false},
        {"zq.Label.createWithSystemFont('a', 'Arial')",
         "js_talvik2dx_Label_createWithSystemFont : wrong number of "
         "arguments",
         false},
        {"zq.Label.createWithSystemFont('a', 'Arial', 'big')",
         "js_talvik2dx_Label_createWithSystemFont : Error processing arguments", true},
        {"zq.Label.createWithTTF({fontFilePath: FONT, fontSize: 20}, 'a')",
         "js_talvik2dx_Label_createWithTTF : Error processing arguments", true},
        {"zq.Label.createWithTTF({}, 'a', 0, 0, 0)", "js_talvik2dx_Label_createWithTTF : wrong number of arguments",
         false},
        {"l.setTTFConfig(5)", "js_talvik2dx_Label_setTTFConfig : Error processing arguments", true},
        {"ttf.setTextDefinition(null)", "Not a valid JS object", true},
        {"ttf.enableShadow({width: 2, height: -2}, 0.5)",
         "js_talvik2dx_LabelTTF_enableShadow : wrong number of arguments: 2, was expecting 3", false},
        {"ttf.disableStroke(1, 2)",
         "js_talvik2dx_LabelTTF_disableStroke : wrong number of arguments: 2, was "
         "expecting 0",
         false},
        {"zq.LabelTTF.create('a', 'Arial')", "js_talvik2dx_LabelTTF_create : wrong number of arguments", false},
        {"zq.LabelAtlas._create('a')", "js_talvik2dx_LabelAtlas_create : wrong number of arguments", false},
        {"new zq.LabelAtlas().initWithString('a', {}, 12, 32, 48)", "Invalid Native Object", true},
        {"zq.LabelBMFont.create('a', 'f.fnt', NaN)", "js_talvik2dx_LabelBMFont_create : wrong number of arguments",
         false},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("l.release(); typeof zq.LabelAtlas.create + ' ' + zq.LabelBMFont.create().getString()"),
              "undefined ");
}

TEST_F(LabelMenuDrawBindings, LayersTakeTheLiveLayersOfAnArray) {
    const ResultCase results[] = {
        {"[typeof zq.LayerRGBA, typeof zq.__LayerRGBA, zq.LayerRGBA.create()._className,"
         " zq.LayerRGBA.create() instanceof zq.Layer, zq.LayerRGBA.extend].join()",
         "function,undefined,__LayerRGBA,true,"},
        {"var c = new zq.LayerColor(); [c.init(RED, '10', 20), JSON.stringify(c.getContentSize())].join(' ')",
         "true {\"width\":10,\"height\":20}"},
        {"var g = zq.LayerGradient.create(RED, RED); g.setStartOpacity(300); JSON.stringify(g.getVector()) + ' ' +"
         " g.getStartOpacity()",
         "{\"x\":0,\"y\":-1} 44"},
        {"g.setCompressedInterpolation(''); var a = g.isCompressedInterpolation();"
         " g.setCompressedInterpolation({}); a + ',' + g.isCompressedInterpolation()",
         "false,true"},
        {"var m = zq.LayerMultiplex.create(); m.retain(); var first = zq.Layer.create();"
         " [m.initWithArray([first, 5, {}, zq.Layer.create()]), m.getLayerCount(), m.getChildren()[0] === first,"
         " new zq.LayerMultiplex().initWithArray([5, {}])].join()",
         "true,2,true,false"},
        // Indices past the layers change nothing.
        {"m.switchTo(1); m.switchTo(99); m.switchToAndReleaseMe(-1); m.getEnabledLayer()", "1"},
    };
    expectResults(results);
    const FailureCase cases[] = {
        {"zq.LayerRGBA.create(1)", "js_talvik2dx___LayerRGBA_create : wrong number of arguments", false},
        {"zq.LayerColor.create(RED, 100)", "js_talvik2dx_LayerColor_create : wrong number of arguments", false},
        {"c.init(RED, 'wide', 20)", "js_talvik2dx_LayerColor_initWithColor : wrong number of arguments", false},
        {"g.setStartOpacity('x')", "js_talvik2dx_LayerGradient_setStartOpacity : Error processing arguments", true},
        {"m.initWithArray({length: 1, 0: first})",
         "js_talvik2dx_LayerMultiplex_initWithArray : Error processing "
         "arguments",
         true},
        {"m.addLayer({})", "Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("m.release(); 'ok'"), "ok");
}

TEST_F(LabelMenuDrawBindings, MenuItemCallbacksGetTheItemAsThisAndArgument) {
    const ResultCase results[] = {
        {"var calls = []; var item = new zq.MenuItem(); item.setCallback(function (sender) {"
         " calls.push(this === item && sender === item); }); item.activate(); item.setEnabled(true);"
         " item.activate(); item.setEnabled(false); item.activate(); calls.join()",
         "true"},
        {"var quiet = new zq.MenuItem(); [quiet.initWithCallback(null), quiet.isEnabled()].join()", "true,true"},
        {"var plain = new zq.MenuItem(); [plain.initWithCallback(5), plain.isEnabled()].join()", "true,true"},
        {"[zq.MenuItem.prototype.setCallback.length, zq.MenuItemFont.getFontName(), zq.MenuItemFont.getFontSize()]"
         ".join()",
         "2,Marker Felt,32"},
        {"zq.MenuItemFont.setFontSize('20'); var f = new zq.MenuItemFont(); f.initWithString('Go', null);"
         " zq.MenuItemFont.setFontSize(40); var before = f.getFontSize(); f.setFontSize(40);"
         " [before, f.getFontSize(), f.getString()].join()",
         "20,40,Go"},
        {"var a = new zq.MenuItem(), b = new zq.MenuItem(); var menu = new zq.Menu();"
         " [menu.initWithArray([a, 7, b]), menu.getChildrenCount(), a.getLocalZOrder(), b.getLocalZOrder()].join()",
         "true,2,0,1"},
        {"var toggle = new zq.MenuItemToggle(); toggle.initWithItem(null); var i0 = toggle.getSelectedIndex();"
         " var sub = new zq.MenuItem(); toggle.addSubItem(sub); toggle.setSelectedIndex(0);"
         " toggle.setSelectedIndex(7); [i0, toggle.getSelectedItem() === sub].join()",
         "4294967295,true"},
        {"var c = new zq.MenuItem(); var t2 = zq.MenuItemToggle._create(new zq.MenuItem(), c); [t2.getSelectedIndex(),"
         " t2.getSelectedItem() === c, zq.Menu._create().getChildrenCount(),"
         " zq.Menu._create(new zq.MenuItem()) instanceof zq.Menu].join()",
         "0,false,0,true"},
        {"var r = new zq.MenuItem(); r.setPosition(100, 50); r.setAnchorPoint(0.5, 0.5); r.setContentSize(40, 20);"
         " JSON.stringify(r.rect())",
         "{\"x\":80,\"y\":40,\"width\":40,\"height\":20}"},
        {"var lab = new zq.MenuItemLabel(); lab.setDisabledColor({r: 10, g: 10, b: 10});"
         " JSON.stringify(lab.getDisabledColor()) + lab.getString() + lab.getLabel()",
         "{\"r\":10,\"g\":10,\"b\":10}null"},
        {"menu.alignItemsInColumns(2); menu.alignItemsInRows(1, 1); menu.alignItemsVertically(); 'aligned'", "aligned"},
    };
    expectResults(results);
    // A callback that throws is reported; activate itself succeeds.
    std::string log = captureLog([&] {
        EXPECT_EQ(evalToString("var thrower = new zq.MenuItem(); thrower.initWithCallback(function () {"
                               " throw new Error('boom'); }); thrower.setEnabled(true); String(thrower.activate())"),
                  "undefined");
    });
    EXPECT_NE(log.find("Error: boom"), std::string::npos) << log;

    const FailureCase cases[] = {
        {"item.setCallback(function () {}, 2)",
         "js_talvik2dx_MenuItem_setCallback : wrong number of arguments: 2, was expecting 1", false},
        {"zq.MenuItemFont.getFontSize(1)", "js_talvik2dx_MenuItemFont_getFontSize : wrong number of arguments", false},
        {"f.getFontSize(1)", "js_talvik2dx_MenuItemFont_getFontSizeObj : wrong number of arguments: 1, was expecting 0",
         false},
        {"new zq.MenuItemSprite().initWithNormalSprite(5, {}, null, null)", "Invalid Native Object", true},
        {"new zq.MenuItemSprite().initWithNormalSprite(5, null, null, null)",
         "js_talvik2dx_MenuItemSprite_initWithNormalSprite : Error processing arguments", true},
        {"zq.Menu._create({})", "Invalid Native Object", true},
        {"zq.MenuItemToggle._create()", "js_talvik2dx_ZQMenuItemToggle_create : wrong number of arguments", false},
        {"menu.initWithArray(5)", "js_talvik2dx_Menu_initWithArray : Error processing arguments", true},
        {"zq.Menu.prototype.alignItemsInRows.call({}, 1)", "Invalid Native Object", false},
    };
    expectFailures(cases);
}

TEST_F(LabelMenuDrawBindings, ClippingAtlasStreakGridAndTextFieldNodes) {
    const ResultCase results[] = {
        {"var clip = zq.ClippingNode.create(); [clip.getStencil(), clip.hasContent()].join()", ",false"},
        {"var s = new zq.Sprite(); var withStencil = zq.ClippingNode.create(s); withStencil.getStencil() === s",
         "true"},
        {"clip.setInverted(''); var inv = clip.isInverted(); clip.setInverted('yes'); inv + ',' + clip.isInverted()",
         "false,true"},
        {"clip.setAlphaThreshold(0.05); clip.getAlphaThreshold()", "0.05000000074505806"},
        {"[clip.init(s), clip.getStencil() === s, clip.init(), clip.getStencil()].join()", "true,true,true,"},
        {"var atlas = new zq.AtlasNode(); atlas.setBlendFunc({src: 1, dst: 771}); atlas.setQuadsToDraw(5);"
         " JSON.stringify(atlas.getBlendFunc()) + atlas.getQuadsToDraw()",
         "{\"src\":1,\"dst\":771}5"},
        {"var streak = zq.MotionStreak.create(0.5, 1, 10, {r: 255, g: 255, b: 255}, null);"
         " [streak.getTexture(), streak.isFastMode(), streak.getStroke()].join()",
         ",true,10"},
        {"streak.setStroke(4.5); streak.setFastMode(0); [streak.getStroke(), streak.isFastMode(),"
         " new zq.MotionStreak().isFastMode()].join()",
         "4.5,false,false"},
        {"var grid = zq.NodeGrid.create(); [grid.getGrid(), JSON.stringify(grid.getGridRect()),"
         " JSON.stringify(zq.NodeGrid.create({x: 0, y: 0, width: 100, height: 80}).getGridRect()),"
         " zq.NodeGrid.extend, zq.NodeGrid.prototype.hasOwnProperty('ctor')].join(' ')",
         " {\"x\":0,\"y\":0,\"width\":0,\"height\":0} {\"x\":0,\"y\":0,\"width\":100,\"height\":80}  false"},
        {"grid.setGrid(null); grid.setTarget(s); grid.setTarget(null); String(grid.getGrid())", "null"},
        {"var field = zq.TextFieldTTF.create('name', 'Arial', 12); field.appendString('hello');"
         " [typeof field.getCharCount(), field.getCharCount(), field.getString()].join()",
         "string,5,hello"},
        {"field.setColorSpaceHolder({r: 10, g: 20, b: 30}); var a = JSON.stringify(field.getColorSpaceHolder());"
         " field.setSecureTextEntry(1); field.setCursorFromPoint({x: 1, y: 1}, null); a + field.isSecureTextEntry()",
         "{\"r\":10,\"g\":20,\"b\":30,\"a\":0}true"},
    };
    expectResults(results);
    const FailureCase cases[] = {
        {"zq.ClippingNode.create(3)", "js_talvik2dx_ClippingNode_create : wrong number of arguments", false},
        {"zq.ClippingNode.create({})", "Invalid Native Object", true},
        {"clip.setAlphaThreshold('x')", "js_talvik2dx_ClippingNode_setAlphaThreshold : Error processing arguments",
         true},
        {"clip.init(null)", "js_talvik2dx_ClippingNode_init : Error processing arguments", true},
        {"clip.init(s, s)", "js_talvik2dx_ClippingNode_init : wrong number of arguments: 2, was expecting 1", false},
        {"atlas.initWithTexture(1, 1, 1, 1)", "js_talvik2dx_AtlasNode_initWithTexture : Error processing arguments",
         true},
        {"atlas.initWithTexture({}, 1, 1, 1)", "Invalid Native Object", true},
        {"zq.MotionStreak.create(0.5, 1, 10, {r: 1, g: 1, b: 1}, {})", "Invalid Native Object", true},
        {"zq.MotionStreak.create(0.5, 1, 10, {r: 1, g: 1, b: 1})",
         "js_talvik2dx_MotionStreak_create : wrong number of arguments", false},
        {"zq.MotionStreak.create('slow', 1, 10, {r: 1, g: 1, b: 1}, null)",
         "js_talvik2dx_MotionStreak_create : wrong number of arguments", false},
        {"grid.getGrid(1)", "js_talvik2dx_NodeGrid_getGrid : wrong number of arguments", false},
        {"grid.getGridRect(1)", "js_talvik2dx_NodeGrid_getGridRect : wrong number of arguments: 1, was expecting 0",
         false},
        {"grid.setGrid({})", "Invalid Native Object", true},
        {"field.setColorSpaceHolder(5)", "js_talvik2dx_TextFieldTTF_setColorSpaceHolder : wrong number of arguments",
         false},
        {"zq.TextFieldTTF.create('a', 'Arial', 12, 1)",
         "js_talvik2dx_TextFieldTTF_textFieldWithPlaceHolder : wrong number of arguments", false},
        {"field.initWithPlaceHolder('a', 'Arial', NaN)",
         "js_talvik2dx_TextFieldTTF_initWithPlaceHolder : wrong number of arguments", false},
    };
    expectFailures(cases);
}

} // namespace
