#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace talvik2d {

// The user defaults: non-secret values by key in one file under the writable path ("UserDefaults.txt"),
// written through by atomic rename at every change. A damaged file is logged and read as empty.
class UserDefaults {
public:
    static UserDefaults* standard();

    // The file; by default the writable path's "UserDefaults.txt". Setting it drops what was read.
    void setFilePath(const std::string& path);

    // Each change is written at once: false, told in one line with the file and the cause, when it was not.
    bool setString(const std::string& key, const std::string& value);
    bool setInteger(const std::string& key, int64_t value);
    bool setBool(const std::string& key, bool value);
    bool remove(const std::string& key);

    bool has(const std::string& key);
    // False when absent.
    bool getString(const std::string& key, std::string* value);
    // Absent or not a number: 0 / false.
    int64_t getInteger(const std::string& key);
    bool getBool(const std::string& key);

private:
    void loadLocked();
    bool writeLocked();

    std::mutex _mutex;
    std::string _path;
    bool _loaded = false;
    std::map<std::string, std::string> _values;
};

} // namespace talvik2d
