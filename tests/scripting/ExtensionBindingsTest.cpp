// The extension module (zq) over a running director: classes, constructors and factories, the failure
// texts, control callbacks, scroll-view delegates and scripted table views.
#include <cstdlib>
#include <string>

#include "DirectorBindingsFixture.h"
#include "device/FileUtils.h"
#include "net/NetTestSupport.h"
#include "runtime/MD5.h"
#include "scripting/js-bindings/manual/js_manual_conversions.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"

void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_ui_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace extension_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class ExtensionBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_extension_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_extension_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_ui_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_ui_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        // The colour picker's sheet, from our own script.
        const std::string sheet = path("sheet");
        const std::string command =
            "/usr/bin/python3 " TALVIK_FIXTURES_DIR "/../../tools/colour-picker-sheet.py " + sheet;
        ASSERT_EQ(std::system(command.c_str()), 0);
        talvik2d::FileUtils::getInstance()->addSearchPath(sheet, true);
    }
    void setTextValue(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
};

TEST_F(ExtensionBindings, ClassesConstructorsAndFactories) {
    const ResultCase cases[] = {
        {"[Object.getPrototypeOf(zq.Control.prototype) === zq.Layer.prototype,"
         " Object.getPrototypeOf(zq.ControlButton.prototype) === zq.Control.prototype,"
         " Object.getPrototypeOf(zq.TableView.prototype) === zq.ScrollView.prototype,"
         " Object.getPrototypeOf(zq.TableViewCell.prototype) === zq.Node.prototype,"
         " Object.getPrototypeOf(zq.EventAssetsManager.prototype) === zq.EventCustom.prototype].join()",
         "true,true,true,true,true"},
        {"[zq.AssetsManager.prototype._className, zq.EventListenerAssetsManager.prototype._className].join()",
         "AssetsManagerEx,EventListenerAssetsManagerEx"},
        // Only some classes are for scripts to extend.
        {"[zq.ControlButton, zq.Control, zq.ControlColourPicker, zq.ControlHuePicker, zq.ScrollView, zq.Manifest]"
         ".map(function (c) { return typeof c.extend; }).join()",
         "function,undefined,function,undefined,function,undefined"},
        // The button's create forms, chosen by count and then by kind.
        {"zq.ControlButton.create('Play', 'Arial', 24).getCurrentTitle()", "Play"},
        {"zq.ControlButton.create(new zq.Node(), zqui.Scale9Sprite.create(), false).doesAdjustBackgroundImage()",
         "false"},
        {"zq.ControlButton.create(null).getTitleLabel() instanceof zq.Label", "true"},
        {"var b = zq.ControlButton.create(); b.setTitleForState(5, 1); [b.getTitleForState(2), b.getState()].join()",
         "5,1"},
        {"var b2 = new zq.ControlButton(); b2.setTitleForState('x', 1); String(b2.getTitleLabel())", "null"},
        // Three numbers are three file names (the files do not exist: no sprites); four sprites are no file names.
        {"String(zq.ControlSlider.create(1, 2, 3).getThumbSprite())", "null"},
        {"zq.ControlSlider.create(zq.Sprite.create(), zq.Sprite.create(), zq.Sprite.create(), zq.Sprite.create())"
         ".getThumbSprite() instanceof zq.Sprite",
         "true"},
        {"var sw = new zq.ControlSwitch(); [sw.isOn(), sw.hasMoved()].join()", "false,false"},
        {"var st = zq.ControlStepper.create(zq.Sprite.create(), zq.Sprite.create()); st.setValue('4'); st.getValue()",
         "4"},
        {"var p = zq.ControlColourPicker.create(); [p.getHuePicker() === p.getHuePicker(),"
         " p.getHuePicker() instanceof zq.ControlHuePicker,"
         " p.getcolourPicker() instanceof zq.ControlSaturationBrightnessPicker].join()",
         "true,true,true"},
        {"var np = new zq.ControlColourPicker(); [np.getHuePicker(), np.getBackground()].join()", ","},
        {"var h = zq.ControlHuePicker.create(null, {x: 0, y: 0}); h.setHue('40'); h.getHue()", "40"},
        {"zq.TableViewCell.create().getIdx()", "-1"},
        {"zq.ScrollView.create({width: 50, height: 40}, null).getContainer() instanceof zq.Node", "true"},
        {"var sv = zq.ScrollView.create({width: 50, height: 40}); sv.setContentOffset({x: -5, y: 0}, 0);"
         " sv.getContentOffset().x",
         "-5"},
        {"var e = new zq.EventAssetsManager('x', null, 5);"
         " [e.getEventCode(), e.getAssetsManagerEx(), e.getAssetId(), e.getMessage(), e.getPercent()].join()",
         "5,,,,0"},
        {"typeof zq.AssetsManager.prototype.retain + typeof zq.Manifest.prototype.release", "functionfunction"},
    };
    expectResults(cases);
    expectRefused("new zq.Manifest()");
}

TEST_F(ExtensionBindings, FailureTexts) {
    const FailureCase cases[] = {
        {"zq.Control.create(1)", "js_talvik2dx_extension_Control_create : wrong number of arguments", false},
        {"zq.Control.create().isEnabled(1)",
         "js_talvik2dx_extension_Control_isEnabled : wrong number of arguments: 1, was expecting 0", false},
        {"zq.ControlButton.create(12)", "js_talvik2dx_extension_ControlButton_create : wrong number of arguments",
         false},
        {"zq.ControlButton.create('a', 'b', 'c')",
         "js_talvik2dx_extension_ControlButton_create : wrong number of arguments", false},
        {"zq.ControlButton.create().setTitleTTFSizeForState('x', 1)",
         "js_talvik2dx_extension_ControlButton_setTitleTTFSizeForState : Error processing arguments", true},
        {"zq.ControlButton.create().setTitleForState(true, 1)",
         "js_talvik2dx_extension_ControlButton_setTitleForState : Error processing arguments", true},
        {"zq.ControlButton.create().setTitleLabel({})", "Invalid Native Object", true},
        {"zq.ControlHuePicker.create(1, {x: 0, y: 0})",
         "js_talvik2dx_extension_ControlHuePicker_create : Error processing arguments", true},
        {"zq.ControlHuePicker.create(null)",
         "js_talvik2dx_extension_ControlHuePicker_create : wrong number of arguments", false},
        {"zq.ControlColourPicker.create(1)",
         "js_talvik2dx_extension_ControlColourPicker_create : wrong number of arguments", false},
        {"new zq.ControlSlider().initWithSprites(null, null)",
         "js_talvik2dx_extension_ControlSlider_initWithSprites : wrong number of arguments", false},
        {"new zq.ControlStepper().setValue(NaN)",
         "js_talvik2dx_extension_ControlStepper_setValue : Error processing arguments", true},
        {"new zq.ControlSwitch().setOn()", "js_talvik2dx_extension_ControlSwitch_setOn : wrong number of arguments",
         false},
        {"zq.ScrollView.create().setZoomScale('a')",
         "js_talvik2dx_extension_ScrollView_setZoomScale : wrong number of arguments", false},
        {"zq.ScrollView.create().initWithViewSize()",
         "js_talvik2dx_extension_ScrollView_initWithViewSize : wrong number of arguments: 0, was expecting 1", false},
        {"zq.ScrollView.create().isNodeVisible(null)",
         "js_talvik2dx_extension_ScrollView_isNodeVisible : Error processing arguments", true},
        {"zq.AssetsManager.create('a')", "js_talvik2dx_extension_AssetsManagerEx_create : wrong number of arguments",
         false},
        {"zq.AssetsManager.create('a', true)",
         "js_talvik2dx_extension_AssetsManagerEx_create : Error processing arguments", true},
        {"new zq.AssetsManager('a')", "js_talvik2dx_extension_AssetsManagerEx_constructor : Error processing arguments",
         true},
        {"new zq.EventAssetsManager('x')",
         "js_talvik2dx_extension_EventAssetsManagerEx_constructor : Error processing arguments", true},
        {"zq.EventListenerAssetsManager.create(null)",
         "js_talvik2dx_extension_EventListenerAssetsManagerEx_create : wrong number of arguments", false},
        {"new zq.EventListenerAssetsManager().init(null)",
         "js_talvik2dx_extension_EventListenerAssetsManagerEx_init : wrong number of arguments: 1, was expecting 2",
         false},
        // The hand-written additions.
        {"zq.ScrollView.create().setDelegate()", "wrong number of arguments: 0, was expecting 1", false},
        {"zq.ScrollView.prototype.setDelegate.call({}, {})", "Invalid Native Object", true},
        {"zq.ScrollView.create().setDelegate(3)", "Error processing arguments", true},
        {"new zq.TableView().setDataSource()", "wrong number of arguments", false},
        {"zq.TableView.create({})", "wrong number of arguments", false},
        {"zq.TableView.create({}, {width: 1, height: 1}, {})", "Invalid Native Object", true},
        {"zq.TableView.create({}, 'no size', new zq.Node())", "Error processing arguments", true},
        {"zq.Control.create().addTargetWithActionForControlEvents({}, function () {})",
         "wrong number of arguments: 2, was expecting 3", false},
        {"zq.Control.create().addTargetWithActionForControlEvents({}, function () {}, 'x')",
         "Error processing control event", true},
        {"zq.Control.prototype.removeTargetWithActionForControlEvents.call({}, {}, null, 1)", "Invalid Native Object",
         true},
    };
    expectFailures(cases);
}

TEST_F(ExtensionBindings, EveryMethodRefusesAForeignThis) {
    EXPECT_EQ(manifestSmoke(TALVIK_EXTENSION_MANIFEST, 200), "clean true");
}

// A script callback hears its events with the control and the event bit, its target as `this`; the same
// registration twice counts once; a removal takes only the registration it names.
TEST_F(ExtensionBindings, ControlCallbacksGetTheControlAndTheEventWithTheirTarget) {
    ASSERT_TRUE(core()->evalString(R"JS(
        var heard = [];
        var button = zq.ControlButton.create('Go', 'Arial', 20);
        var first = {name: 'first'}, second = {name: 'second'};
        var hear = function (sender, event) { heard.push(this.name + ':' + (sender === button) + ':' + event); };
        button.addTargetWithActionForControlEvents(first, hear, 1 | 32);
        button.addTargetWithActionForControlEvents(first, hear, 1 | 32);
        button.addTargetWithActionForControlEvents(second, hear, 1);
    )JS"));
    const ResultCase cases[] = {
        {"heard = []; button.sendActionsForControlEvents(33); heard.join()",
         "first:true:1,second:true:1,first:true:32"},
        // Nothing registered under that target: nothing goes.
        {"button.removeTargetWithActionForControlEvents({name: 'other'}, hear, 1);"
         " heard = []; button.sendActionsForControlEvents(1); heard.join()",
         "first:true:1,second:true:1"},
        {"button.removeTargetWithActionForControlEvents(first, hear, 33);"
         " heard = []; button.sendActionsForControlEvents(33); heard.join()",
         "second:true:1"},
        // A callback that removes the others while they are being called.
        {"button.addTargetWithActionForControlEvents(first, function () {"
         " button.removeTargetWithActionForControlEvents(second, hear, 1); heard.push('remover'); }, 1);"
         " heard = []; button.sendActionsForControlEvents(1); button.sendActionsForControlEvents(1); heard.join()",
         "second:true:1,remover,remover"},
    };
    expectResults(cases);
}

TEST_F(ExtensionBindings, AScrollViewsSecondDelegateReplacesTheFirst) {
    const ResultCase cases[] = {
        {"var told = []; var view = zq.ScrollView.create({width: 50, height: 40});"
         " view.setDelegate({scrollViewDidScroll: function (v) { told.push('one:' + (v === view)); }});"
         " view.setContentOffset({x: -3, y: 0}); told.join()",
         "one:true"},
        {"view.setDelegate({scrollViewDidScroll: function (v) { told.push('two'); }}); told = [];"
         " view.setContentOffset({x: -4, y: 0}); told.join()",
         "two"},
        // A user object set by a script does not take the delegate's bridge with it.
        {"view.setUserObject(new zq.Node()); told = []; view.setContentOffset({x: -6, y: 0}); told.join()", "two"},
        // A delegate without the function hears nothing and nothing fails.
        {"view.setDelegate({}); view.setContentOffset({x: -1, y: 0}); view.getContentOffset().x", "-1"},
    };
    expectResults(cases);
}

// A table of 30 rows of 10 in a window of 40: the cells on screen come from the data source, scrolling
// recycles them, and the data source's answers are taken with care.
TEST_F(ExtensionBindings, AScriptedTableAsksItsDataSourceAndRecyclesCells) {
    ASSERT_TRUE(core()->evalString(R"JS(
        var made = 0, asked = [], recycled = 0, touched = [];
        var source = {
            numberOfCellsInTableView: function (t) { return rows; },
            cellSizeForTable: function (t) { return {width: 100, height: 10}; },
            tableCellAtIndex: function (t, i) {
                asked.push(i);
                var cell = t.dequeueCell();
                if (!cell) { cell = new zq.TableViewCell(); made++; }
                return cell;
            }
        };
        var rows = 30;
        var table = zq.TableView.create(source, {width: 100, height: 40});
        table.setDirection(1);
        table.setDelegate({tableCellWillRecycle: function (t, c) { recycled++; }});
        table.reloadData();
        scene.addChild(table);
    )JS"));
    const ResultCase cases[] = {
        {"[table._dataSource === source, table.getContainer().getContentSize().height].join()", "true,300"},
        {"made", "4"},
        {"var order = table.getVerticalFillOrder(); made = 0; asked = [];"
         " for (var y = 0; y > -260; y -= 5) table.setContentOffset({x: 0, y: y}); [made, recycled > 20].join()",
         "1,true"},
        {"asked.length > 20", "true"},
        {"String(table.cellAtIndex(1000))", "null"},
        // Answers that are not what they should be: no rows, no size, no cell.
        {"rows = 'many'; table.reloadData(); table.getContainer().getContentSize().height", "0"},
        {"rows = 5; source.cellSizeForTable = undefined; table.reloadData();"
         " table.getContainer().getContentSize().height",
         "0"},
        {"source.cellSizeForTable = function () { return {width: 100, height: 10}; };"
         " source.tableCellAtIndex = function () { return new zq.Node(); }; table.reloadData();"
         " String(table.cellAtIndex(0))",
         "null"},
        {"source.tableCellAtIndex = function () { return new zq.TableViewCell(); };"
         " var t2 = new zq.TableView(); t2._init(source, {width: 100, height: 20});"
         " [0, 1, 2, 3, 4].filter(function (i) { return t2.cellAtIndex(i) !== null; }).length >= 2",
         "true"},
    };
    expectResults(cases);
}

} // namespace extension_bindings_test

namespace extension_bindings_test {

// An update from a script: the manager made with `new`, its listener from a script function, against a peer
// on 127.0.0.1 serving version 2 of one file; once completed, the new file is the one the file rules find.
TEST_F(ExtensionBindings, AScriptedUpdateCompletesAndItsFilesComeFirst) {
    const std::string served = path("served/");
    nettest::PeerProcess peer("http_peer.py", {"--root", served});
    ASSERT_GT(peer.port(), 0);
    auto md5 = [](const std::string& bytes) {
        talvik2d::MD5 digest;
        digest.update(bytes.data(), bytes.size());
        return digest.finishHex();
    };
    auto manifest = [&](const std::string& version, const std::string& bytes) {
        return "{\"version\":\"" + version + "\",\"packageUrl\":\"" + peer.url("/files/pkg/") +
               "\",\"remoteManifestUrl\":\"" + peer.url("/files/project.manifest") + "\",\"remoteVersionUrl\":\"" +
               peer.url("/files/version.manifest") + "\",\"assets\":{\"hello\":{\"md5\":\"" + md5(bytes) +
               "\",\"path\":\"data/hello.txt\"}},\"searchPaths\":[]}";
    };
    writeFile("served/version.manifest",
              "{\"version\":\"2.0\",\"remoteManifestUrl\":\"" + peer.url("/files/project.manifest") + "\"}");
    writeFile("served/project.manifest", manifest("2.0", "new words"));
    writeFile("served/pkg/data/hello.txt", "new words");
    writeFile("served/_faults.json", "{}");
    writeFile("bundle/project.manifest", manifest("1.0", "old words"));
    writeFile("bundle/data/hello.txt", "old words");
    talvik2d::FileUtils::getInstance()->addSearchPath(path("bundle"), true);
    setTextValue("bundled", path("bundle/project.manifest"));
    setTextValue("store", path("store/"));
    ASSERT_TRUE(core()->evalString(R"JS(
        var codes = [], finished = false;
        var manager = new zq.AssetsManager(bundled, store);
        manager.retain();
        var listener = zq.EventListenerAssetsManager.create(manager, function (event) {
            codes.push(event.getEventCode());
            if (event.getEventCode() === 8 || event.getEventCode() === 9) finished = true;
        });
        director.getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
        manager.update();
    )JS"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return evalToString("String(finished)") == "true"; }, 20000));
    const ResultCase cases[] = {
        // The asset downloaded (6) among the progress (5), no failure (9), and UPDATE_COMPLETED (8) last.
        {"[codes.indexOf(6) >= 0, codes.indexOf(9), codes[codes.length - 1]].join()", "true,-1,8"},
        {"[manager.getState(), manager.getLocalManifest().getVersion(), String(manager.getRemoteManifest())].join()",
         "10,2.0,null"},
        {"zq.FileUtils.getInstance().getStringFromFile('data/hello.txt')", "new words"},
        {"manager.getLocalManifest().getSearchPaths()[0] === store", "true"},
        {"director.getEventDispatcher().removeListener(listener); manager.release(); 'done'", "done"},
    };
    expectResults(cases);
}

} // namespace extension_bindings_test

namespace extension_bindings_test {

// `jsb.loadRemoteImg` against a peer on 127.0.0.1: an image comes back as a cached texture, bytes that are no
// image and addresses that are not the web come back as false, a cached address is answered without a
// fetch; every answer arrives after the call has returned.
TEST_F(ExtensionBindings, RemoteImagesLoadRefuseGarbageAndAnswerFromTheCache) {
    const std::string served = path("served/");
    writeFile("served/_faults.json", "{}");
    writeFile("served/noise.png", "\x89PNG not really an image");
    const talvik2d::Data sheet = talvik2d::FileUtils::getInstance()->getDataFromFile(
        path("sheet") + "/extensions/ZQControlColourPickerSpriteSheet.png");
    ASSERT_FALSE(sheet.isNull());
    writeFile("served/sheet.png",
              std::string(reinterpret_cast<const char*>(sheet.getBytes()), static_cast<size_t>(sheet.getSize())));
    nettest::PeerProcess peer("http_peer.py", {"--root", served});
    ASSERT_GT(peer.port(), 0);
    setTextValue("imageUrl", peer.url("/files/sheet.png"));
    setTextValue("noiseUrl", peer.url("/files/noise.png"));
    ASSERT_TRUE(core()->evalString(R"JS(
        var answers = {}, pending = 0, synchronous = [];
        function load(name, url) {
            ++pending;
            var returned = false;
            var result = jsb.loadRemoteImg(url, function (ok, texture) {
                if (!returned) synchronous.push(name);
                answers[name] = ok ? [ok, texture.getPixelsWide(), texture.getPixelsHigh(), this === globalThis].join()
                                   : [ok, arguments.length].join();
                --pending;
            });
            returned = true;
            return result;
        }
        var firstResult = load('image', imageUrl);
        load('noise', noiseUrl);
        load('file', 'file:///etc/passwd');
        load('missing', imageUrl.replace('sheet.png', 'nothing.png'));
    )JS"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return evalToString("String(pending)") == "0"; }, 20000));
    const std::string requestsBefore = talvik2d::FileUtils::getInstance()->getStringFromFile(served + "_requests.log");
    ASSERT_TRUE(core()->evalString("load('again', imageUrl);"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return evalToString("String(pending)") == "0"; }, 20000));
    const ResultCase cases[] = {
        {"String(firstResult)", "undefined"},
        {"answers.image", "true,376,296,true"},
        {"answers.noise", "false,1"},
        {"answers.file", "false,1"},
        {"answers.missing", "false,1"},
        {"answers.again", "true,376,296,true"},
        {"synchronous.join()", ""},
        {"director.getTextureCache().getTextureForKey(imageUrl) !== null", "true"},
        {"director.getTextureCache().getTextureForKey(noiseUrl)", "null"},
    };
    expectResults(cases);
    // The cached answer fetched nothing.
    EXPECT_EQ(talvik2d::FileUtils::getInstance()->getStringFromFile(served + "_requests.log"), requestsBefore);
    EXPECT_NE(requestsBefore.find("GET sheet.png"), std::string::npos) << requestsBefore;
}

TEST_F(ExtensionBindings, RemoteImageArgumentsAreChecked) {
    const scripttest::FailureCase cases[] = {
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png')", "js_load_remote_image : wrong number of arguments", false},
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png', 3)", "js_load_remote_image : Error processing arguments", true},
        {"jsb.loadRemoteImg({toString: function () { throw new Error('no text'); }}, null)",
         "js_load_remote_image : Error processing arguments", true},
    };
    expectFailures(cases);
}

// A load still under way when the host goes lets go of its script values and reports nothing afterwards.
TEST_F(ExtensionBindings, ARemoteImageLoadPendingAtHostEndIsDropped) {
    writeFile("served/_faults.json", "{\"sheet.png\": {\"delay_ms\": 1000}}");
    writeFile("served/sheet.png", "x");
    nettest::PeerProcess peer("http_peer.py", {"--root", path("served/")});
    ASSERT_GT(peer.port(), 0);
    setTextValue("imageUrl", peer.url("/files/sheet.png"));
    ASSERT_TRUE(core()->evalString("var called = false; jsb.loadRemoteImg(imageUrl, function () { called = true; });"));
    restartHostWithModules();
    ASSERT_TRUE(core()->isStarted());
    frames(2);
    EXPECT_EQ(evalToString("typeof jsb.loadRemoteImg + ' ' + typeof called"), "function undefined");
    ASSERT_TRUE(core()->evalString("var scene = zq.Scene.create(); scene.retain();"));
}

} // namespace extension_bindings_test
