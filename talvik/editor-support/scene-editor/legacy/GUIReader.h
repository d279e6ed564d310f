#pragma once

#include <string>

namespace talvik2d {

// Reader of the older UI files. It keeps the directory of the file being read, which prefixes the file
// names that the widget readers' JSON forms meet; it keeps its value after a read.
class GUIReader {
public:
    static GUIReader* getInstance();

    const std::string& getFileDirectory() const { return _fileDirectory; }
    void setFileDirectory(const std::string& directory) { _fileDirectory = directory; }

private:
    GUIReader() = default;

    std::string _fileDirectory;
};

} // namespace talvik2d
