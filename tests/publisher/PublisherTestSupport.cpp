#include "PublisherTestSupport.h"

#include "device/linux/views/UIPasteboard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/linux/AppBundle.h"
#include "device/linux/ChannelAggregation.h"
#include "device/linux/DeviceIdentity.h"
#include "device/linux/LocalNotifications.h"
#include "device/linux/SecureStore.h"
#include "device/linux/UserDefaults.h"
#include "publisher/bridge/DeviceInfoHelper.h"
#include "publisher/bridge/KJDataInfo.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ChannelAdapter.h"
#include "publisher/channel/screens/XWSdkInitUtil.h"
#include "publisher/channel/screens/XWPayPlug.h"
#include "publisher/channel/screens/XWPayVC.h"
#include "publisher/channel/AppPayProvider.h"
#include "publisher/usercenter/ZVNHelperBtn.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "kit/DirectorKit.h"
#include "kit/SceneRenderKit.h"
#include "runtime/Director.h"

using namespace talvik2d;
using namespace talvik2d::publisher;

namespace pubtest {

std::string testKeyTable() {
    std::string key;
    for (int i = 0; i < 64; ++i) key += static_cast<char>('0' + i);
    return key;
}

void PublisherTest::SetUp() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    _dir = nettest::freshTempDir(std::string("publisher-") + info->test_suite_name() + "-" + info->name());
    resetPublisherState(_dir);
}

void resetPublisherState(const std::string& _dir) {
    std::filesystem::create_directories(_dir + "/bundle");
    PublisherSettings* settings = PublisherSettings::getInstance();
    settings->clear();
    settings->set(PublisherSettings::kScrambleKey, testKeyTable());
    SecureStore::getInstance()->setDirectory(_dir + "/secure");
    UserDefaults::standard()->setFilePath(_dir + "/UserDefaults.txt");
    AppBundle::getInstance()->setRoot(_dir + "/bundle");
    DeviceIdentity::getInstance()->setAdvertising("", false);
    DeviceIdentity::getInstance()->setInterfaceLister(nullptr);
    DeviceIdentity::getInstance()->setRouteFinder(nullptr);
    ChannelAggregation::getInstance()->reset();
    ChannelAggregation::getInstance()->setConfiguration({});
    LocalNotifications::getInstance()->cancelAll();
    ZezerOduz::sharedInstance()->resetForRelaunch();
    DeviceInfoHelper::sharedHelper()->resetCache();
    KJDataInfo::defaultInstance()->reset();
}

void PublisherTest::TearDown() {
    // Nothing of a test reaches the next one through the pending completions.
    pump([] { return false; }, 50);
}

void PublisherTest::writeBundleFile(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(_dir) / "bundle" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string PublisherTest::plistOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& entry : entries) text += "<key>" + entry.first + "</key><string>" + entry.second + "</string>";
    return text + "</dict></plist>\n";
}

ChannelPeer::ChannelPeer(const std::vector<std::string>& tlsFiles)
    : _peer("channel_peer.py", [&] {
          std::vector<std::string> args = {testKeyTable()};
          args.insert(args.end(), tlsFiles.begin(), tlsFiles.end());
          return args;
      }()) {}

std::string postJson(int port, const std::string& path, const std::string& body) {
    const std::string request = "POST " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[1024];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return answer;
}

void ChannelPeer::setReply(const std::string& path, const std::string& replyJson, const std::string& fault,
                           const std::string& contentType) {
    std::string body = "{\"path\":\"" + path + "\",\"reply\":" + replyJson + ",\"fault\":\"" + fault + "\"";
    if (!contentType.empty()) body += ",\"content_type\":\"" + contentType + "\"";
    body += "}";
    const std::string answer = postJson(port(), "/control", body);
    ASSERT_NE(answer.find("\"ok\": true"), std::string::npos) << answer;
}

PayProviderPeer::PayProviderPeer() : _peer("pay_provider_peer.py") {}

void PayProviderPeer::script(const std::string& resultStatus, const std::string& memo, const std::string& fault) {
    const std::string body =
        "{\"resultStatus\":\"" + resultStatus + "\",\"memo\":\"" + memo + "\",\"fault\":\"" + fault + "\"}";
    const std::string answer = postJson(port(), "/control", body);
    ASSERT_NE(answer.find("\"ok\": true"), std::string::npos) << answer;
}

Value PayProviderPeer::nextOrder(int timeoutMs) {
    const std::string line = _peer.readLine(timeoutMs);
    Value record;
    if (line.empty() || !parseJson(line, &record)) return Value();
    return record;
}

void PayProviderPeer::useAsProvider() {
    PublisherSettings::getInstance()->set("pay_provider_url", _peer.url("/pay"));
    PublisherSettings::getInstance()->set(PublisherSettings::kAllowLoopbackHttp, "1");
}

Value ChannelPeer::nextRecord(int timeoutMs) {
    const std::string line = _peer.readLine(timeoutMs);
    Value record;
    if (line.empty() || !parseJson(line, &record)) return Value();
    return record;
}

Value recordOf(ChannelPeer& peer, const std::string& path, int timeoutMs) {
    for (int i = 0; i < 60; ++i) {
        const Value record = peer.nextRecord(timeoutMs);
        if (record.isNull() || textAt(record, "path") == path) return record;
    }
    return Value();
}

std::string param(const Value& record, const std::string& key) {
    const Value* params = member(record, "params");
    return params ? textAt(*params, key) : std::string();
}

bool hasParam(const Value& record, const std::string& key) {
    const Value* params = member(record, "params");
    return params && member(*params, key);
}

void ChannelPeer::useAsApi(const std::string& scheme) {
    PublisherSettings* settings = PublisherSettings::getInstance();
    settings->set(PublisherSettings::kApiBaseUrl, _peer.url("/api/", scheme));
    settings->set(PublisherSettings::kStatisticsBaseUrl, _peer.url("/stats", scheme));
    settings->set(PublisherSettings::kAllowLoopbackHttp, "1");
}

void resetScreens() {
    ChannelAggregation::getInstance()->setAdapter(nullptr);
    ChannelAdapter::getInstance()->reset();
    ZVNHelperBtn::resetShared();
    XWSdkInitUtil::sharedInstance()->reset();
    XWPayPlug::sharedInstance()->reset();
    AppPayProvider::getInstance()->reset();
    XWPayVC::order() = PayOrderState();
    viewkit::UIApplication::sharedApplication()->reset();
    viewkit::ViewAnimation::resetAll();
    viewkit::UIScreen::mainScreen()->setBottomSafeAreaInset(0);
    viewkit::UIPasteboard::generalPasteboard()->clear();
}

std::vector<std::pair<talvik2d::Rect, std::string>> toastsOn(const viewkit::ViewPtr& view) {
    std::vector<std::pair<talvik2d::Rect, std::string>> found;
    if (!view) return found;
    for (const viewkit::ViewPtr& child : view->subviews()) {
        if (child->subviews().size() != 1) continue;
        auto label = std::dynamic_pointer_cast<viewkit::UILabel>(child->subviews()[0]);
        if (label && child->cornerRadius() == 5 && child->backgroundColor() == viewkit::UIColor::black(1))
            found.emplace_back(child->frame(), label->text());
    }
    return found;
}

std::string lastToast(const viewkit::ViewPtr& view) {
    const auto toasts = toastsOn(view);
    return toasts.empty() ? std::string() : toasts.back().second;
}

testkit::OffscreenTarget* frameTarget() {
    static testkit::OffscreenTarget* target = nullptr;
    static testkit::HeadlessView* view = nullptr;
    if (!target) {
        target = new testkit::OffscreenTarget(480, 320);
        view = new testkit::HeadlessView(480, 320);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    }
    // Other tests of the run draw into framebuffers of their own, and may have ended the director.
    target->bind();
    talvik2d::Director* director = talvik2d::Director::getInstance();
    if (director->getOpenGLView() != view) director->setOpenGLView(view);
    return target;
}

bool pump(const std::function<bool()>& done, int timeoutMs) { return nettest::pumpUntil(done, timeoutMs) || done(); }

std::string textAt(const Value& object, const std::string& key) {
    const Value* found = member(object, key);
    return found && found->getType() == Value::Type::STRING ? found->asString() : std::string();
}

} // namespace pubtest
