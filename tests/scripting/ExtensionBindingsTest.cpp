// The extension module (zq) over a running director: classes, constructors and factories, the failure
// texts, control callbacks, scroll-view delegates and scripted table views.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DirectorBindingsFixture.h"
#include "kit/ScratchWorkingDirectory.h"
#include "device/FileUtils.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "runtime/CallWatchdog.h"
#include "runtime/MD5.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "extensions/scroll-views/TableView.h"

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

// A data source's answers are converted inside the call the watch sees: the engine's own reload (outside any
// script) runs their valueOf there too.
TEST_F(ExtensionBindings, ADataSourcesAnswersAreConvertedInsideAWatchedCall) {
    defineInWatchedCall();
    ASSERT_TRUE(core()->evalString(R"JS(
        var seen = [];
        function answer(name, value) {
            return { valueOf: function () { seen.push(name + ':' + inWatchedCall()); return value; } };
        }
        var source = {
            numberOfCellsInTableView: function () { return answer('count', 3); },
            tableCellSizeForIndex: function () { return {width: answer('width', 100), height: 10}; },
            tableCellAtIndex: function (t) { return t.dequeueCell() || new zq.TableViewCell(); }
        };
        var table = zq.TableView.create(source, {width: 100, height: 40});
        scene.addChild(table);
        seen = [];
    )JS"));
    JS::RootedValue table(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "table", &table));
    ASSERT_TRUE(table.isObject());
    talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(&table.toObject());
    ASSERT_NE(proxy, nullptr);
    ASSERT_FALSE(talvik2d::CallWatchdog::inCall());
    static_cast<talvik2d::extension::TableView*>(proxy->native)->reloadData();
    const std::string seen = evalToString("seen.join()");
    EXPECT_NE(seen.find("count:true"), std::string::npos) << seen;
    EXPECT_NE(seen.find("width:true"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(":false"), std::string::npos) << seen;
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

// A remote image is held in memory only up to XMLHttpRequest's body bound: past it the load fails while the
// bytes arrive, with or without a declared length.
TEST_F(ExtensionBindings, ARemoteImagePastTheBodyBoundIsRefused) {
    const std::string served = path("served/");
    writeFile("served/_faults.json", R"({"nolength.png":{"nolength":true}})");
    const talvik2d::Data sheet = talvik2d::FileUtils::getInstance()->getDataFromFile(
        path("sheet") + "/extensions/ZQControlColourPickerSpriteSheet.png");
    ASSERT_FALSE(sheet.isNull());
    const std::string bytes(reinterpret_cast<const char*>(sheet.getBytes()), static_cast<size_t>(sheet.getSize()));
    writeFile("served/declared.png", bytes);
    writeFile("served/nolength.png", bytes);
    nettest::PeerProcess peer("http_peer.py", {"--root", served});
    ASSERT_GT(peer.port(), 0);
    talvik2d::network::HttpClient* client = talvik2d::network::HttpClient::getInstance();
    struct Case {
        const char* file;
        size_t bound;
        const char* answer;
    };
    const Case cases[] = {
        {"declared.png", bytes.size(), "true"},
        {"declared.png", bytes.size() - 1, "false"},
        {"nolength.png", bytes.size(), "true"},
        {"nolength.png", bytes.size() - 1, "false"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " bound " + std::to_string(c.bound));
        client->setMaxResponseBodySize(c.bound);
        // A new address each time: a texture already cached would answer without a fetch.
        setTextValue("boundedUrl", peer.url("/files/" + std::string(c.file) + "?n=" + std::to_string(n++)));
        ASSERT_TRUE(
            core()->evalString("var boundedAnswer = 'pending';"
                               "jsb.loadRemoteImg(boundedUrl, function (ok) { boundedAnswer = String(ok); });"));
        const bool answered = nettest::pumpUntil([&] { return evalToString("boundedAnswer") != "pending"; }, 20000);
        client->setMaxResponseBodySize(talvik2d::network::HttpClient::kDefaultMaxResponseBodySize);
        ASSERT_TRUE(answered);
        EXPECT_EQ(evalToString("boundedAnswer"), c.answer);
    }
}

TEST_F(ExtensionBindings, RemoteImageArgumentsAreChecked) {
    const scripttest::FailureCase cases[] = {
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png')", "js_load_remote_image : wrong number of arguments", false},
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png', 3)", "js_load_remote_image : argument 2 is not a function",
         true},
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

namespace extension_bindings_test {

// One table per class: what its accessors give back after a set (through the argument conversions), and the
// texts of its count and conversion failures, which name the class's own bindings.

TEST_F(ExtensionBindings, ControlBaseAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var c = zq.Control.create(); var touch = new zq.Touch();"
                                   " touch.setTouchInfo(0, 10, 10);"));
    const ResultCase results[] = {
        {"[c.isEnabled(), c.getState(), c.isSelected(), c.isHighlighted()].join()", "true,1,false,false"},
        // Truth rule for the booleans; the state follows the enabled flag.
        {"c.setEnabled(0); [c.isEnabled(), c.getState()].join()", "false,4"},
        {"c.setEnabled('yes'); c.setSelected({}); c.setHighlighted(''); "
         "[c.getState(), c.isSelected(), c.isHighlighted()].join()",
         "1,true,false"},
        {"String(c.needsLayout())", "undefined"},
        // No parent: nothing hides it.
        {"c.hasVisibleParents()", "true"},
        {"var hidden = new zq.Node(); hidden.setVisible(false); hidden.addChild(c); c.hasVisibleParents()", "false"},
        {"var at = c.getTouchLocation(touch); [typeof at.x, typeof at.y].join()", "number,number"},
        // A layer's control spans the window (96 x 96 here).
        {"var far = new zq.Touch(); far.setTouchInfo(1, 500, 500);"
         " [c.isTouchInside(touch), c.isTouchInside(far)].join()",
         "true,false"},
        // The mask as a 32-bit integer: a text of digits counts.
        {"var got = []; c.addTargetWithActionForControlEvents(c, function (s, e) { got.push(e); }, 64);"
         " c.sendActionsForControlEvents('64'); got.join()",
         "64"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"c.setEnabled()", "js_talvik2dx_extension_Control_setEnabled : wrong number of arguments: 0, was expecting 1",
         false},
        {"c.getState(1, 2)", "js_talvik2dx_extension_Control_getState : wrong number of arguments: 2, was expecting 0",
         false},
        {"c.sendActionsForControlEvents('x')",
         "js_talvik2dx_extension_Control_sendActionsForControlEvents : Error processing arguments", true},
        {"c.isTouchInside(3)", "js_talvik2dx_extension_Control_isTouchInside : Error processing arguments", true},
        {"c.isTouchInside({})", "Invalid Native Object", true},
        {"c.getTouchLocation()",
         "js_talvik2dx_extension_Control_getTouchLocation : wrong number of arguments: 0, was expecting 1", false},
        {"zq.Control.prototype.isSelected.call(zq.Node.create())",
         "js_talvik2dx_extension_Control_isSelected : Invalid Native Object", true},
    };
    expectFailures(failures);
}

TEST_F(ExtensionBindings, PushButtonAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var b = zq.ControlButton.create('Go', 'Arial', 20);"));
    const ResultCase results[] = {
        {"b.setTitleColorForState({r: 10, g: 20, b: 30}, 2); var k = b.getTitleColorForState(2);"
         " [k.r, k.g, k.b].join()",
         "10,20,30"},
        // The normal state's colour is what the idle button shows.
        {"b.setTitleColorForState({r: 1, g: 2, b: 3}, 1); var n = b.getCurrentTitleColor(); [n.r, n.g, n.b].join()",
         "1,2,3"},
        {"b.setTitleTTFSizeForState('31', 1); b.getTitleTTFSizeForState(1)", "31"},
        {"b.setTitleTTFForState('Serif', 1); b.getTitleTTFForState(1)", "Serif"},
        {"b.setTitleForState(42, 4); [b.getTitleForState(4), b.getTitleForState(1)].join()", "42,Go"},
        {"b.setMargins(7, 9); [typeof b.getHorizontalOrigin(), b.getVerticalMargin()].join()", "number,9"},
        {"b.setLabelAnchorPoint({x: 0.25, y: 0.75}); var a = b.getLabelAnchorPoint(); [a.x, a.y].join()", "0.25,0.75"},
        {"b.setPreferredSize({width: 120, height: 40}); var p = b.getPreferredSize(); [p.width, p.height].join()",
         "120,40"},
        {"b.setScaleRatio('1.5'); b.getScaleRatio()", "1.5"},
        {"b.setZoomOnTouchDown(0); b.setAdjustBackgroundImage(1); [b.getZoomOnTouchDown(),"
         " b.doesAdjustBackgroundImage(), b.isPushed()].join()",
         "false,true,false"},
        {"var bg = zqui.Scale9Sprite.create(); b.setBackgroundSpriteForState(bg, 2);"
         " b.getBackgroundSpriteForState(2) === bg",
         "true"},
        {"b.getBackgroundSprite() instanceof zqui.Scale9Sprite", "true"},
        {"var lab = zq.Label.createWithSystemFont('x', 'Arial', 12); b.setTitleLabelForState(lab, 2);"
         " b.getTitleLabelForState(2) === lab",
         "true"},
        {"b.getTitleLabel() instanceof zq.Label", "true"},
        {"var plain = new zq.ControlButton(); plain.initWithTitleAndFontNameAndFontSize('Hi', 'Arial', '18')", "true"},
        {"[plain.getCurrentTitle(), plain.getTitleTTFSizeForState(1)].join()", "Hi,18"},
        {"new zq.ControlButton().initWithBackgroundSprite(zqui.Scale9Sprite.create())", "true"},
        {"new zq.ControlButton().initWithLabelAndBackgroundSprite(zq.Label.createWithSystemFont('y', 'Arial', 9),"
         " zqui.Scale9Sprite.create(), 0)",
         "true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"b.setTitleColorForState('red', 1)",
         "js_talvik2dx_extension_ControlButton_setTitleColorForState : Error processing arguments", true},
        {"b.setMargins(1)",
         "js_talvik2dx_extension_ControlButton_setMargins : wrong number of arguments: 1, was expecting 2", false},
        {"b.setPreferredSize(5)", "js_talvik2dx_extension_ControlButton_setPreferredSize : Error processing arguments",
         true},
        {"b.setScaleRatio(NaN)", "js_talvik2dx_extension_ControlButton_setScaleRatio : Error processing arguments",
         true},
        {"b.getTitleForState('x')",
         "js_talvik2dx_extension_ControlButton_getTitleForState : Error processing arguments", true},
        {"b.setBackgroundSprite(7)",
         "js_talvik2dx_extension_ControlButton_setBackgroundSprite : Error processing arguments", true},
        {"b.setBackgroundSpriteFrameForState({}, 1)", "Invalid Native Object", true},
        {"b.initWithTitleAndFontNameAndFontSize('a', 'b')",
         "js_talvik2dx_extension_ControlButton_initWithTitleAndFontNameAndFontSize : wrong number of arguments: 2, "
         "was expecting 3",
         false},
        {"b.setTitleForState(null, 1)",
         "js_talvik2dx_extension_ControlButton_setTitleForState : Error processing arguments", true},
    };
    expectFailures(failures);
    // Refused calls changed nothing.
    EXPECT_EQ(evalToString("[b.getTitleForState(1), b.getScaleRatio(), b.getPreferredSize().width].join()"),
              "Go,1.5,120");
}

TEST_F(ExtensionBindings, SliderAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var s = zq.ControlSlider.create(zq.Sprite.create(), zq.Sprite.create(),"
                                   " zq.Sprite.create());"));
    const ResultCase results[] = {
        {"[s.getMinimumValue(), s.getMaximumValue(), s.getValue()].join()", "0,1,0"},
        {"s.setMaximumValue('10'); s.setMinimumValue(2); s.setValue(20);"
         " [s.getMinimumValue(), s.getMaximumValue(), s.getValue()].join()",
         "2,10,10"},
        {"[s.getMinimumAllowedValue(), s.getMaximumAllowedValue()].join()", "2,10"},
        {"s.setMinimumAllowedValue(3); s.setMaximumAllowedValue('8');"
         " [s.getMinimumAllowedValue(), s.getMaximumAllowedValue()].join()",
         "3,8"},
        // A minimum above the maximum pushes the maximum one past it.
        {"s.setMinimumValue(12); [s.getMinimumValue(), s.getMaximumValue(), s.getValue()].join()", "12,13,12"},
        {"var th = zq.Sprite.create(); s.setSelectedThumbSprite(th); s.getSelectedThumbSprite() === th", "true"},
        {"[s.getBackgroundSprite(), s.getProgressSprite(), s.getThumbSprite()].every(function (x) {"
         " return x instanceof zq.Sprite; })",
         "true"},
        {"var t = new zq.Touch(); t.setTouchInfo(0, 3, 4); typeof s.locationFromTouch(t).x", "number"},
        {"new zq.ControlSlider().initWithSprites(zq.Sprite.create(), zq.Sprite.create(), zq.Sprite.create(),"
         " zq.Sprite.create())",
         "true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"s.setValue('many')", "js_talvik2dx_extension_ControlSlider_setValue : Error processing arguments", true},
        {"s.setValue()",
         "js_talvik2dx_extension_ControlSlider_setValue : wrong number of arguments: 0, was expecting 1", false},
        {"s.getValue(1)",
         "js_talvik2dx_extension_ControlSlider_getValue : wrong number of arguments: 1, was expecting 0", false},
        {"s.setThumbSprite(1)", "js_talvik2dx_extension_ControlSlider_setThumbSprite : Error processing arguments",
         true},
        {"s.locationFromTouch(null)",
         "js_talvik2dx_extension_ControlSlider_locationFromTouch : Error processing arguments", true},
        {"s.initWithSprites(1, 2, 3)",
         "js_talvik2dx_extension_ControlSlider_initWithSprites : wrong number of arguments", false},
        {"zq.ControlSlider.create(true, true, true)",
         "js_talvik2dx_extension_ControlSlider_create : wrong number of arguments", false},
        {"zq.ControlSlider.create(1, 2)", "js_talvik2dx_extension_ControlSlider_create : wrong number of arguments",
         false},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("s.getValue()"), "12");
}

TEST_F(ExtensionBindings, SwitchAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("function spr() { return zq.Sprite.create(); }"
                                   " var w = zq.ControlSwitch.create(spr(), spr(), spr(), spr());"));
    const ResultCase results[] = {
        {"[w instanceof zq.ControlSwitch, w.isOn(), w.hasMoved()].join()", "true,true,false"},
        {"w.setOn(''); w.isOn()", "false"},
        {"w.setOn(1, true); w.isOn()", "true"},
        {"var t = new zq.Touch(); t.setTouchInfo(0, 1, 2); typeof w.locationFromTouch(t).y", "number"},
        {"var labelled = zq.ControlSwitch.create(spr(), spr(), spr(), spr(),"
         " zq.Label.createWithSystemFont('On', 'Arial', 10), zq.Label.createWithSystemFont('Off', 'Arial', 10));"
         " labelled instanceof zq.ControlSwitch",
         "true"},
        {"new zq.ControlSwitch().initWithMaskSprite(spr(), spr(), spr(), spr(), null, null)", "true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"w.setOn(1, 2, 3)", "js_talvik2dx_extension_ControlSwitch_setOn : wrong number of arguments", false},
        {"w.isOn(0)", "js_talvik2dx_extension_ControlSwitch_isOn : wrong number of arguments: 1, was expecting 0",
         false},
        {"w.locationFromTouch(5)",
         "js_talvik2dx_extension_ControlSwitch_locationFromTouch : Error processing arguments", true},
        {"w.initWithMaskSprite(spr(), spr(), spr())",
         "js_talvik2dx_extension_ControlSwitch_initWithMaskSprite : wrong number of arguments", false},
        {"w.initWithMaskSprite(spr(), spr(), spr(), 'thumb')",
         "js_talvik2dx_extension_ControlSwitch_initWithMaskSprite : wrong number of arguments", false},
        {"zq.ControlSwitch.create(spr(), spr(), spr(), spr(), null)",
         "js_talvik2dx_extension_ControlSwitch_create : wrong number of arguments", false},
        {"zq.ControlSwitch.create(spr(), spr(), spr(), {})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("w.isOn()"), "true");
}

TEST_F(ExtensionBindings, StepperAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var st = zq.ControlStepper.create(zq.Sprite.create(), zq.Sprite.create());"
                                   " var sent = []; st.addTargetWithActionForControlEvents(st,"
                                   " function (s, e) { sent.push(s.getValue()); }, 256);"));
    const ResultCase results[] = {
        {"[st.getValue(), st.isContinuous()].join()", "0,true"},
        // Every set sends the value changed, the clamping one included.
        {"st.setMaximumValue('5'); sent = []; st.setValue(9); [st.getValue(), sent.join()].join(';')", "5;5"},
        {"sent = []; st.setValueWithSendingEvent(2, 0); [st.getValue(), sent.length].join()", "2,0"},
        // Wrapping: below the minimum comes round to the maximum.
        {"st.setMinimumValue(1); st.setWraps(1); st.setValue(0); st.getValue()", "5"},
        {"st.setStepValue('0.5'); st.setValue(3.5); st.getValue()", "3.5"},
        {"[st.getMinusSprite(), st.getPlusSprite()].every(function (x) { return x instanceof zq.Sprite; })", "true"},
        {"[st.getMinusLabel(), st.getPlusLabel()].map(function (l) { return l.getString(); }).join()", "-,+"},
        {"var ml = zq.Label.createWithSystemFont('less', 'Arial', 10); st.setMinusLabel(ml); st.getMinusLabel() === ml",
         "true"},
        {"var ps = zq.Sprite.create(); st.setPlusSprite(ps); st.getPlusSprite() === ps", "true"},
        {"st.updateLayoutUsingTouchLocation({x: -100, y: 0}); st.stopAutorepeat(); st.getValue()", "3.5"},
        {"new zq.ControlStepper().initWithMinusSpriteAndPlusSprite(zq.Sprite.create(), zq.Sprite.create())", "true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"st.setStepValue({})", "js_talvik2dx_extension_ControlStepper_setStepValue : Error processing arguments",
         true},
        {"st.setValueWithSendingEvent(1)",
         "js_talvik2dx_extension_ControlStepper_setValueWithSendingEvent : wrong number of arguments: 1, was "
         "expecting 2",
         false},
        {"st.updateLayoutUsingTouchLocation(3)",
         "js_talvik2dx_extension_ControlStepper_updateLayoutUsingTouchLocation : Error processing arguments", true},
        {"st.setMinusLabel('label')",
         "js_talvik2dx_extension_ControlStepper_setMinusLabel : Error processing arguments", true},
        {"zq.ControlStepper.create(zq.Sprite.create(), 2)",
         "js_talvik2dx_extension_ControlStepper_create : Error processing arguments", true},
        {"zq.ControlStepper.create(zq.Sprite.create())",
         "js_talvik2dx_extension_ControlStepper_create : wrong number of arguments", false},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("st.getValue()"), "3.5");
}

TEST_F(ExtensionBindings, PotentiometerAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString(
        "var pm = new zq.ControlPotentiometer(); var track = zq.Sprite.create(), thumb = zq.Sprite.create();"
        " var timer = zq.ProgressTimer.create(zq.Sprite.create());"
        " var initialised = pm.initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb);"));
    const ResultCase results[] = {
        {"[initialised, pm.getProgressTimer() === timer, pm.getThumbSprite() === thumb].join()", "true,true,true"},
        {"[pm.getMinimumValue(), pm.getMaximumValue(), pm.getValue()].join()", "0,1,0"},
        {"pm.setMaximumValue('4'); pm.setValue(3); [pm.getValue(), timer.getPercentage()].join()", "3,75"},
        {"pm.setMinimumValue(5); [pm.getMinimumValue(), pm.getMaximumValue(), pm.getValue()].join()", "5,6,5"},
        {"pm.setPreviousLocation({x: 3, y: 4}); var q = pm.getPreviousLocation(); [q.x, q.y].join()", "3,4"},
        {"pm.distanceBetweenPointAndPoint({x: 0, y: 0}, {x: 3, y: 4})", "5"},
        {"Math.round(pm.angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint({x: 0, y: 0},"
         " {x: 1, y: 0}, {x: 0, y: 0}, {x: 0, y: 1}))",
         "90"},
        {"var other = zq.Sprite.create(); pm.setThumbSprite(other); pm.getThumbSprite() === other", "true"},
        // The file form: files that do not exist make no potentiometer.
        {"String(zq.ControlPotentiometer.create('no-track.png', 'no-progress.png', 'no-thumb.png'))", "null"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"pm.setValue(NaN)", "js_talvik2dx_extension_ControlPotentiometer_setValue : Error processing arguments", true},
        {"pm.distanceBetweenPointAndPoint({x: 0, y: 0})",
         "js_talvik2dx_extension_ControlPotentiometer_distanceBetweenPointAndPoint : wrong number of arguments: 1, "
         "was expecting 2",
         false},
        {"pm.potentiometerBegan('here')",
         "js_talvik2dx_extension_ControlPotentiometer_potentiometerBegan : Error processing arguments", true},
        {"pm.setProgressTimer({})", "Invalid Native Object", true},
        {"zq.ControlPotentiometer.create(null, 'b', 'c')",
         "js_talvik2dx_extension_ControlPotentiometer_create : Error processing arguments", true},
        {"zq.ControlPotentiometer.create('a')",
         "js_talvik2dx_extension_ControlPotentiometer_create : wrong number of arguments", false},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("pm.getValue()"), "5");
}

TEST_F(ExtensionBindings, ColourPickerAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var cp = zq.ControlColourPicker.create(); var hue = cp.getHuePicker();"
                                   " var sb = cp.getcolourPicker();"));
    const ResultCase results[] = {
        {"hue.setHuePercentage(0.5); [hue.getHue(), hue.getHuePercentage()].join()", "180,0.5"},
        {"hue.setHue(90); hue.getHuePercentage()", "0.25"},
        {"[hue.getBackground(), hue.getSlider()].every(function (x) { return x instanceof zq.Sprite; })", "true"},
        {"var sp = hue.getStartPos(); [typeof sp.x, typeof sp.y].join()", "number,number"},
        {"[sb.getBackground(), sb.getOverlay(), sb.getShadow(), sb.getSlider()].every(function (x) {"
         " return x instanceof zq.Sprite; })",
         "true"},
        {"[typeof sb.getSaturation(), typeof sb.getBrightness(), typeof sb.getStartPos().x].join()",
         "number,number,number"},
        {"var bgs = zq.Sprite.create(); cp.setBackground(bgs); cp.getBackground() === bgs", "true"},
        // The handlers take the inner pickers' values.
        {"var got = []; cp.addTargetWithActionForControlEvents(cp, function (s, e) { got.push(e); }, 256);"
         " hue.setHue(120); cp.hueSliderValueChanged(hue, 256); got.join()",
         "256"},
        // A sender of another class is refused by the handler, not used as a picker.
        {"got = []; cp.hueSliderValueChanged(zq.Node.create(), 256); cp.colourSliderValueChanged(hue, 256);"
         " got.length",
         "0"},
        {"var h2 = new zq.ControlHuePicker(); h2.initWithTargetAndPos(null, {x: 5, y: 6}); h2.getStartPos().x", "5"},
        {"var sb2 = zq.ControlSaturationBrightnessPicker.create(zq.Node.create(), {x: 1, y: 2}); sb2.getStartPos().y",
         "2"},
        {"cp.setHuePicker(null); cp.setcolourPicker(null); [cp.getHuePicker(), cp.getcolourPicker()].join()", ","},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"hue.setHue('red')", "js_talvik2dx_extension_ControlHuePicker_setHue : Error processing arguments", true},
        {"hue.setHuePercentage()",
         "js_talvik2dx_extension_ControlHuePicker_setHuePercentage : wrong number of arguments: 0, was expecting 1",
         false},
        {"hue.setSlider(1)", "js_talvik2dx_extension_ControlHuePicker_setSlider : Error processing arguments", true},
        {"sb.getSaturation(1)",
         "js_talvik2dx_extension_ControlSaturationBrightnessPicker_getSaturation : wrong number of arguments: 1, was "
         "expecting 0",
         false},
        {"zq.ControlSaturationBrightnessPicker.create(null, 4)",
         "js_talvik2dx_extension_ControlSaturationBrightnessPicker_create : Error processing arguments", true},
        {"zq.ControlSaturationBrightnessPicker.create()",
         "js_talvik2dx_extension_ControlSaturationBrightnessPicker_create : wrong number of arguments", false},
        {"cp.hueSliderValueChanged(hue, 'x')",
         "js_talvik2dx_extension_ControlColourPicker_hueSliderValueChanged : Error processing arguments", true},
        {"cp.setHuePicker({})", "Invalid Native Object", true},
    };
    expectFailures(failures);
}

// A clipping scroll view drawn with whatever numbers a script gave its place, size and scale: the scissor box
// reaches GL as integers (a box past an int's range is clamped to it; checked by the sanitizer build).
TEST_F(ExtensionBindings, AClippingScrollViewDrawsWithAnyNumbers) {
    const char* const values[] = {"NaN", "Infinity", "-Infinity", "1e308", "-1e308", "3e9", "-3e9"};
    const char* const setters[] = {"s.setPosition({x: v, y: v})", "s.setViewSize({width: v, height: v})",
                                   "s.setScale(v)", "scene.setScale(v)"};
    for (const char* setter : setters) {
        for (const char* value : values) {
            const std::string script = std::string("var v = ") + value +
                                       "; scene.removeAllChildren(); scene.setScale(1); director.runWithScene(scene);"
                                       "var s = zq.ScrollView.create({width: 50, height: 40});"
                                       "s.addChild(zq.Sprite.create()); scene.addChild(s);"
                                       "try { " + setter + "; } catch (e) {} s.isClippingToBounds()";
            EXPECT_EQ(evalToString(script.c_str()), "true") << setter << " with " << value;
            frames(2);
        }
    }
    ASSERT_TRUE(core()->evalString("scene.setScale(1); scene.removeAllChildren();"));
}

TEST_F(ExtensionBindings, ScrollViewAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString("var v = zq.ScrollView.create({width: 50, height: 40});"
                                   " v.getContainer().setContentSize({width: 200, height: 100});"));
    const ResultCase results[] = {
        {"[v.getDirection(), v.isBounceable(), v.isClippingToBounds(), v.isTouchEnabled(), v.isDragging(),"
         " v.isTouchMoved()].join()",
         "2,true,true,true,false,false"},
        {"v.setDirection(0); v.setBounceable(0); v.setClippingToBounds(''); v.setTouchEnabled(null);"
         " [v.getDirection(), v.isBounceable(), v.isClippingToBounds(), v.isTouchEnabled()].join()",
         "0,false,false,false"},
        {"v.setViewSize({width: 60, height: 30}); var vs = v.getViewSize(); [vs.width, vs.height].join()", "60,30"},
        {"var lo = v.minContainerOffset(), hi = v.maxContainerOffset(); [lo.x, lo.y, hi.x, hi.y].join()",
         "-140,-70,0,0"},
        {"v.setMinScale(0.5); v.setMaxScale('3'); v.setZoomScale(9); v.getZoomScale()", "3"},
        {"v.setZoomScale(0.1, false); v.getZoomScale()", "0.5"},
        {"v.setZoomScale(1); v.setContentOffset({x: -20, y: -10}, 0); var o = v.getContentOffset(); [o.x, o.y].join()",
         "-20,-10"},
        // Animated, the offset is reached after the tween, not at once.
        {"v.setContentOffset({x: -40, y: 0}, true); v.getContentOffset().x", "-20"},
        {"v.stopAnimatedContentOffset(); v.setContentOffset({x: -5, y: 0}); v.getContentOffset().x", "-5"},
        {"var inside = zq.Node.create(); inside.setPosition(10, 10); v.addChild(inside);"
         " var far = zq.Node.create(); far.setPosition(190, 90); v.addChild(far);"
         " [v.isNodeVisible(inside), v.isNodeVisible(far)].join()",
         "true,false"},
        {"var box = zq.Node.create(); v.setContainer(box); v.getContainer() === box", "true"},
        {"v.setContainer(null); v.getContainer() === box", "true"},
        {"v.pause(null); v.resume(v); String(v.updateInset())", "undefined"},
        {"var w2 = new zq.ScrollView(); [w2.initWithViewSize({width: 5, height: 5}, null),"
         " w2.getContainer() instanceof zq.Node].join()",
         "true,true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"v.setViewSize('big')", "js_talvik2dx_extension_ScrollView_setViewSize : Error processing arguments", true},
        {"v.setContentOffset()",
         "js_talvik2dx_extension_ScrollView_setContentOffset : wrong number of arguments: 0, was expecting 1", false},
        {"v.setContentOffset({x: 1, y: 1}, true, 3)",
         "js_talvik2dx_extension_ScrollView_setContentOffset : wrong number of arguments: 3, was expecting 1", false},
        {"v.setMaxScale(NaN)", "js_talvik2dx_extension_ScrollView_setMaxScale : Error processing arguments", true},
        {"v.isNodeVisible(null)", "js_talvik2dx_extension_ScrollView_isNodeVisible : Error processing arguments", true},
        {"v.initWithViewSize({width: 1, height: 1}, 'box')",
         "js_talvik2dx_extension_ScrollView_initWithViewSize : Error processing arguments", true},
        {"v.setContainer({})", "Invalid Native Object", true},
        {"zq.ScrollView.create({width: 1, height: 1}, 3)",
         "js_talvik2dx_extension_ScrollView_create : wrong number of arguments", false},
        {"zq.ScrollView.create({width: 1, height: 1}, {})", "Invalid Native Object", true},
        {"zq.ScrollView.create(1, 2, 3)", "js_talvik2dx_extension_ScrollView_create : wrong number of arguments",
         false},
    };
    expectFailures(failures);
    // The container set last sits where it was put.
    EXPECT_EQ(evalToString("[v.getViewSize().width, v.getContentOffset().x].join()"), "60,0");
}

// The cell and the table's own methods over a data source of 10 rows of 10 in a window of 30.
TEST_F(ExtensionBindings, TableAndCellAccessorsAndFailures) {
    ASSERT_TRUE(core()->evalString(R"JS(
        var rows = 10;
        var source = {
            numberOfCellsInTableView: function () { return rows; },
            cellSizeForTable: function () { return {width: 50, height: 10}; },
            tableCellAtIndex: function (t, i) { return t.dequeueCell() || new zq.TableViewCell(); }
        };
        var tv = zq.TableView.create(source, {width: 50, height: 30});
        tv.setDirection(1);
        function shown() {
            var out = [];
            for (var i = 0; i < rows; i++) if (tv.cellAtIndex(i)) out.push(i);
            return out.join(' ');
        }
    )JS"));
    const ResultCase results[] = {
        {"var cell = zq.TableViewCell.create(); cell.setIdx('7'); var seven = cell.getIdx(); cell.reset();"
         " [seven, cell.getIdx()].join()",
         "7,-1"},
        // Bottom-up by default: the top of the content, shown first, holds the last rows.
        {"tv.reloadData(); [tv.getVerticalFillOrder(), shown()].join(';')", "1;7 8 9"},
        {"tv.setVerticalFillOrder(0); tv.reloadData(); [tv.getVerticalFillOrder(), shown()].join(';')", "0;0 1 2"},
        {"var top = tv.cellAtIndex(0); top.getPositionY()", "90"},
        {"rows = 11; tv.insertCellAtIndex(0); [tv.cellAtIndex(1) === top, tv.cellAtIndex(1).getIdx()].join()",
         "true,1"},
        {"rows = 10; tv.removeCellAtIndex(0); [tv.cellAtIndex(0) === top, top.getIdx()].join()", "true,0"},
        {"tv.updateCellAtIndex(2); tv.cellAtIndex(2).getIdx()", "2"},
        // The size follows the count once asked; a scroll then shows the rows of the new size.
        {"tv._updateContentSize(); tv.scrollViewDidZoom(tv); tv.scrollViewDidScroll(null);"
         " [tv.getContainer().getContentSize().height, shown()].join(';')",
         "100;0 1 2"},
        // Out of the built positions: nothing, and no cell is touched.
        {"tv.insertCellAtIndex(500); tv.removeCellAtIndex(-3); tv.updateCellAtIndex(1e6); shown()", "0 1 2"},
        // Scrolled to the end, the first rows' cells wait for reuse, reset.
        {"tv.setContentOffset({x: 0, y: 0}); var again = tv.dequeueCell();"
         " [again instanceof zq.TableViewCell, again.getIdx(), tv.cellAtIndex(9) !== null].join()",
         "true,-1,true"},
        {"var plainTable = new zq.TableView(); plainTable.initWithViewSize({width: 5, height: 5})", "true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"cell.setIdx({})", "js_talvik2dx_extension_TableViewCell_setIdx : Error processing arguments", true},
        {"cell.getIdx(0)",
         "js_talvik2dx_extension_TableViewCell_getIdx : wrong number of arguments: 1, was expecting 0", false},
        {"zq.TableViewCell.create(1)", "js_talvik2dx_extension_TableViewCell_create : wrong number of arguments",
         false},
        {"tv.cellAtIndex('first')", "js_talvik2dx_extension_TableView_cellAtIndex : Error processing arguments", true},
        {"tv.reloadData(1)",
         "js_talvik2dx_extension_TableView_reloadData : wrong number of arguments: 1, was expecting 0", false},
        {"tv.setVerticalFillOrder()",
         "js_talvik2dx_extension_TableView_setVerticalFillOrder : wrong number of arguments: 0, was expecting 1",
         false},
        {"tv.scrollViewDidZoom(5)", "js_talvik2dx_extension_TableView_scrollViewDidZoom : Error processing arguments",
         true},
        {"zq.TableView.prototype.reloadData.call(zq.ScrollView.create())",
         "js_talvik2dx_extension_TableView_reloadData : Invalid Native Object", true},
    };
    expectFailures(failures);
}

// The manager, its manifests and its event, before any update: a bundled manifest with two search paths.
TEST_F(ExtensionBindings, AssetsManagerManifestAndEventAccessorsAndFailures) {
    writeFile("bundle/project.manifest", "{\"version\":\"1.3\",\"packageUrl\":\"http://127.0.0.1:1/pkg\","
                                         "\"remoteManifestUrl\":\"http://127.0.0.1:1/project.manifest\","
                                         "\"remoteVersionUrl\":\"http://127.0.0.1:1/version.manifest\",\"assets\":{},"
                                         "\"searchPaths\":[\"first\",\"second/\",\"../out\"]}");
    setTextValue("bundled", path("bundle/project.manifest"));
    setTextValue("bundleRoot", path("bundle/"));
    setTextValue("store", path("store"));
    ASSERT_TRUE(core()->evalString("var am = zq.AssetsManager.create(bundled, store); am.retain();"
                                   " var local = am.getLocalManifest();"));
    const ResultCase results[] = {
        // Before any check the remote manifest is there, empty.
        {"[am.getState(), am.getStoragePath() === store + '/', am.getRemoteManifest().isLoaded()].join()",
         "0,true,false"},
        {"[local.isLoaded(), local.isVersionLoaded(), local.getVersion(), local.getPackageUrl()].join()",
         "true,true,1.3,http://127.0.0.1:1/pkg/"},
        {"[local.getManifestFileUrl(), local.getVersionFileUrl()].join()",
         "http://127.0.0.1:1/project.manifest,http://127.0.0.1:1/version.manifest"},
        // The root, then the paths from the last to the first; the one leaving the root is dropped.
        {"local.getSearchPaths().map(function (p) { return p.replace(bundleRoot, '<root>/'); }).join()",
         "<root>/,<root>/second/,<root>/first/"},
        {"am.getLocalManifest() === local", "true"},
        {"var ev = new zq.EventAssetsManager('name', am, '7');"
         " [ev.getEventCode(), ev.getAssetsManagerEx() === am, ev.getCURLECode(), ev.getCURLMCode(),"
         " ev.getPercentByFile(), ev.getAssetId() === '', ev.getMessage() === ''].join()",
         "7,true,0,0,0,true,true"},
        {"new zq.EventListenerAssetsManager() instanceof zq.EventListenerCustom", "true"},
        {"var missing = zq.AssetsManager.create(store + '/none.manifest', store + '/other');"
         " [missing.getState(), missing.getLocalManifest().isLoaded()].join()",
         "0,false"},
        {"am.release(); 'released'", "released"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"am.getState(1)",
         "js_talvik2dx_extension_AssetsManagerEx_getState : wrong number of arguments: 1, was expecting 0", false},
        {"am.update(true)",
         "js_talvik2dx_extension_AssetsManagerEx_update : wrong number of arguments: 1, was expecting 0", false},
        {"local.getVersion(0)",
         "js_talvik2dx_extension_Manifest_getVersion : wrong number of arguments: 1, was expecting 0", false},
        {"zq.Manifest.prototype.isLoaded.call(am)", "js_talvik2dx_extension_Manifest_isLoaded : Invalid Native Object",
         true},
        {"new zq.EventAssetsManager('x', 3, 1)",
         "js_talvik2dx_extension_EventAssetsManagerEx_constructor : Error processing arguments", true},
        {"new zq.EventAssetsManager('x', {}, 1)", "Invalid Native Object", true},
        {"new zq.EventAssetsManager('x', null, 'code')",
         "js_talvik2dx_extension_EventAssetsManagerEx_constructor : Error processing arguments", true},
        {"ev.getPercent(1)",
         "js_talvik2dx_extension_EventAssetsManagerEx_getPercent : wrong number of arguments: 1, was expecting 0",
         false},
        {"zq.AssetsManager.create(bundled, store, 3)",
         "js_talvik2dx_extension_AssetsManagerEx_create : wrong number of arguments", false},
    };
    expectFailures(failures);
}

} // namespace extension_bindings_test

namespace extension_bindings_test {

// Every static function of the module with hostile arguments (released objects, objects of the wrong class,
// NaN, huge numbers, a path in the scratch folder for the functions that take files or storage).
TEST_F(ExtensionBindings, StaticsWithHostileArguments) {
    // The assets manager makes its storage folder from the hostile values ("NaN", "-1", ...) as given.
    const testkit::ScratchWorkingDirectory relativeFolders;
    setTextValue("scratch", path("hostile/12"));
    ASSERT_TRUE(core()->evalString("var releasedNode = zq.Node.create(), releasedCell = zq.TableViewCell.create(),"
                                   " lastStatic = '';"));
    drainPool();
    std::string problems;
    const std::string log = captureLog([&] {
        ASSERT_TRUE(
            core()->evalString("var hostileValues = [undefined, null, NaN, 0, -1, 1e12, -1e12, scratch, true,"
                               " {x: NaN, y: 1, width: -2, height: 1e12, r: 300, g: -1, b: 'x'}, [1, 2], new zq.Node(),"
                               " zq.Sprite.create(), zqui.Scale9Sprite.create(), releasedNode, releasedCell];"));
        problems = staticsWithHostileArguments(TALVIK_EXTENSION_MANIFEST, 300);
    });
    EXPECT_EQ(problems, "clean true") << "the last call: " << evalToString("lastStatic") << "\n"
                                      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_EQ(takeError(), "<none>");
    // Nothing was made outside the scratch folder's parent, and relative paths stayed relative.
    EXPECT_EQ(evalToString("zq.FileUtils.getInstance().isDirectoryExist('12')"), "false");
    EXPECT_TRUE(std::filesystem::is_directory(relativeFolders.path() / "NaN"));
}

} // namespace extension_bindings_test
