#pragma once

#include <mutex>
#include <string>

namespace talvik2d {

// The keychain's stand-in for credentials (passwords, sign-in tokens, device and session ids): one file per
// item in a folder only the user can enter (0700), files 0600, written by atomic rename. The folder lies
// outside the game folder and the writable path. Values are UTF-8 text.
class SecureStore {
public:
    static SecureStore* getInstance();

    // The folder; by default $TALVIK_SECURE_STORE, else $XDG_STATE_HOME/talvik-secure, else
    // ~/.local/state/talvik-secure. Tests point it elsewhere.
    void setDirectory(const std::string& directory);
    std::string getDirectory();

    bool save(const std::string& key, const std::string& value);
    // False when there is no item; an item that is not UTF-8 text is logged and treated as missing.
    bool load(const std::string& key, std::string* value);
    void remove(const std::string& key);

private:
    bool prepareDirectory();
    std::string itemPath(const std::string& key) const;

    std::mutex _mutex;
    std::string _directory;
};

} // namespace talvik2d
