#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "runtime/Value.h"

namespace talvik2d {

// The application bundle's own files: its root, property lists at that root
// ("Info.plist", "XW.plist") and folder listings. Read on each call; nothing is cached.
class AppBundle {
public:
    static AppBundle* getInstance();

    // The root with a trailing "/"; unless set, the game folder (the first start-up search path), else the
    // file utilities' bundle path.
    void setRoot(const std::string& root);
    std::string getRoot();

    // The property list at the root; an empty map (logged) when it is missing or not a dictionary.
    ValueMap readPlist(const std::string& name);
    ValueMap infoPlist() { return readPlist("Info.plist"); }
    // A text value of "Info.plist"; false when absent or not a text.
    bool infoText(const std::string& key, std::string* value);
    // The name of the game's own data folder, as a desktop application's is named: the "Info.plist"
    // "CFBundleIdentifier", else its "CFBundleName", else the name of the root folder; made safe as one
    // folder name. Empty when the game has no name at all.
    std::string dataFolderName();
    // Entry names of a folder under the root, sorted; empty when there is none.
    std::vector<std::string> listFolder(const std::string& relative);
    bool exists(const std::string& relative);

private:
    std::mutex _mutex;
    std::string _root;
};

} // namespace talvik2d
