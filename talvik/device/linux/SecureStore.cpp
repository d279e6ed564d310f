#include "device/linux/SecureStore.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "device/linux/AtomicFile.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"

namespace talvik2d {

namespace {

std::string defaultDirectory() {
    const char* chosen = std::getenv("TALVIK_SECURE_STORE");
    if (chosen && chosen[0] == '/') return chosen;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/talvik-secure";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state/talvik-secure";
}

bool makeDirectories(const std::string& path, mode_t mode) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), at == path.size() ? mode : 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

SecureStore* SecureStore::getInstance() {
    static SecureStore* store = new SecureStore();
    return store;
}

void SecureStore::setDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(_mutex);
    _directory = directory;
}

std::string SecureStore::getDirectory() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_directory.empty()) _directory = defaultDirectory();
    return _directory;
}

bool SecureStore::prepareDirectory() {
    if (_directory.empty()) _directory = defaultDirectory();
    while (_directory.size() > 1 && _directory.back() == '/') _directory.pop_back();
    if (!makeDirectories(_directory, 0700)) return false;
    struct stat info {};
    // Never a link, never someone else's folder.
    if (::lstat(_directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(_directory.c_str(), 0700) == 0;
}

std::string SecureStore::itemPath(const std::string& key) const {
    // Hexadecimal names: no key can reach outside the folder.
    static const char digits[] = "0123456789abcdef";
    std::string name;
    for (unsigned char c : key) {
        name += digits[c >> 4];
        name += digits[c & 15];
    }
    return _directory + "/" + name + ".item";
}

bool SecureStore::save(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!prepareDirectory()) {
        log("SecureStore: the folder cannot be used");
        return false;
    }
    return AtomicFile::write(itemPath(key), value, 0600);
}

bool SecureStore::load(const std::string& key, std::string* value) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!prepareDirectory()) return false;
    std::string bytes;
    if (!AtomicFile::read(itemPath(key), &bytes)) return false;
    std::u16string scratch;
    if (bytes.find('\0') != std::string::npos || !StringUtils::convertUtf8ToUtf16(bytes, scratch)) {
        log("SecureStore: a damaged item was ignored");
        return false;
    }
    *value = bytes;
    return true;
}

void SecureStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!prepareDirectory()) return;
    ::unlink(itemPath(key).c_str());
}

} // namespace talvik2d
