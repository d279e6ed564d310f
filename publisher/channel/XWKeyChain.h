#pragma once

#include <string>

namespace talvik2d {
namespace publisher {

// The SDK's keychain items, kept in the secure store under their key.
class XWKeyChain {
public:
    static void save(const std::string& key, const std::string& value);
    // False when there is no item (a damaged one is logged by the store and counts as none).
    static bool load(const std::string& key, std::string* value);
    static void remove(const std::string& key);
};

} // namespace publisher
} // namespace talvik2d
