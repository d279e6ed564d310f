// The statistics reports as the local peer receives them.
#include "PublisherTestSupport.h"

#include "device/linux/DeviceIdentity.h"
#include "publisher/bridge/Datasdk.h"
#include "publisher/bridge/KJDataInfo.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::ChannelPeer;
using pubtest::PublisherTest;

namespace {

class StatisticsTest : public pubtest::WithChannelPeer<PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
        PublisherSettings::getInstance()->set(PublisherSettings::kChannelCode, "aggr");
    }
    // The next report's path and fields.
    ValueMap nextReport(std::string* path) {
        const Value record = peer->nextRecord();
        *path = pubtest::textAt(record, "path");
        EXPECT_EQ(pubtest::textAt(record, "kind"), "stats");
        const Value* params = member(record, "params");
        return params && params->getType() == Value::Type::MAP ? params->asValueMap() : ValueMap();
    }
};

std::string at(const ValueMap& map, const char* key) { return pubtest::textAt(Value(map), key); }

TEST_F(StatisticsTest, StartUpNeedsAGameIdShorterThanTwelveCharacters) {
    writeBundleFile("Info.plist", plistOf({{"KJGameId", "123456789012"}, {"CFBundleVersion", "77"}}));
    Datasdk::defaultInstance()->InitPost("ignored", "");
    writeBundleFile("Info.plist", plistOf({{"KJGameId", "12345678901"}, {"CFBundleVersion", "77"}}));
    Datasdk::defaultInstance()->InitPost("ignored", "");
    std::string path;
    const ValueMap report = nextReport(&path);
    EXPECT_EQ(path, "v2/sdk_init"); // the 12-character id sent nothing
    const std::string vendor = DeviceIdentity::getInstance()->vendorId();
    EXPECT_EQ(at(report, "type"), "success");
    EXPECT_EQ(at(report, "product_code"), "12345678901");
    EXPECT_EQ(at(report, "channel_code"), "aggr");
    EXPECT_EQ(at(report, "real_channel_code"), "1200");
    EXPECT_EQ(at(report, "device_id"), vendor);
    EXPECT_EQ(at(report, "device_name"), DeviceIdentity::getInstance()->systemName());
    EXPECT_EQ(at(report, "device_os_v"), DeviceIdentity::getInstance()->systemVersion());
    EXPECT_EQ(at(report, "sdk_v"), "1.0.0");
    EXPECT_EQ(at(report, "sdk_sub_v"), "0");
    EXPECT_EQ(at(report, "channel_sdk_v"), "***");
    EXPECT_EQ(at(report, "product_v"), "77");
    EXPECT_EQ(at(report, "debug"), "fail");
    EXPECT_EQ(at(report, "ad_id"), "00000000-0000-0000-0000-000000000000");
    const std::string time = at(report, "time");
    EXPECT_EQ(time.size(), 10u);
    const std::string session = at(report, "session_id");
    ASSERT_EQ(session.compare(0, vendor.size() + time.size(), vendor + time), 0) << session;
    const std::string tail = session.substr(vendor.size() + time.size());
    EXPECT_FALSE(tail.empty());
    EXPECT_LE(tail.size(), 5u);
    EXPECT_EQ(tail.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(report.size(), 15u);
}

TEST_F(StatisticsTest, SignInRoleAndPayReports) {
    Datasdk* sdk = Datasdk::defaultInstance();
    KJDataInfo::defaultInstance()->setSdkChannelId(std::string("ch7"));
    sdk->PayPostWithOrderID("", "g1", "钻石", 1, 600);
    std::string path;
    ValueMap report = nextReport(&path);
    EXPECT_EQ(path, "v2/pay");
    for (const char* key : {"user_id", "user_name", "platform_id", "platform_username", "role_id", "role_name",
                            "server_id", "server_name"})
        EXPECT_EQ(at(report, key), "无") << key;
    EXPECT_EQ(at(report, "type"), "start");
    EXPECT_EQ(at(report, "order_id"), "0");
    EXPECT_EQ(at(report, "good_id"), "g1");
    EXPECT_EQ(at(report, "good_name"), "钻石");
    EXPECT_EQ(at(report, "amount"), "6.000000");
    EXPECT_EQ(at(report, "count"), "1");
    EXPECT_EQ(at(report, "price"), "1");
    EXPECT_EQ(at(report, "real_channel_code"), "ch7");
    EXPECT_EQ(member(report, "product_code"), nullptr);

    sdk->LoginStartPost();
    report = nextReport(&path);
    EXPECT_EQ(path, "v2/user_login");
    EXPECT_EQ(at(report, "type"), "start");

    sdk->LoginFinishPost("u1", "勇者");
    report = nextReport(&path);
    EXPECT_EQ(at(report, "type"), "success");
    EXPECT_EQ(at(report, "user_id"), "u1");
    EXPECT_EQ(at(report, "platform_username"), "勇者");

    sdk->SetdataPostWithState("bogus", "r1", "勇者", "s1", "一区", "10", "2");
    report = nextReport(&path);
    EXPECT_EQ(path, "v2/role");
    EXPECT_EQ(member(report, "type"), nullptr);
    EXPECT_EQ(at(report, "role_id"), "r1");
    EXPECT_EQ(at(report, "level"), "10");
    EXPECT_EQ(at(report, "vip_level"), "2");
    EXPECT_EQ(at(report, "user_id"), "u1");

    sdk->PayPostWithOrderID("cp-9", "g2", "礼包", 1, 3000);
    report = nextReport(&path);
    EXPECT_EQ(at(report, "role_name"), "勇者");
    EXPECT_EQ(at(report, "server_name"), "一区");
    EXPECT_EQ(at(report, "order_id"), "cp-9");
    EXPECT_EQ(at(report, "amount"), "30.000000");
}

TEST_F(StatisticsTest, ExtrasTextEscapesForThePassThrough) {
    Datasdk::defaultInstance()->SetdataPostWithState("set", "r/1", "a b", "s1", "一区", "1", "0");
    std::string path;
    nextReport(&path);
    EXPECT_EQ(Datasdk::extrasParamsForKJ("tail", "o1"),
              "s1Data-S-DKr%2F1Data-S-DK%E4%B8%80%E5%8C%BAData-S-DKa+bData-S-DKo1Data-S-DKtail");
}

} // namespace
