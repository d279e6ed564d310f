// The SDK's shared state across launches, and the device facts the bridge answers with.
#include "PublisherTestSupport.h"

#include <fstream>

#include "device/linux/DeviceIdentity.h"
#include "device/linux/UserDefaults.h"
#include "publisher/bridge/DeviceInfoHelper.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/ZezerOduz.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::PublisherTest;

namespace {

class SharedStateTest : public PublisherTest {};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SharedStateTest, ConfigurationComesFromThePlistAndTheChannelFolder) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    EXPECT_FALSE(state->gameID().has_value());
    EXPECT_FALSE(state->chanelid().has_value());
    writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g1"}, {"DORVEX_APPID", "a1"}, {"DORVEX_AGENT", "agent"}}));
    EXPECT_EQ(state->gameID().value_or(""), "g1"); // read again: none was cached
    EXPECT_EQ(state->chanelid().value_or(""), "agent");
    EXPECT_EQ(state->phoneType(), "3");
    state->resetForRelaunch();
    writeBundleFile("XWAppInfo/Channel/ch 42\n", "");
    EXPECT_EQ(state->chanelid().value_or(""), "ch42");
    // A plist that is not one is none, and logged.
    writeBundleFile("XW.plist", "<plist><dict><key>DORVEX_GAMEID</key>");
    state->resetForRelaunch();
    EXPECT_FALSE(state->gameID().has_value());
}

TEST_F(SharedStateTest, AccountStateOutlivesALaunchAndSecretsStayOutOfTheDefaults) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    EXPECT_EQ(state->loginStyle(), 0u);
    EXPECT_FALSE(state->isNotAutoLogin());
    state->setLoginStyle(1);
    state->setUserName(std::string("player"));
    state->setPassWord(std::string("pa55word"));
    state->setSid(std::string("session-credential"));
    state->setLoginToken(std::string("token-value"));
    state->setSubUserName(std::string("sub"));
    state->xiaohao_id = "x1";
    state->iosWapBoxUrl = "https://box";
    // A relaunch: the defaults file is read again, the memory values are gone.
    state->resetForRelaunch();
    UserDefaults::standard()->setFilePath(_dir + "/UserDefaults.txt");
    EXPECT_EQ(state->loginStyle(), 1u);
    EXPECT_EQ(state->userName().value_or(""), "player");
    EXPECT_EQ(state->passWord().value_or(""), "pa55word");
    EXPECT_EQ(state->sid().value_or(""), "session-credential");
    EXPECT_EQ(state->loginToken().value_or(""), "token-value");
    EXPECT_EQ(state->subUserName().value_or(""), "sub");
    EXPECT_FALSE(state->xiaohao_id.has_value());
    EXPECT_FALSE(state->iosWapBoxUrl.has_value());
    const std::string defaults = fileText(_dir + "/UserDefaults.txt");
    EXPECT_NE(defaults.find("player"), std::string::npos);
    for (const char* secret : {"pa55word", "session-credential", "token-value"})
        EXPECT_EQ(defaults.find(secret), std::string::npos) << secret;
    state->setLoginStyle(2);
    state->setUserName(std::nullopt);
    EXPECT_EQ(state->loginStyle(), 2u);
    EXPECT_FALSE(state->userName().has_value());
    EXPECT_EQ(state->passWord().value_or(""), "pa55word");
}

TEST_F(SharedStateTest, AdvertisingIdOnlyWithConsentElseTheStoredUuid) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    const std::string uuid = state->idfaStr();
    EXPECT_EQ(uuid.size(), 36u);
    state->resetForRelaunch();
    EXPECT_EQ(state->idfaStr(), uuid);
    DeviceIdentity::getInstance()->setAdvertising("AD-ID", true);
    EXPECT_EQ(state->idfaStr(), uuid); // fixed for the process
    state->resetForRelaunch();
    EXPECT_EQ(state->idfaStr(), "AD-ID");
}

class DeviceInfoTest : public PublisherTest {
protected:
    void useNetwork(const std::string& route, std::vector<InterfaceAddress> list, bool listWorks = true) {
        DeviceIdentity::getInstance()->setRouteFinder([route] { return route; });
        DeviceIdentity::getInstance()->setInterfaceLister([list, listWorks](std::vector<InterfaceAddress>* out) {
            *out = list;
            return listWorks;
        });
    }
};

TEST_F(DeviceInfoTest, AddressesFollowTheDefaultRoute) {
    DeviceInfoHelper* helper = DeviceInfoHelper::sharedHelper();
    useNetwork("", {{"eth0", true, false, "10.0.0.2"}});
    EXPECT_EQ(helper->networkType(), "no network");
    EXPECT_EQ(DeviceInfoHelper::JSONStringFromObject(Value(helper->ipAddresses())), "{}");
    useNetwork("eth0", {{"lo", true, false, "127.0.0.1"},
                        {"eth0", true, false, "10.0.0.1"},
                        {"eth0", true, false, "10.0.0.2"},
                        {"wlan0", false, false, "10.9.9.9"}});
    EXPECT_EQ(helper->networkType(), "Wifi");
    EXPECT_EQ(DeviceInfoHelper::JSONStringFromObject(Value(helper->ipAddresses())), "{\"ip\":\"10.0.0.2\"}");
    useNetwork("eth0", {{"eth0", true, false, "10.0.0.2"}, {"eth0", true, true, "fe80::1"}});
    const ValueMap both = helper->ipAddresses();
    EXPECT_EQ(textForm(member(both, "ip6")), "fe80::1");
    useNetwork("eth0", {}, false);
    EXPECT_TRUE(helper->ipAddresses().empty());
    std::map<std::string, std::string> addresses;
    EXPECT_FALSE(DeviceInfoHelper::loadIPAddress(&addresses));
    // The real interface list is readable here.
    DeviceIdentity::getInstance()->setInterfaceLister(nullptr);
    EXPECT_TRUE(DeviceInfoHelper::loadIPAddress(&addresses));
}

TEST_F(DeviceInfoTest, IdentifierFormsAndPersistence) {
    DeviceInfoHelper* helper = DeviceInfoHelper::sharedHelper();
    DeviceIdentity::getInstance()->setAdvertising("00000000-0000-0000-0000-000000000000", true);
    const std::string vendor = DeviceIdentity::getInstance()->vendorId();
    EXPECT_EQ(helper->nativeId(), vendor); // zeros count as none
    DeviceIdentity::getInstance()->setAdvertising("5A1E5A1E-0000-4000-8000-00000000CAFE", true);
    EXPECT_EQ(helper->nativeId(), "5A1E5A1E-0000-4000-8000-00000000CAFE");
    DeviceIdentity::getInstance()->setAdvertising("5A1E5A1E-0000-4000-8000-00000000CAFE", false);
    helper->resetCache();
    EXPECT_EQ(helper->nativeId(), vendor);
    UserDefaults::standard()->setFilePath(_dir + "/UserDefaults.txt");
    EXPECT_EQ(DeviceIdentity::getInstance()->vendorId(), vendor);

    writeBundleFile("Info.plist", plistOf({{"pidpre", "com.test.pid"}}));
    const std::string stored = DeviceInfoHelper::loadUUIDData();
    EXPECT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored.find('-'), std::string::npos);
    std::string withHyphens;
    ASSERT_TRUE(UserDefaults::standard()->getString("uuidRef", &withHyphens));
    EXPECT_EQ(withHyphens.size(), 36u);
    // The stored item survives the defaults (a reinstall keeps the private store).
    UserDefaults::standard()->remove("uuidRef");
    EXPECT_EQ(DeviceInfoHelper::loadUUIDData(), stored);
}

TEST_F(DeviceInfoTest, ApplicationFacts) {
    DeviceInfoHelper* helper = DeviceInfoHelper::sharedHelper();
    EXPECT_EQ(helper->appVersion(), "(null)((null))");
    EXPECT_FALSE(helper->appName().has_value());
    writeBundleFile(
        "Info.plist",
        plistOf({{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "34"}, {"CFBundleName", "Game"}}));
    EXPECT_EQ(helper->appVersion(), "1.2(34)");
    EXPECT_EQ(helper->appName().value_or(""), "Game");
    EXPECT_EQ(helper->manufacturer(), "Apple");
    EXPECT_FALSE(helper->model().empty());
    EXPECT_EQ(helper->osVersion(),
              DeviceIdentity::getInstance()->systemName() + " " + DeviceIdentity::getInstance()->systemVersion());
}

} // namespace
