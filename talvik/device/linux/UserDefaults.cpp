#include "device/linux/UserDefaults.h"

#include <cstdlib>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

constexpr const char* kHeader = "talvik-defaults 1\n";

// One entry a line: key, a tab, value; backslash escapes for the backslash, tab and line breaks.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\':
            *out += '\\';
            break;
        case 't':
            *out += '\t';
            break;
        case 'n':
            *out += '\n';
            break;
        case 'r':
            *out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

UserDefaults* UserDefaults::standard() {
    static UserDefaults* defaults = new UserDefaults();
    return defaults;
}

void UserDefaults::setFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _path = path;
    _loaded = false;
    _values.clear();
}

void UserDefaults::loadLocked() {
    if (_loaded) return;
    _loaded = true;
    if (_path.empty()) _path = FileUtils::getInstance()->getWritablePath() + "UserDefaults.txt";
    std::string bytes;
    if (!AtomicFile::read(_path, &bytes)) return;
    bool damaged = bytes.compare(0, std::string(kHeader).size(), kHeader) != 0;
    std::map<std::string, std::string> values;
    size_t at = std::string(kHeader).size();
    while (!damaged && at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            damaged = true;
            break;
        }
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        std::string key, value;
        if (tab == std::string::npos || !unescape(line.substr(0, tab), &key) ||
            !unescape(line.substr(tab + 1), &value)) {
            damaged = true;
            break;
        }
        values[key] = value;
    }
    if (damaged) {
        log("UserDefaults: the defaults file is damaged and was read as empty");
        return;
    }
    _values = std::move(values);
}

bool UserDefaults::writeLocked() {
    std::string bytes = kHeader;
    for (const auto& entry : _values) bytes += escape(entry.first) + "\t" + escape(entry.second) + "\n";
    std::string why;
    if (AtomicFile::write(_path, bytes, 0600, &why)) return true;
    log("UserDefaults: cannot write %s: %s", _path.c_str(), why.c_str());
    return false;
}

bool UserDefaults::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    _values[key] = value;
    return writeLocked();
}

bool UserDefaults::setInteger(const std::string& key, int64_t value) { return setString(key, std::to_string(value)); }

bool UserDefaults::setBool(const std::string& key, bool value) { return setString(key, value ? "1" : "0"); }

bool UserDefaults::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    return !_values.erase(key) || writeLocked();
}

bool UserDefaults::has(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    return _values.count(key) != 0;
}

bool UserDefaults::getString(const std::string& key, std::string* value) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    auto it = _values.find(key);
    if (it == _values.end()) return false;
    *value = it->second;
    return true;
}

int64_t UserDefaults::getInteger(const std::string& key) {
    std::string text;
    if (!getString(key, &text)) return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool UserDefaults::getBool(const std::string& key) { return getInteger(key) != 0; }

} // namespace talvik2d
