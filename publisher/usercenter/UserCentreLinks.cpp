#include "publisher/usercenter/UserCentreLinks.h"

#include "device/linux/DeviceIdentity.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZezerOduz.h"

namespace talvik2d {
namespace publisher {
namespace usercentre {

namespace {
std::string encoded(const std::string& value) { return PublisherTransport::percentEncode(value, nullptr); }
} // namespace

std::string tasksSign(const std::string& userName, const std::string& logintime) {
    const std::string key = PublisherSettings::getInstance()->text(PublisherSettings::kUserCentreSignKey);
    return URLEncode::md5String("username=" + userName + "&appkey=" + key + "&logintime=" + logintime);
}

std::string tasksUrl(const std::string& logintime) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    const std::string user = state->userName().value_or("");
    return UrlTable::entry(UrlTable::kApiBase) + "Agreement/rw?username=" + encoded(user) +
           "&device=ios&imel=" + encoded(DeviceIdentity::getInstance()->advertisingId()) +
           "&gameid=" + encoded(state->gameID().value_or("")) + "&logintime=" + encoded(logintime) +
           "&sign=" + tasksSign(user, logintime);
}

std::string tasksUrl() { return tasksUrl(URLEncode::getNowTimeTimestamp()); }

std::string serviceUrl() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    return UrlTable::entry(UrlTable::kApiBase) +
           "sdkservicesdk/sdk_kefu_index?username=" + encoded(state->userName().value_or("")) +
           "&type=ios&cpsId=" + encoded(state->chanelid().value_or("")) +
           "&appid=" + encoded(state->appID().value_or(""));
}

} // namespace usercentre
} // namespace publisher
} // namespace talvik2d
