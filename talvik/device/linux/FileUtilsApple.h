#pragma once

#include <string>

#include "device/FileUtils.h"

namespace talvik2d {

// The concrete FileUtils of the device. A resource root folder plays the application bundle: relative names
// are looked up below it (and nowhere else, not in the working directory); absolute names on the file
// system. The writable folder is the one set, else the game's own under $XDG_DATA_HOME/talvik (or
// ~/.local/share/talvik), named from the game (AppBundle::dataFolderName).
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    // The resource root, made absolute and given a trailing "/"; empties the full-path cache. By default the
    // folder of the running program.
    void setBundlePath(const std::string& path);
    const std::string& getBundlePath() const { return _bundlePath; }

    std::string getWritablePath() const override;
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    bool removeDirectory(const std::string& path) override;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The bundle's full path of the file in the relative directory, or empty when it has none.
    std::string pathForResource(const std::string& filename, const std::string& directory) const;

    std::string _bundlePath;
};

} // namespace talvik2d
