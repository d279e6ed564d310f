#include "device/linux/AppBundle.h"

#include <algorithm>
#include <filesystem>

#include "device/FileUtils.h"
#include "device/PropertyList.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/FileUtilsApple.h"
#include "runtime/Log.h"

namespace talvik2d {

AppBundle* AppBundle::getInstance() {
    static AppBundle* bundle = new AppBundle();
    return bundle;
}

void AppBundle::setRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(_mutex);
    _root = root;
    if (!_root.empty() && _root.back() != '/') _root += '/';
}

std::string AppBundle::getRoot() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_root.empty()) return _root;
    }
    // The game folder: the first start-up search path (the player's game folder), else the bundle path.
    std::string root;
    const std::vector<std::string>& startup = FileUtils::getStartupSearchPaths();
    if (!startup.empty()) {
        root = startup.front();
    } else if (auto* files = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance())) {
        root = files->getBundlePath();
    }
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

ValueMap AppBundle::readPlist(const std::string& name) {
    const std::string root = getRoot();
    if (root.empty()) return ValueMap();
    std::string bytes;
    if (!AtomicFile::read(root + name, &bytes)) return ValueMap();
    Value parsed;
    if (bytes.empty() ||
        !PropertyList::parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), parsed) ||
        parsed.getType() != Value::Type::MAP) {
        log("AppBundle: %s is not a property list of a dictionary", name.c_str());
        return ValueMap();
    }
    return parsed.asValueMap();
}

bool AppBundle::infoText(const std::string& key, std::string* value) {
    const ValueMap info = infoPlist();
    auto it = info.find(key);
    if (it == info.end() || it->second.getType() != Value::Type::STRING) return false;
    *value = it->second.asString();
    return true;
}

namespace {

// One folder name from any text: no "/", no control characters, never "." or ".." nor hidden (a leading "."
// becomes "_"), cut to a length every file system takes, at a character's start.
std::string asFolderName(const std::string& name) {
    constexpr size_t kLongest = 200;
    std::string folder;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        folder += byte < 0x20 || byte == 0x7f || c == '/' ? '_' : c;
    }
    if (!folder.empty() && folder[0] == '.') folder[0] = '_';
    if (folder.size() > kLongest) {
        size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(folder[end]) & 0xC0) == 0x80) --end;
        folder.resize(end);
    }
    return folder;
}

} // namespace

std::string AppBundle::dataFolderName() {
    const ValueMap info = infoPlist();
    for (const char* key : {"CFBundleIdentifier", "CFBundleName"}) {
        auto it = info.find(key);
        if (it == info.end() || it->second.getType() != Value::Type::STRING) continue;
        const std::string folder = asFolderName(it->second.asString());
        if (!folder.empty()) return folder;
    }
    std::string root = getRoot();
    while (!root.empty() && root.back() == '/') root.pop_back();
    return asFolderName(root.substr(root.rfind('/') + 1));
}

std::vector<std::string> AppBundle::listFolder(const std::string& relative) {
    std::vector<std::string> names;
    const std::string root = getRoot();
    if (root.empty()) return names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root + relative, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool AppBundle::exists(const std::string& relative) {
    const std::string root = getRoot();
    std::error_code ec;
    return !root.empty() && std::filesystem::exists(root + relative, ec);
}

} // namespace talvik2d
