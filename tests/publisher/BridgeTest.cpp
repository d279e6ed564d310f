// The script bridge: requests through JavaScriptObjCBridge, the package's notifications as script events,
// and every action played by the player.
#include "PublisherTestSupport.h"
#include "ScriptTestFixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "device/linux/ChannelAggregation.h"
#include "device/linux/DeviceIdentity.h"
#include "device/linux/LocalNotifications.h"
#include "device/linux/NotificationCenter.h"
#include "kit/LogCapture.h"
#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"
#include "publisher/bridge/RoleInfo.h"
#include "publisher/bridge/RootViewController.h"
#include "publisher/bridge/ScriptBridgeUtil.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::PublisherTest;

namespace {

std::string reply(const std::string& request) {
    const Value answer = RootViewController::jsbHelper(request);
    return textForm(&answer);
}

class BridgeRequestTest : public PublisherTest {};

TEST_F(BridgeRequestTest, BadRequestsStillGetTheDefaultReply) {
    struct Case {
        std::string request;
        std::string reply;
    } cases[] = {
        {"not json", "{\"res\":\"1\"}"},
        {"[1,2]", "{\"res\":\"1\"}"},
        {"{\"act\":5}", ""},
        {"{\"act\":\"nothing\"}", ""},
        {"{\"act\":\"setRoleData\"}", ""},
        {"{\"act\":\"" + std::string(100000, 'a') + "\"}", ""},
    };
    for (const Case& c : cases) {
        Value parsed;
        ASSERT_TRUE(parseJson(reply(c.request), &parsed)) << c.request.substr(0, 40);
        EXPECT_EQ(textForm(member(parsed, "res")), "1");
        if (!c.reply.empty()) {
            EXPECT_EQ(reply(c.request), c.reply);
        } else {
            Value request;
            ASSERT_TRUE(parseJson(c.request, &request));
            EXPECT_EQ(*member(parsed, "act"), *member(request, "act"));
        }
    }
}

TEST_F(BridgeRequestTest, PaymentChargesWholeYuanAndReportsToThePackage) {
    struct Case {
        const char* price;
        int64_t fen;
        bool warns;
    } cases[] = {{"650", 600, true}, {"99", 0, true}, {"\"1200\"", 1200, false}, {"null", 0, false}};
    for (const Case& c : cases) {
        ChannelAggregation::getInstance()->reset();
        std::string logged = testkit::capturedLog([&] {
            reply(
                std::string("{\"act\":\"pay\",\"unitPrice\":") + c.price +
                ",\"proid\":\"p1\",\"itemName\":\"钻石\",\"callBackInfo\":\"cb\",\"serverId\":7,\"zoneName\":\"一区\","
                "\"uid\":\"u\",\"userName\":\"n\",\"vip\":1,\"level\":30}");
        });
        const auto payments = ChannelAggregation::getInstance()->payments();
        ASSERT_EQ(payments.size(), 1u) << c.price;
        EXPECT_EQ(payments[0].order.amountFen, c.fen) << c.price;
        EXPECT_EQ(payments[0].order.count, 1);
        EXPECT_EQ(payments[0].order.goodsId, "p1");
        EXPECT_EQ(payments[0].order.gameOrderId, "cb");
        EXPECT_EQ(payments[0].order.extraParameters, "cb");
        EXPECT_EQ(payments[0].role.serverId, "7");
        EXPECT_EQ(payments[0].role.vipLevel, "1");
        EXPECT_EQ(payments[0].role.partyName, "ios");
        EXPECT_EQ(payments[0].role.balance, "");
        EXPECT_EQ(logged.find("not whole yuan") != std::string::npos, c.warns) << c.price;
    }
    reply("{\"act\":\"pay\"}");
    const auto payments = ChannelAggregation::getInstance()->payments();
    EXPECT_EQ(payments.back().order.goodsId, "(null)");
    EXPECT_EQ(payments.back().order.amountFen, 0);
}

TEST_F(BridgeRequestTest, RoleDataReachesTheRoleInfoThePackageAndTheStatistics) {
    const std::string val = "{\\\"roleLevel\\\":12,\\\"roleId\\\":\\\"r1\\\",\\\"roleName\\\":\\\"勇者\\\","
                            "\\\"zoneId\\\":3,\\\"zoneName\\\":\\\"一区\\\",\\\"roleCTime\\\":1700000000,"
                            "\\\"balance\\\":\\\"5\\\",\\\"vip\\\":2}";
    reply("{\"act\":\"setData\",\"key\":\"createrole\",\"val\":\"" + val + "\"}");
    RoleInfo* role = RoleInfo::shareRoleInfo();
    EXPECT_EQ(role->ryLv, "12");
    EXPECT_EQ(role->ryServerid, "3");
    EXPECT_EQ(role->createTime, "1700000000");
    auto reports = ChannelAggregation::getInstance()->roleReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].create);
    EXPECT_EQ(reports[0].role.roleName, "勇者");
    EXPECT_EQ(reports[0].role.partyName, "");
    reply("{\"act\":\"setData\",\"key\":\"levelup\",\"val\":\"not json\"}");
    reports = ChannelAggregation::getInstance()->roleReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].create);
    EXPECT_EQ(reports[1].role.roleId, "(null)");
    reply("{\"act\":\"setData\",\"key\":\"other\",\"val\":\"{}\"}");
    EXPECT_EQ(ChannelAggregation::getInstance()->roleReports().size(), 2u);
}

TEST_F(BridgeRequestTest, NotificationsAreScheduledOnlyWithSomethingToShow) {
    LocalNotifications* notifications = LocalNotifications::getInstance();
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    reply("{\"act\":\"setNotify\",\"delay\":60,\"repeat\":false,\"content\":\"体力满了\"}");
    reply("{\"act\":\"setNotify\",\"delay\":\"abc\",\"content\":\"once\"}");
    reply("{\"act\":\"setNotify\",\"delay\":1e300,\"randCont\":1,\"content\":\"[\\\"only\\\"]\"}");
    reply("{\"act\":\"setNotify\",\"delay\":-5,\"randCont\":1,\"content\":\"[]\"}");
    reply("{\"act\":\"setNotify\",\"randCont\":true,\"content\":\"{\\\"a\\\":1}\"}");
    const auto scheduled = notifications->scheduled();
    ASSERT_EQ(scheduled.size(), 3u);
    EXPECT_TRUE(scheduled[0].repeatDaily);
    EXPECT_NEAR(static_cast<double>(scheduled[0].fireDate - now), 60, 2);
    EXPECT_EQ(scheduled[0].body, "体力满了");
    EXPECT_EQ(scheduled[0].actionTitle, "打开");
    EXPECT_FALSE(scheduled[0].hasAction);
    EXPECT_EQ(scheduled[0].badgeNumber, 1);
    EXPECT_FALSE(scheduled[1].repeatDaily);
    EXPECT_NEAR(static_cast<double>(scheduled[1].fireDate - now), 0, 2);
    EXPECT_EQ(scheduled[2].body, "only");
    EXPECT_GT(scheduled[2].fireDate, now + 3600LL * 24 * 365);
}

TEST_F(BridgeRequestTest, RechargeAndFailedNotificationsReachNoScript) {
    RootViewController::install();
    const std::string logged = testkit::capturedLog([] {
        ChannelAggregation::getInstance()->completeRecharge(-400, "o1", "cp1");
        ChannelAggregation::getInstance()->completeRecharge(0, "o2", "cp2");
        ChannelAggregation::getInstance()->completeLogout(3);
        ChannelAggregation::getInstance()->completeLogin(5, "uid", "secret-token");
    });
    RootViewController::uninstall();
    EXPECT_NE(logged.find("充值失败数据o1,cp1"), std::string::npos);
    EXPECT_NE(logged.find("充值成功数据：o2,cp2"), std::string::npos);
    EXPECT_NE(logged.find("注销失败"), std::string::npos);
    EXPECT_NE(logged.find("登录成功通知"), std::string::npos);
    EXPECT_EQ(logged.find("secret-token"), std::string::npos);
    Notification failed{ChannelAggregation::kLoginNotification, nullptr, {{"error", 5}}, {}};
    EXPECT_EQ(RootViewController::loginEventScript(failed), "");
}

// The events arrive in a started script host.
class BridgeEventTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        pubtest::resetPublisherState(nettest::freshTempDir("publisher-events"));
        core()->addRegistrationCallback(js_talvik2dx_JSObjCBridge_register);
        startHost();
        RootViewController::install();
        JavaScriptObjCBridge::registerClassMethod("Probe", "post:", [](const JavaScriptObjCBridge::Arguments& args) {
            const std::string which = args[0].asString();
            if (which == "login") ChannelAggregation::getInstance()->completeLogin(0, "u-1", kToken);
            if (which == "logout") ChannelAggregation::getInstance()->completeLogout(0);
            return JavaScriptObjCBridge::Value();
        });
        evalToString("var returned = false; var events = [];"
                     "var jsbHelper = {event: {emit: function (name, o) {"
                     "  events.push(name + ' ' + Object.keys(o).join(',') + ' ' + returned +"
                     "              ' ' + (o.token === undefined ? '-' : o.token === TOKEN) + ' ' + o.uid); }}};"
                     "var bridge = new JavaScriptObjCBridge();");
    }
    void TearDown() override {
        RootViewController::uninstall();
        JavaScriptObjCBridge::unregisterClassMethod("Probe", "post:");
        ScriptTest::TearDown();
    }
    std::string events() {
        pubtest::pump([] { return false; }, 50);
        return evalToString("events.join('|')");
    }
    static constexpr const char* kToken = "to\"ke\\n\xE2\x80\xA8'x";
};

TEST_F(BridgeEventTest, SignInBecomesCbLoginAfterTheCallingScriptReturned) {
    evalToString("var TOKEN = 'to\"ke\\\\n\\u2028\\'x';");
    PublisherSettings::getInstance()->set(PublisherSettings::kProductCode, "12345678901234567890123456789012");
    PublisherSettings::getInstance()->set(PublisherSettings::kProductKey, "12345678");
    ChannelAggregation::getInstance()->setConfiguration({{"channelshortname", "short"}});
    evalToString("returned = false; bridge.callStaticMethod('RootViewController', 'jsbHelper:', "
                 "'{\"act\":\"login\"}'); bridge.callStaticMethod('Probe', 'post:', 'login'); returned = true;");
    EXPECT_EQ(ChannelAggregation::getInstance()->loginCount(), 1);
    EXPECT_EQ(events(), "cbLogin state,uid,token,productCode,productKey,channelShortName true true u-1");
    // From another thread, without the short name: the object ends after productKey.
    evalToString("events = [];");
    ChannelAggregation::getInstance()->setConfiguration({});
    std::thread([] { ChannelAggregation::getInstance()->completeLogin(0, "u-2", kToken); }).join();
    EXPECT_EQ(events(), "cbLogin state,uid,token,productCode,productKey true true u-2");
    // Without a token the members stop before it.
    evalToString("events = [];");
    ChannelAggregation::getInstance()->completeLogin(0, "u-3", "");
    EXPECT_EQ(events(), "cbLogin state,uid true - u-3");
}

TEST_F(BridgeEventTest, SignOutBecomesCbLogout) {
    evalToString("var TOKEN = '';");
    evalToString("returned = false; bridge.callStaticMethod('RootViewController', 'jsbHelper:', "
                 "'{\"act\":\"logout\"}'); bridge.callStaticMethod('Probe', 'post:', 'logout'); returned = true;");
    EXPECT_EQ(ChannelAggregation::getInstance()->logoutCount(), 1);
    EXPECT_EQ(events(), "cbLogout state true - undefined");
    EXPECT_EQ(evalToString("bridge.callStaticMethod('RootViewController', 'TGA:', 1)"), "ok");
    evalToString("bridge.callStaticMethod('RootViewController', 'eval:', 'events.push(\"evaluated \" + returned)');"
                 "returned = 'later';");
    EXPECT_EQ(events(), "cbLogout state true - undefined|evaluated later");
}

TEST_F(BridgeEventTest, EventsFromWorkerThreadsWithoutADirectorWaitForTheNextOne) {
    evalToString("var TOKEN = 'to\"ke\\\\n\\u2028\\'x';");
    struct Case {
        const char* name;
        std::function<void()> onWorker;
        const char* events;
    };
    const std::vector<Case> cases = {
        {"sign-in notice", [] { ChannelAggregation::getInstance()->completeLogin(0, "u-9", kToken); },
         "cbLogin state,uid,token true true u-9"},
        {"sign-out notice", [] { ChannelAggregation::getInstance()->completeLogout(0); },
         "cbLogout state true - undefined"},
        {"script text", [] { ScriptBridgeUtil::evalScriptOnMainQueue("events.push('evaluated')"); }, "evaluated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        evalToString("events = []; returned = true;");
        nettest::endCurrentDirector();
        const size_t before = completionsWaitingForADirector();
        std::thread(c.onWorker).join();
        EXPECT_FALSE(directorExists());
        EXPECT_EQ(completionsWaitingForADirector(), before + 1);
        EXPECT_EQ(evalToString("events.join('|')"), "");
        Director::getInstance();
        EXPECT_EQ(events(), c.events);
    }
}

#ifdef TALVIK_PLAYER

TEST(BridgePlayerTest, EveryActionThroughTheBridgeAndExitEndsThePlayer) {
    const std::string dir = nettest::freshTempDir("publisher-player");
    std::ofstream(dir + "/publisher.conf") << "product_code = 1\nscramble_key = x\n";
    const std::string info =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>moskChannel</key><string>mc</string><key>owner</key><string>own</string>"
        "<key>level</key><integer>7</integer><key>CFBundleIdentifier</key><string>com.test.game</string>"
        "<key>CFBundleShortVersionString</key><string>1.2</string><key>CFBundleVersion</key><string>34</string>"
        "<key>CFBundleDisplayName</key><string>游戏</string></dict></plist>\n";
    const std::string script = R"JS(
var bridge = new JavaScriptObjCBridge();
function ask(request) {
    var answer = bridge.callStaticMethod("RootViewController", "jsbHelper:", JSON.stringify(request));
    log("R " + request.act + " " + (typeof answer) + " " + answer);
}
var acts = ["login", "setRoleData", "getChannel", "logout", "getBundleId", "getBundleVersion", "getNativeId",
            "getNativeIp", "getNativePos", "getManufacturer", "getModel", "getCarrier", "getNetwork", "getOSVersion",
            "getAppVersion", "getAppCode", "getAppName", "unknown"];
acts.forEach(function (act) { ask({act: act}); });
ask({act: "getExtra", key: "owner"});
ask({act: "getExtra", key: "level"});
ask({act: "setData", key: "loginGameRole", val: JSON.stringify({roleId: "r", roleName: "n"})});
ask({act: "pay", unitPrice: 650, proid: "p"});
ask({act: "setNotify", delay: 5, content: "c"});
log("R raw " + bridge.callStaticMethod("RootViewController", "jsbHelper:", "{bad"));
log("R TGA " + bridge.callStaticMethod("RootViewController", "TGA:", "x"));
ask({act: "exit"});
log("R after exit");
)JS";
    const std::string game =
        testkit::makeGameFolder("publisher-player-game", {{"Info.plist", info}, {"main.js", script}});
    setenv("TALVIK_PUBLISHER_SETTINGS", (dir + "/publisher.conf").c_str(), 1);
    setenv("TALVIK_SECURE_STORE", (dir + "/secure").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --fixed-step 0.016 --size 16x16", 60);
    unsetenv("TALVIK_PUBLISHER_SETTINGS");
    unsetenv("TALVIK_SECURE_STORE");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string lines = testkit::linesWithPrefix(run.output, "R ");
    DeviceIdentity* identity = DeviceIdentity::getInstance();
    std::string vendorId;
    {
        // The player's vendor id lives in its own defaults file.
        std::ifstream defaults(dir + "/talvik/com.test.game/UserDefaults.txt");
        std::string line;
        while (std::getline(defaults, line))
            if (line.rfind("talvik.identifierForVendor\t", 0) == 0) vendorId = line.substr(line.find('\t') + 1);
    }
    EXPECT_EQ(vendorId.size(), 36u);
    const std::string network =
        identity->defaultRouteInterface().empty() ? std::string("no network") : std::string("Wifi");
    ASSERT_FALSE(lines.empty()) << run.output;
    // Member order of the default reply is not fixed: compare those lines as JSON.
    auto lineOf = [&](const std::string& act) {
        const std::string prefix = "R " + act + " ";
        const size_t at = lines.find(prefix);
        if (at == std::string::npos) return std::string("<missing>");
        return lines.substr(at + prefix.size(), lines.find('\n', at) - at - prefix.size());
    };
    auto jsonLine = [&](const std::string& act) {
        Value parsed;
        const std::string line = lineOf(act);
        parseJson(line.substr(line.find(' ') + 1), &parsed);
        return parsed;
    };
    for (const char* act : {"login", "setRoleData", "logout", "unknown", "setData", "pay", "setNotify", "exit"})
        EXPECT_EQ(jsonLine(act), Value(ValueMap{{"res", Value("1")}, {"act", Value(act)}})) << act;
    EXPECT_EQ(lineOf("getChannel"), "string mc");
    EXPECT_EQ(lineOf("getBundleId"), "string com.test.game");
    EXPECT_EQ(lineOf("getBundleVersion"), "string 1.2");
    EXPECT_EQ(lineOf("getNativeId"), "string " + vendorId);
    EXPECT_EQ(lineOf("getNativeIp").compare(0, 8, "string {"), 0);
    EXPECT_EQ(lineOf("getNativePos"), "string ");
    EXPECT_EQ(lineOf("getManufacturer"), "string Apple");
    EXPECT_EQ(lineOf("getModel"), "string " + identity->machine());
    EXPECT_EQ(lineOf("getCarrier"), "object null");
    EXPECT_EQ(lineOf("getNetwork"), "string " + network);
    EXPECT_EQ(lineOf("getOSVersion"), "string " + identity->systemName() + " " + identity->systemVersion());
    EXPECT_EQ(lineOf("getAppVersion"), "string 1.2(34)");
    EXPECT_EQ(lineOf("getAppCode"), "string 1.2(34)");
    EXPECT_EQ(lineOf("getAppName"), "string 游戏");
    EXPECT_NE(lines.find("R getExtra string own\n"), std::string::npos);
    EXPECT_NE(lines.find("R getExtra number 7\n"), std::string::npos);
    EXPECT_NE(lines.find("R raw {\"res\":\"1\"}\n"), std::string::npos);
    EXPECT_NE(lines.find("R TGA ok\n"), std::string::npos);
    // "exit" ran after the calling script returned.
    EXPECT_NE(lines.find("R after exit\n"), std::string::npos);
    EXPECT_NE(run.output.find("not whole yuan"), std::string::npos);
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos);
    EXPECT_EQ(run.output.find("ERROR: AddressSanitizer"), std::string::npos);
}

#endif

} // namespace
