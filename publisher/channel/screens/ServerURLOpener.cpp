#include "publisher/channel/screens/ServerURLOpener.h"

#include <cctype>

#include "device/linux/URLOpener.h"
#include "publisher/channel/UrlTable.h"

namespace talvik2d {
namespace publisher {

namespace {
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

bool isOpenableServerURL(const std::string& url) {
    if (!URLOpener::isValidURL(url)) return false;
    const std::string lower = lowered(url);
    const std::string box = lowered(UrlTable::entry(UrlTable::kBoxScheme));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
           (!box.empty() && lower.rfind(box, 0) == 0 && lower.size() > box.size());
}

bool openServerURL(const std::string& url) { return isOpenableServerURL(url) && URLOpener::open(url); }

} // namespace publisher
} // namespace talvik2d
