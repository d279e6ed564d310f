#include "publisher/channel/XWKeyChain.h"

#include "device/linux/SecureStore.h"

namespace talvik2d {
namespace publisher {

void XWKeyChain::save(const std::string& key, const std::string& value) {
    SecureStore::getInstance()->remove(key);
    SecureStore::getInstance()->save(key, value);
}

bool XWKeyChain::load(const std::string& key, std::string* value) {
    return SecureStore::getInstance()->load(key, value);
}

void XWKeyChain::remove(const std::string& key) { SecureStore::getInstance()->remove(key); }

} // namespace publisher
} // namespace talvik2d
