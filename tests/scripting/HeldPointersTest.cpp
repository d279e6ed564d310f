// Objects that point to what another part of the game may free: the labels of an edit box whose children
// are removed, the scroll action of a view whose container's actions are stopped elsewhere, touches their
// maker drops without an end, a table's touched cell a delegate lets go, a table closed from its own
// callback, the camera a widget's or a menu's touch began under, the keyboard listener of the focus
// navigation, a builder root held only by its own actions and a cache dropped with loads pending. Each game
// carries on with the sound result, and nothing freed is read (the sanitizer build checks that).
#include <string>
#include <vector>

#include "UiBindingsFixture.h"
#include "builder_auto.hpp"
#include "device/FileUtils.h"
#include "scripting/js-bindings/manual/builder/js_bindings_zqbreader.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"

void js_talvik2dx_builder_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace {

class HeldPointers : public scripttest::UiBindings {
protected:
    void registerModules() override {
        UiBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_extension_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_extension_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_builder_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_builder_register_manual);
    }
    void SetUp() override {
        UiBindings::SetUp();
        if (HasFatalFailure()) return;
        files = talvik2d::FileUtils::getInstance();
        saved = files->getSearchPaths();
        // "res/title.zqbi" with its images, and "res/bunny.png".
        const std::string findings = std::string(TALVIK_FIXTURES_DIR) + "/script-findings/";
        files->addSearchPath(findings + "T4-11-builder-root-freed-by-own-stop");
        files->addSearchPath(findings + "T4-10-own-texture-cache-async");
        // A touch made and dispatched by the script, as a test or a replay of a game would.
        ASSERT_TRUE(core()->evalString(
            "function send(code, t) { var e = new zq.EventTouch(); e.setEventCode(code); e.setTouches([t]);"
            " director.getEventDispatcher().dispatchEvent(e); }"
            "function touchAt(code, x, y) { var t = new zq.Touch(); t.setTouchInfo(0, x, y); send(code, t); return t; "
            "}"));
    }
    void TearDown() override {
        if (files) files->setSearchPaths(saved);
        UiBindings::TearDown();
    }
    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> saved;
};

TEST_F(HeldPointers, WhatOthersFreeIsHeldOrLetGo) {
    struct Case {
        const char* setup; // then two frames: the frame's pool lets go of what only it held
        const char* later; // then two frames
        const char* check;
        const char* expected;
    };
    const Case cases[] = {
        // The edit box's idle and editing labels removed with every other child: the box still draws and
        // its setters still reach its labels.
        {"var box = zqui.EditBox.create({width: 100, height: 20}, zqui.Scale9Sprite.create());"
         " director.getRunningScene().addChild(box); box.removeAllChildren(true);",
         "box.setFontSize(14); box.setFont('', 12); box.setPlaceHolder('name'); box.setPlaceholderFontSize(9);"
         " box.setFontColor({r: 255, g: 0, b: 0, a: 255}); box.setString('abc');",
         "box.getString() + ' ' + box.getChildrenCount()", "abc 0"},
        // An animated scroll whose action something else stopped: the next animated scroll replaces it
        // and runs to its end.
        {"var view = zq.ScrollView.create({width: 100, height: 100}, new zq.Node());"
         " director.getRunningScene().addChild(view); view.setContentOffset({x: 10, y: 10}, true);"
         " view.getContainer().stopAllActions();",
         "view.setContentOffset({x: 20, y: 30}, true);", "var o = view.getContentOffset(); o.x + ' ' + o.y", "20 30"},
        // The same, then the view stops its scroll and goes.
        {"var view = zq.ScrollView.create({width: 100, height: 100}, new zq.Node());"
         " director.getRunningScene().addChild(view); view.setContentOffset({x: 10, y: 10}, true);"
         " view.getContainer().stopAllActions();",
         "view.stopAnimatedContentOffset(); view.removeFromParent(true);", "__isObjectValid(view)", "false"},
        // A touch that began on the view and never ended, dropped by its maker: the next touch drags alone.
        {"var view = zq.ScrollView.create({width: 100, height: 100}, new zq.Node());"
         " director.getRunningScene().addChild(view); touchAt(0, 10, 40);",
         "touchAt(0, 20, 50);", "view.isDragging()", "true"},
        // A touch the game keeps and ends later still counts until it ends.
        {"var view = zq.ScrollView.create({width: 100, height: 100}, new zq.Node());"
         " director.getRunningScene().addChild(view); var kept = touchAt(0, 10, 40); kept.retain();",
         "touchAt(0, 20, 50); var pinching = !view.isDragging(); send(2, kept); kept.release();", "pinching", "true"},
        // The touched cell recycled and let go by the delegate's highlight: the touch's end touches no cell.
        {"var rows = 3, touched = 0; var table = zq.TableView.create({"
         " numberOfCellsInTableView: function () { return rows; },"
         " cellSizeForTable: function () { return {width: 100, height: 30}; },"
         " tableCellAtIndex: function (t) { return t.dequeueCell() || new zq.TableViewCell(); } },"
         " {width: 100, height: 90}); table.setDelegate({"
         " tableCellHighlight: function (t) { rows = 0; t.reloadData(); while (t.dequeueCell()); },"
         " tableCellTouched: function (t, c) { touched++; } });"
         " director.getRunningScene().addChild(table); var held = touchAt(0, 10, 40); held.retain();",
         "send(2, held); held.release();", "touched", "0"},
        // A builder root held only by its running animations: running them again stops the old ones first.
        {"var reader = zq._Reader.create(); reader.load('res/title');"
         " var manager = reader.getAnimationManager(); manager.runAnimationsForSequenceIdTweenDuration(0, 1);",
         "manager.runAnimationsForSequenceIdTweenDuration(0, 1);",
         "var root = manager.getRootNode(); root !== null && root.getNumberOfRunningActions() > 0", "true"},
        // A texture cache of the script's own, dropped with a load pending: its callback never runs.
        {"var loaded = 0; (function () { var cache = new zq.TextureCache();"
         " cache.addImageAsync('res/bunny.png', function () { loaded++; }); })();",
         "", "loaded", "0"},
        // A tap on a cell that closes the table: the table goes from inside its own touch's end.
        {"var table = zq.TableView.create({ numberOfCellsInTableView: function () { return 3; },"
         " cellSizeForTable: function () { return {width: 100, height: 30}; },"
         " tableCellAtIndex: function (t) { return t.dequeueCell() || new zq.TableViewCell(); } },"
         " {width: 100, height: 90}); var closed = 0; table.setDelegate({"
         " tableCellTouched: function (t, c) { closed++; t.removeFromParent(true); } });"
         " director.getRunningScene().addChild(table); var held = touchAt(0, 10, 40); held.retain();",
         "send(2, held); held.release();", "closed", "1"},
        // The camera a widget's touch began under leaves the scene (and goes) before the touch moves: the
        // touch goes on under the other camera that shows the widget.
        {"var other = zq.Camera.create(); other.setCameraFlag(2); director.getRunningScene().addChild(other);"
         " var cam = zq.Camera.create(); cam.setCameraFlag(2); director.getRunningScene().addChild(cam);"
         " var b = zqui.Button.create(); b.ignoreContentAdaptWithSize(false); b.setContentSize({width: 96, height: "
         "96});"
         " b.setPosition(48, 48); b.setCameraMask(2); b.setTouchEnabled(true); director.getRunningScene().addChild(b);"
         " var held = touchAt(0, 48, 48); held.retain(); var hitAtBegan = b.isHighlighted(); cam.removeFromParent();",
         "held.setTouchInfo(0, 50, 50); send(1, held); held.release();", "hitAtBegan + ' ' + b.isHighlighted()",
         "true true"},
        // The same for a menu: the item stays selected under the other camera.
        {"var other = zq.Camera.create(); other.setCameraFlag(4); director.getRunningScene().addChild(other);"
         " var cam = zq.Camera.create(); cam.setCameraFlag(4); director.getRunningScene().addChild(cam);"
         " var item = new zq.MenuItem(); item.initWithCallback(function () {});"
         " item.setContentSize({width: 96, height: 96}); var menu = new zq.Menu(); menu.initWithArray([item]); "
         "menu.setCameraMask(4);"
         " director.getRunningScene().addChild(menu); var held = touchAt(0, 48, 48); held.retain();"
         " var selectedAtBegan = item.isSelected(); cam.removeFromParent();",
         "held.setTouchInfo(0, 50, 50); send(1, held); held.release();", "selectedAtBegan + ' ' + item.isSelected()",
         "true true"},
        // The focus navigation's keyboard listener removed with every other listener (as the director's
        // reset does at exit), then the navigation turned off and the focused widget let go.
        {"var w = zqui.Button.create(); w.retain(); w.setFocused(true); zqui.Widget.enableDpadNavigation(true);"
         " director.getEventDispatcher().removeAllListeners();",
         "zqui.Widget.enableDpadNavigation(false); zqui.Widget.enableDpadNavigation(true); w.release();",
         "__isObjectValid(w)", "false"},
    };
    for (const Case& row : cases) {
        ASSERT_TRUE(core()->evalString(row.setup)) << row.setup;
        frames(2);
        ASSERT_TRUE(core()->evalString(row.later)) << row.setup;
        frames(2);
        EXPECT_EQ(evalToString(row.check), row.expected) << row.setup;
        ASSERT_TRUE(core()->evalString("director.getRunningScene().removeAllChildren();"));
        frames(1);
    }
}

} // namespace
