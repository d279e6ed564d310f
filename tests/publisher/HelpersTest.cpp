// Text helpers, money arithmetic, the JSON entry, the URL table's log texts and the stores behind them.
#include "PublisherTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "device/linux/SecureStore.h"
#include "device/linux/UserDefaults.h"
#include "kit/LogCapture.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/UrlTable.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::PublisherTest;

namespace {

class HelpersTest : public PublisherTest {};

TEST_F(HelpersTest, NumberAndAddressTests) {
    struct Case {
        const char* text;
        bool number;
        bool url;
    } cases[] = {
        {"12.50", true, false},       {".", true, false},
        {"1.2.3", true, false},       {"-1", false, false},
        {"1e5", false, false},        {" 1", false, false},
        {"", false, false},           {"http://a.b/c?d", false, true},
        {"https://", false, true},    {"example.com", false, false},
        {"ht1p://x", false, false},   {"a_b://x", false, false},
        {"http://a b", false, false}, {"http://a\tb", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncode::isNumber(c.text), c.number) << c.text;
        EXPECT_EQ(URLEncode::isURL(c.text), c.url) << c.text;
    }
}

TEST_F(HelpersTest, MoneyIsExactDecimalRoundedDown) {
    struct Case {
        const char* first;
        const char* second;
        const char* way;
        const char* result;
    } cases[] = {
        {"10", "3.337", "-", "6.66"},
        {"0.1", "3", "*", "0.3"},
        {"5", "0", "-", "5"},
        {"5.25", "0.15", "-", "5.1"},
        {"19.99", "0.98", "*", "19.59"},
        {"1", "3.005", "-", "-2.01"},
        {"abc", "1", "-", "NaN"},
        {"1", "2", "/", "NaN"},
        {"100000000000", "100000000000", "*", "10000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLEncode::calculateMoney(c.first, c.second, c.way), c.result) << c.first << c.way << c.second;
    int64_t fen = 0;
    ASSERT_TRUE(URLEncode::moneyToFen("6.509", &fen));
    EXPECT_EQ(fen, 650);
    EXPECT_FALSE(URLEncode::moneyToFen("6,5", &fen));
    EXPECT_EQ(URLEncode::fenToText(600, 6), "6.000000");
    EXPECT_EQ(URLEncode::fenToText(-5, 2), "-0.05");
}

TEST_F(HelpersTest, DigestsOrderNumbersAndTimeStamps) {
    EXPECT_EQ(URLEncode::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(URLEncode::md5String(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 3), "00ab7f");
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 0), "");
    EXPECT_EQ(URLEncode::trimmedWhitespaceAndNewlineString(" \n a b \t\n"), "a b");
    const std::string order = URLEncode::getOrderNumber();
    EXPECT_GE(order.size(), 14u);
    EXPECT_LE(order.size(), 17u);
    EXPECT_EQ(order.find_first_not_of("0123456789"), std::string::npos);
    const std::string stamp = URLEncode::getNowTimeTimestamp();
    EXPECT_EQ(stamp.size(), 10u);
    EXPECT_LE(std::llabs(std::stoll(order.substr(0, 13)) / 1000 - std::stoll(stamp)), 2) << order << " " << stamp;
}

TEST_F(HelpersTest, BundlePathsFallBackToTheBundleItself) {
    EXPECT_EQ(URLEncode::getImagePath("close.png"), "close.png");
    EXPECT_EQ(URLEncode::getBundlePath(), _dir + "/bundle/");
    writeBundleFile("XWSDK.bundle/close.png", "x");
    EXPECT_EQ(URLEncode::getImagePath("close.png"), "XWSDK.bundle/close.png");
    EXPECT_EQ(URLEncode::getBundlePath(), _dir + "/bundle/XWSDK.bundle");
}

TEST_F(HelpersTest, DeviceUuidLivesInThePrivateStore) {
    const std::string uuid = URLEncode::createUUID();
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    EXPECT_EQ(URLEncode::createUUID(), uuid);
    struct stat folder {};
    ASSERT_EQ(::stat((_dir + "/secure").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    int items = 0;
    for (const auto& entry : std::filesystem::directory_iterator(_dir + "/secure")) {
        struct stat file {};
        ASSERT_EQ(::stat(entry.path().c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        std::ifstream in(entry.path());
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, uuid);
        ++items;
    }
    EXPECT_EQ(items, 1);
    // A damaged item is logged and replaced.
    for (const auto& entry : std::filesystem::directory_iterator(_dir + "/secure"))
        std::ofstream(entry.path(), std::ios::binary) << std::string("\xff\xfe\0", 3);
    std::string fresh;
    const std::string logged = testkit::capturedLog([&] { fresh = URLEncode::createUUID(); });
    EXPECT_NE(logged.find("damaged"), std::string::npos);
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_NE(fresh, uuid);
}

TEST_F(HelpersTest, UserDefaultsSurviveAReloadAndADamagedFileReadsEmpty) {
    UserDefaults* defaults = UserDefaults::standard();
    defaults->setString("name", "tab\there\nnew line \\ end");
    defaults->setInteger("count", -42);
    defaults->setBool("on", true);
    defaults->setFilePath(_dir + "/UserDefaults.txt");
    std::string name;
    ASSERT_TRUE(defaults->getString("name", &name));
    EXPECT_EQ(name, "tab\there\nnew line \\ end");
    EXPECT_EQ(defaults->getInteger("count"), -42);
    EXPECT_TRUE(defaults->getBool("on"));
    EXPECT_FALSE(defaults->has("missing"));
    std::ofstream(_dir + "/UserDefaults.txt") << "garbage without a header";
    defaults->setFilePath(_dir + "/UserDefaults.txt");
    const std::string logged = testkit::capturedLog([&] { EXPECT_FALSE(defaults->has("name")); });
    EXPECT_NE(logged.find("damaged"), std::string::npos);
}

TEST_F(HelpersTest, JsonEscapesWhatScriptTextCannotHoldAndReadsTypedMembers) {
    const std::string tricky = "q\"b\\s\xE2\x80\xA8p\xE2\x80\xA9"
                               "c\x01"
                               "bad\xFF";
    EXPECT_EQ(writeJson(Value(tricky)), "\"q\\\"b\\\\s\\u2028p\\u2029c\\u0001bad\xEF\xBF\xBD\"");
    Value parsed;
    ASSERT_TRUE(parseJson("{\"a\":[1,2.5,\"x\",true,null,{\"b\":12345678901}]}", &parsed));
    const ValueVector& list = member(parsed, "a")->asValueVector();
    EXPECT_EQ(textForm(&list[0]), "1");
    EXPECT_EQ(textForm(&list[1]), "2.5");
    EXPECT_EQ(textForm(&list[4]), "<null>");
    EXPECT_EQ(textForm(member(list[5], "b")), "12345678901");
    EXPECT_EQ(textForm(nullptr), "(null)");
    struct Case {
        const char* json;
        int64_t integer;
        bool boolean;
    } cases[] = {
        {"\"1\"", 1, true}, {"\" -12x\"", -12, false}, {"\"00y\"", 0, true}, {"\"abc\"", 0, false}, {"3.9", 3, true},
        {"0", 0, false},    {"true", 1, true},         {"null", 0, false},   {"\"T\"", 0, true},    {"[1]", 0, false},
    };
    for (const Case& c : cases) {
        Value wrapped;
        ASSERT_TRUE(parseJson(std::string("[") + c.json + "]", &wrapped)) << c.json;
        const Value* item = &wrapped.asValueVector()[0];
        EXPECT_EQ(integerOf(item), c.integer) << c.json;
        EXPECT_EQ(booleanOf(item), c.boolean) << c.json;
    }
    EXPECT_FALSE(parseJson(std::string(1000, '[') + std::string(1000, ']'), &parsed));
    EXPECT_FALSE(parseJson("[1e1234567]", &parsed));
    EXPECT_TRUE(parseJson("[1e300, \"e1234567\"]", &parsed));
    EXPECT_FALSE(parseJson("\"text\"", &parsed));
    EXPECT_FALSE(parseJson("{\"a\":\"\xFF\"}", &parsed));
}

TEST_F(HelpersTest, UrlTableAndItsLogTexts) {
    EXPECT_EQ(UrlTable::entry(0), "");
    PublisherSettings::getInstance()->set(PublisherSettings::kApiBaseUrl, "https://api.test/sdkapicoupon2/");
    PublisherSettings::getInstance()->set(PublisherSettings::kApiHost, "api.test");
    EXPECT_EQ(UrlTable::entry(0), "https://api.test/sdkapicoupon2/");
    EXPECT_EQ(UrlTable::entry(3), "api.test://");
    EXPECT_EQ(UrlTable::entry(1), "sarneBox://");
    EXPECT_EQ(UrlTable::entry(11), "login/dologin");
    EXPECT_EQ(UrlTable::entry(69), "User/yinsi");
    EXPECT_EQ(UrlTable::entry(70), "");

    EXPECT_EQ(describe(Value(ValueMap{{"a", Value("中")}})), "{\n\ta : 中\n}");
    EXPECT_EQ(describe(Value(ValueVector())), "[\n]");
    EXPECT_EQ(describe(Value(ValueMap())), "{\n}");
    const Value signIn(ValueMap{{"z", Value("user")}, {"b", Value("hunter2")}, {"tk", Value("token")}});
    const std::string masked = describe(signIn, "login/dologin");
    EXPECT_EQ(masked.find("hunter2"), std::string::npos);
    EXPECT_EQ(masked.find("token"), std::string::npos);
    EXPECT_NE(masked.find("user"), std::string::npos);
    const Value identity(ValueMap{{"id", Value("110101199003070000")}, {"r", Value("name")}});
    EXPECT_EQ(describe(identity, "login/idcheck").find("1101011990"), std::string::npos);
    // Elsewhere "b" is an ordinary member; "sid" and "sign" never show.
    const Value other(ValueMap{{"b", Value("shown")}, {"sid", Value("s3cr3t")}, {"sign", Value("abc")}});
    const std::string plain = describe(other, "Sdkmsg/getmsg");
    EXPECT_NE(plain.find("shown"), std::string::npos);
    EXPECT_EQ(plain.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(plain.find(": abc"), std::string::npos);
}

TEST_F(HelpersTest, SettingsFileHoldsKeysAndNeverLogsValues) {
    const std::string file = _dir + "/publisher.conf";
    std::ofstream(file) << "# deployment\napi_base_url = https://a.test/x/\nbroken line with secret-value\n"
                           "scramble_key=abc\n";
    PublisherSettings settings;
    std::string logged = testkit::capturedLog([&] { ASSERT_TRUE(settings.load(file)); });
    EXPECT_EQ(logged.find("secret-value"), std::string::npos);
    EXPECT_NE(logged.find("line 3"), std::string::npos);
    EXPECT_EQ(settings.text("api_base_url"), "https://a.test/x/");
    EXPECT_EQ(settings.text("scramble_key"), "abc");
    EXPECT_EQ(settings.text("channel_code"), "");
}

} // namespace
