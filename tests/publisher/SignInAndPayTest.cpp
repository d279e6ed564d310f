// The sign-in and payment requests: the fields each path sends, what a reply stores, and which callback
// runs with which message and code.
#include "PublisherTestSupport.h"

#include <filesystem>
#include <fstream>

#include "device/linux/DeviceIdentity.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/XWPayAPI.h"
#include "publisher/channel/ZezerOduz.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::ChannelPeer;
using pubtest::PublisherTest;

namespace {

const char* const kZeros = "00000000-0000-0000-0000-000000000000";

// The outcome of one request method: the callback that ran and what it got, as text.
struct Result {
    int calls = 0;
    std::string which;
    std::string message;
    std::string code;
};

class SignInAndPayTest : public pubtest::WithChannelPeer<PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        ZezerOduz* state = ZezerOduz::sharedInstance();
        state->setUserName(std::string("player1"));
        state->setSubUserName(std::string("sub1"));
    }

    // Runs a request whose callbacks write into result; returns the parameters the peer received.
    ValueMap run(const std::function<void(Result*)>& start, Result* result, const std::string& path) {
        start(result);
        EXPECT_TRUE(pubtest::pump([&] { return result->calls > 0; })) << path;
        pubtest::pump([] { return false; }, 20);
        EXPECT_EQ(result->calls, 1) << path;
        const Value record = peer->nextRecord();
        EXPECT_EQ(pubtest::textAt(record, "path"), path);
        const Value* params = member(record, "params");
        return params && params->getType() == Value::Type::MAP ? params->asValueMap() : ValueMap();
    }

    static ValueMap texts(std::initializer_list<std::pair<const char*, std::string>> entries) {
        ValueMap map;
        for (const auto& entry : entries) map[entry.first] = Value(entry.second);
        return map;
    }
};

auto loginSuccess(Result* r) {
    return [r](const LoginResult& result) {
        ++r->calls;
        r->which = "success";
        r->message = textForm(&result.mesage);
        r->code = textForm(&result.code);
    };
}

auto loginFailed(Result* r) {
    return [r](const Value& message, const Value& code) {
        ++r->calls;
        r->which = "failed";
        r->message = textForm(&message);
        r->code = textForm(&code);
    };
}

auto failed(Result* r) {
    return [r](const Value& message) {
        ++r->calls;
        r->which = "failed";
        r->message = textForm(&message);
    };
}

TEST_F(SignInAndPayTest, PhoneSignInSendsItsKeysAndStoresTokenAndBoxAddress) {
    peer->setReply("Login/telregister", "{\"z\":\"1\",\"x\":\"ok\",\"tk\":\"tok'\\\"en\",\"url\":\"https://box/\","
                                        "\"frz\":\"1\",\"sid\":\"S1\"}");
    Result r;
    const ValueMap params = run(
        [](Result* r) {
            XWLoginAPI::doPhoneYzmLoginWithNumber("13800000000", "4321", loginSuccess(r), loginFailed(r));
        },
        &r, "Login/telregister");
    const std::string version = DeviceIdentity::getInstance()->systemVersion();
    EXPECT_EQ(Value(params), Value(texts({{"z", "13800000000"},
                                          {"c", "3"},
                                          {"d", "g7"},
                                          {"e", kZeros},
                                          {"f", "ag"},
                                          {"x", "a9"},
                                          {"h", version},
                                          {"i", "4321"}})));
    EXPECT_EQ(r.which, "success");
    EXPECT_EQ(r.message, "ok");
    EXPECT_EQ(r.code, "1"); // the text "1" counts as 1
    EXPECT_EQ(ZezerOduz::sharedInstance()->loginToken().value_or(""), "tok'\"en");
    EXPECT_EQ(ZezerOduz::sharedInstance()->iosWapBoxUrl.value_or(""), "https://box/");
    // The token is in the private store, not in the defaults file.
    std::ifstream defaults(_dir + "/UserDefaults.txt");
    const std::string text((std::istreambuf_iterator<char>(defaults)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("tok"), std::string::npos);
}

TEST_F(SignInAndPayTest, SignInReplyFailuresAndTransportFailures) {
    struct Case {
        const char* reply;
        const char* fault;
        const char* message;
        const char* code;
    } cases[] = {
        {"{\"z\":0,\"x\":\"密码错误\"}", "", "密码错误", "0"},
        {"{}", "", "<null>", "<null>"},
        {"{\"z\":1}", "empty", "服务器错误", "501"},
        {"{\"z\":1}", "notgzip", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        peer->setReply("login/dologin", c.reply, c.fault);
        Result r;
        const ValueMap params =
            run([](Result* r) { XWLoginAPI::LonginWithUsername("player1", "secret", loginSuccess(r), loginFailed(r)); },
                &r, "login/dologin");
        EXPECT_EQ(Value(params), Value(texts({{"z", "player1"},
                                              {"b", "secret"},
                                              {"c", "3"},
                                              {"d", "g7"},
                                              {"e", kZeros},
                                              {"f", "ag"},
                                              {"x", "a9"}})));
        EXPECT_EQ(r.which, "failed") << c.reply << c.fault;
        EXPECT_EQ(r.message, c.message) << c.reply << c.fault;
        EXPECT_EQ(r.code, c.code) << c.reply << c.fault;
        EXPECT_FALSE(ZezerOduz::sharedInstance()->iosWapBoxUrl.has_value());
    }
}

TEST_F(SignInAndPayTest, RegistrationIdentityNoticeRoleSmsAndOnlineTime) {
    const std::string version = DeviceIdentity::getInstance()->systemVersion();
    Result r;
    peer->setReply("login/register", "{\"z\":2,\"x\":\"not this\",\"d\":\"名字已存在\"}");
    ValueMap params = run(
        [](Result* r) {
            XWLoginAPI::registerNewWithUsername(
                "new", "pw", [r](const RegisterResult&) { ++r->calls; }, failed(r));
        },
        &r, "login/register");
    EXPECT_EQ(Value(params), Value(texts({{"z", "new"},
                                          {"b", "pw"},
                                          {"c", "3"},
                                          {"d", "g7"},
                                          {"e", kZeros},
                                          {"f", "ag"},
                                          {"x", "a9"},
                                          {"h", version}})));
    EXPECT_EQ(r.message, "名字已存在");

    r = Result();
    peer->setReply("login/idcheck", "{\"z\":1,\"b\":\"ok\",\"frz\":1,\"nrz\":2}");
    bool mustRz = false;
    params = run(
        [&mustRz](Result* r) {
            XWLoginAPI::postRealNameToServerWithRealName(
                "张三", "110101199003070000",
                [r, &mustRz](const rzResult& result) {
                    ++r->calls;
                    mustRz = result.isMustRZ;
                    r->which = "success";
                },
                failed(r));
        },
        &r, "login/idcheck");
    EXPECT_EQ(Value(params),
              Value(texts({{"id", "110101199003070000"}, {"r", "张三"}, {"i", "player1"}, {"g", "g7"}})));
    EXPECT_EQ(r.which, "success");
    EXPECT_TRUE(mustRz);

    r = Result();
    peer->setReply("Sdkmsg/getmsg", "{\"code\":0}");
    params =
        run([](Result* r) { XWLoginAPI::GetNoticeWithSuccess([r](const GetNotice&) { ++r->calls; }, loginFailed(r)); },
            &r, "Sdkmsg/getmsg");
    EXPECT_EQ(Value(params), Value(texts({{"z", "player1"}, {"b", "ag"}, {"c", "g7"}})));
    EXPECT_EQ(r.message, "获取失败");
    EXPECT_EQ(r.code, "0");

    r = Result();
    peer->setReply("Sdkmsg/getmsg", "{\"code\":1,\"msg\":\"m\",\"data\":{\"content\":\"c\",\"status\":1,\"id\":9}}");
    std::string status;
    run(
        [&status](Result* r) {
            XWLoginAPI::GetNoticeWithSuccess(
                [r, &status](const GetNotice& notice) {
                    ++r->calls;
                    status = notice.status;
                },
                loginFailed(r));
        },
        &r, "Sdkmsg/getmsg");
    EXPECT_EQ(status, "1");

    r = Result();
    peer->setReply("User/setRole", "{\"code\":\"2\"}");
    params = run(
        [](Result* r) {
            XWLoginAPI::SetRoleInfoWithInfoDic(
                {{"roleId", Value("r1")},
                 {"roleName", Value("勇者")},
                 {"roleLevel", Value(3)},
                 {"zoneId", Value("z1")},
                 {"zoneName", Value("一区")},
                 {"ext", Value("e")}},
                [r] { ++r->calls; }, failed(r));
        },
        &r, "User/setRole");
    ValueMap expected = texts({{"z", "player1"},
                               {"b", "g7"},
                               {"c", "r1"},
                               {"d", "勇者"},
                               {"f", "z1"},
                               {"x", "一区"},
                               {"h", "e"},
                               {"i", "a9"},
                               {"xh", "sub1"}});
    expected["e"] = Value(3);
    EXPECT_EQ(Value(params), Value(expected));
    EXPECT_EQ(r.message, "信息错误");

    r = Result();
    peer->setReply("Sdkhome/yzm", "{\"a\":1,\"b\":\"ignored\"}");
    params = run(
        [](Result* r) {
            XWLoginAPI::getSdkCodeWithNumber(
                "13800000000", "player1", "8",
                [r](const XWBaseResponse& response) {
                    ++r->calls;
                    r->message = textForm(&response.mesage);
                },
                failed(r));
        },
        &r, "Sdkhome/yzm");
    EXPECT_EQ(Value(params), Value(texts({{"sj", "13800000000"}, {"username", "player1"}, {"type", "8"}})));
    EXPECT_EQ(r.message, "验证码已发送");

    // Online time: only "z" = -2 calls back.
    for (const char* reply : {"{\"z\":1,\"b\":\"x\"}", "{\"z\":-1}", "{\"z\":-2,\"b\":\"时间到\"}"}) {
        peer->setReply("login/setTime", reply);
        int calls = 0;
        std::string message;
        XWLoginAPI::doUploadUserOlineTimeBlock([&](const Value& m) {
            ++calls;
            message = textForm(&m);
        });
        EXPECT_EQ(Value(*member(peer->nextRecord(), "params")), Value(texts({{"n", "player1"}, {"g", "g7"}})));
        pubtest::pump([&] { return calls > 0; }, std::string(reply).find("-2") != std::string::npos ? 5000 : 300);
        EXPECT_EQ(calls, std::string(reply).find("-2") != std::string::npos ? 1 : 0) << reply;
        if (calls) {
            EXPECT_EQ(message, "时间到");
        }
    }
}

TEST_F(SignInAndPayTest, SignOutClearsTheUserNameWhateverTheReply) {
    peer->setReply("login/logout", "{\"z\":0}");
    XWLoginAPI::LonginOutSendToService();
    const Value record = peer->nextRecord();
    EXPECT_EQ(Value(*member(record, "params")), Value(texts({{"z", "player1"},
                                                             {"b", "3"},
                                                             {"c", "g7"},
                                                             {"d", kZeros},
                                                             {"e", "ag"},
                                                             {"f", "a9"},
                                                             {"h", DeviceIdentity::getInstance()->systemVersion()}})));
    EXPECT_TRUE(pubtest::pump([] { return ZezerOduz::sharedInstance()->userName().value_or("?").empty(); }));
}

TEST_F(SignInAndPayTest, OrderRequestsCarryTheirKeyLayouts) {
    const std::string device = ZezerOduz::sharedInstance()->idfaStr();
    XWPayAPI::Order order{"6.00", "5.88", std::nullopt, "1", "o123", "0.98", "role9", "srv2", "钻石", "60 钻石", "cp"};
    const ValueMap common =
        texts({{"os", "ios"}, {"p", "6.00"}, {"b", "5.88"}, {"xx", "0.98"}, {"sb", "1"}, {"tr", "sub1"}});
    auto with = [&](std::initializer_list<std::pair<const char*, std::string>> entries) {
        ValueMap map = common;
        for (const auto& entry : entries) map[entry.first] = Value(entry.second);
        return Value(map);
    };

    Result r;
    peer->setReply("AlipayappBillion/apppay", "{\"z\":11,\"b\":\"no\"}");
    ValueMap params = run(
        [&](Result* r) {
            XWPayAPI::doAlipayAppPay(
                order, "AlipayappBillion/apppay", [r](const AlipayInfo&) { ++r->calls; }, failed(r));
        },
        &r, "AlipayappBillion/apppay");
    EXPECT_EQ(Value(params), with({{"z", "zfb"},
                                   {"c", "player1"},
                                   {"d", "role9"},
                                   {"e", "srv2"},
                                   {"f", "g7"},
                                   {"x", "o123"},
                                   {"y", "60 钻石"},
                                   {"j", "a9"},
                                   {"k", "ag"},
                                   {"h", device},
                                   {"l", "钻石"},
                                   {"n", "cp"}}));
    EXPECT_EQ(r.message, "11");

    r = Result();
    order.cid = "c5";
    peer->setReply("Wxh5Billion/h5pay", "{\"code\":1,\"data\":\"https://pay/\"}");
    std::string url;
    params = run(
        [&](Result* r) {
            XWPayAPI::doWxPay(
                order, "Wxh5Billion/h5pay",
                [r, &url](const NotifyServer& server) {
                    ++r->calls;
                    url = textForm(&server.url);
                },
                failed(r));
        },
        &r, "Wxh5Billion/h5pay");
    EXPECT_EQ(pubtest::textAt(Value(params), "z"), "wx");
    EXPECT_EQ(pubtest::textAt(Value(params), "cid"), "c5");
    EXPECT_EQ(pubtest::textAt(Value(params), "h"), kZeros);
    EXPECT_EQ(url, "https://pay/");

    r = Result();
    peer->setReply("Wxh5Billion/h5pay", "{}", "notgzip");
    run(
        [&](Result* r) {
            XWPayAPI::doWxPay(
                order, "Wxh5Billion/h5pay", [r](const NotifyServer&) { ++r->calls; }, failed(r));
        },
        &r, "Wxh5Billion/h5pay");
    EXPECT_EQ(r.message, "服务器错误");

    struct Balance {
        const char* path;
        const char* way;
    } balances[] = {
        {"TtbpayBillion/ttbnew", "ptb"}, {"TtbpayBillion/djqpay", "djq"}, {"TtbpayBillion/starcoinpay", "xb"}};
    for (const Balance& b : balances) {
        r = Result();
        peer->setReply(b.path, "{\"z\":\"7\",\"c\":\"余额不足\"}");
        auto onFailed = [](Result* r) {
            return [r](const Value& message, const Value& code) {
                ++r->calls;
                r->message = textForm(&message);
                r->code = textForm(&code);
            };
        };
        params = run(
            [&](Result* r) {
                const std::string way = b.way;
                if (way == "ptb")
                    XWPayAPI::doPtbPay(
                        order, [r](const PtbPay&) { ++r->calls; }, onFailed(r));
                else if (way == "djq")
                    XWPayAPI::doDjqPay(
                        order, [r](const DiscountPayWay&) { ++r->calls; }, onFailed(r));
                else
                    XWPayAPI::doStarsPay(
                        order, [r](const DiscountPayWay&) { ++r->calls; }, onFailed(r));
            },
            &r, b.path);
        EXPECT_EQ(Value(params), with({{"z", b.way},
                                       {"cid", "c5"},
                                       {"c", device},
                                       {"d", "a9"},
                                       {"e", "ag"},
                                       {"f", "player1"},
                                       {"x", "role9"},
                                       {"y", "cp"},
                                       {"j", "g7"},
                                       {"k", "钻石"},
                                       {"h", "srv2"},
                                       {"l", "60 钻石"}}))
            << b.path;
        EXPECT_EQ(r.message, "余额不足");
        EXPECT_EQ(r.code, "7");
    }
}

TEST_F(SignInAndPayTest, RechargesAndSdkInformation) {
    Result r;
    peer->setReply("Alipay/alipay", "{\"z\":1,\"c\":\"order-string\"}");
    std::string sign;
    ValueMap params = run(
        [&sign](Result* r) {
            XWPayAPI::doBuyPtbByAlipayWithMoney(
                "30",
                [r, &sign](const AlipayInfo& info) {
                    ++r->calls;
                    sign = textForm(&info.signStr);
                },
                failed(r));
        },
        &r, "Alipay/alipay");
    EXPECT_EQ(
        Value(params),
        Value(texts(
            {{"z", "zfb"}, {"b", "30"}, {"c", "player1"}, {"os", "ios"}, {"h", kZeros}, {"j", "g7"}, {"k", "ag"}})));
    EXPECT_EQ(sign, "order-string");

    r = Result();
    peer->setReply("Wxh5ptb/wxpay", "{\"z\":0,\"b\":\"关闭\"}");
    params = run(
        [](Result* r) {
            XWPayAPI::doBuyPtbByWxWithMoney(
                "30", [r](const NotifyServer&) { ++r->calls; }, failed(r));
        },
        &r, "Wxh5ptb/wxpay");
    EXPECT_EQ(pubtest::textAt(Value(params), "z"), "wx");
    EXPECT_EQ(r.message, "关闭");

    peer->setReply("Service/getkefu", "{\"code\":1,\"data\":{\"url\":\"https://new\"}}");
    std::string update;
    XWPayAPI::doGetSdkInfo([&](const Value& data) { update = pubtest::textAt(data, "url"); }, [](const Value&) {});
    EXPECT_EQ(Value(*member(peer->nextRecord(), "params")),
              Value(texts({{"z", "a9"}, {"x", "ios"}, {"v", "3"}, {"g", "g7"}, {"f", "ag"}})));
    EXPECT_TRUE(pubtest::pump([&] { return !update.empty(); }));
    EXPECT_EQ(update, "https://new");

    // Another code: neither callback.
    peer->setReply("Service/getkefu", "{\"code\":2}");
    bool called = false;
    XWPayAPI::doGetSdkInfo([&](const Value&) { called = true; }, [&](const Value&) { called = true; });
    peer->nextRecord();
    pubtest::pump([] { return false; }, 300);
    EXPECT_FALSE(called);
}

} // namespace
