#pragma once

#include <string>

namespace talvik2d {
namespace publisher {

// The addresses of the user centre's two web tabs. Values are percent-encoded in the query (a "&" in a
// user name cannot add or replace a member); the sign covers the raw user name and log-in time with the
// signing key, a setting.
namespace usercentre {
// "Agreement/rw" with username, device, imel, gameid, logintime and sign, in that order; logintime is the
// given Unix time in seconds.
std::string tasksUrl(const std::string& logintime);
// The tasks address for now.
std::string tasksUrl();
// "sdkservicesdk/sdk_kefu_index" with username, type, cpsId and appid.
std::string serviceUrl();
// md5("username=<user>&appkey=<key>&logintime=<time>"), lower-case hexadecimal.
std::string tasksSign(const std::string& userName, const std::string& logintime);
} // namespace usercentre

} // namespace publisher
} // namespace talvik2d
