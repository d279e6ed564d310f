#include "publisher/channel/PublisherSettings.h"

#include <cstdlib>

#include "device/linux/AtomicFile.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

PublisherSettings* PublisherSettings::getInstance() {
    static PublisherSettings* settings = [] {
        auto* made = new PublisherSettings();
        made->loadDefaultFile();
        return made;
    }();
    return settings;
}

void PublisherSettings::loadDefaultFile() {
    std::string path;
    if (const char* chosen = std::getenv("TALVIK_PUBLISHER_SETTINGS")) {
        path = chosen;
    } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        path = std::string(config) + "/talvik/publisher.conf";
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        path = std::string(home) + "/.config/talvik/publisher.conf";
    }
    if (!path.empty()) load(path);
}

bool PublisherSettings::load(const std::string& path) {
    std::string bytes;
    if (!AtomicFile::read(path, &bytes)) return false;
    std::map<std::string, std::string> values;
    size_t at = 0;
    int lineNumber = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trimmed(bytes.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // The line number only: the line may hold a secret.
            log("PublisherSettings: line %d has no \"=\" and was skipped", lineNumber);
            continue;
        }
        values[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _values = std::move(values);
    return true;
}

void PublisherSettings::set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

void PublisherSettings::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.clear();
}

bool PublisherSettings::get(const std::string& key, std::string* value) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end() || it->second.empty()) return false;
    *value = it->second;
    return true;
}

std::string PublisherSettings::text(const std::string& key) {
    std::string value;
    get(key, &value);
    return value;
}

long PublisherSettings::number(const std::string& key, long fallback) {
    std::string value;
    if (!get(key, &value)) return fallback;
    char* end = nullptr;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    return end && *end == '\0' && parsed > 0 ? parsed : fallback;
}

bool PublisherSettings::flag(const std::string& key) { return text(key) == "1"; }

std::map<std::string, std::string> PublisherSettings::withPrefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::map<std::string, std::string> found;
    for (const auto& entry : _values)
        if (entry.first.compare(0, prefix.size(), prefix) == 0) found[entry.first.substr(prefix.size())] = entry.second;
    return found;
}

} // namespace publisher
} // namespace talvik2d
