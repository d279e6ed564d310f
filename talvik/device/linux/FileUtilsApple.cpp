#include "device/linux/FileUtilsApple.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "device/PropertyList.h"
#include "device/linux/AppBundle.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/OwnFiles.h"
#include "device/linux/SharedLibrary.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

bool existsAt(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        FileUtils* created = new (std::nothrow) FileUtilsApple();
        if (created && !created->init()) {
            delete created;
            created = nullptr;
        }
        if (created) created->takeStartupSearchPaths();
        s_sharedFileUtils = created;
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundlePath(SharedLibrary::programFolder()) {}

FileUtilsApple::~FileUtilsApple() = default;

void FileUtilsApple::setBundlePath(const std::string& path) {
    std::string root = path;
    if (!isAbsolutePath(root)) root = currentFolder() + "/" + root;
    if (root.back() != '/') root += '/';
    _bundlePath = root;
    purgeCachedEntries();
}

std::string FileUtilsApple::getWritablePath() const {
    if (!_writablePath.empty()) return _writablePath;
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') { // relative values are to be ignored
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    // Each game its own folder: games sharing one would read and overwrite each other's saves. A game with
    // no name at all keeps the folder every game shared before.
    std::string folder = base + "/talvik/";
    const std::string game = AppBundle::getInstance()->dataFolderName();
    if (!game.empty()) folder += game + "/";
    // Made on first use; the const walk creates directories only and touches no cached state of ours.
    const_cast<FileUtilsApple*>(this)->createDirectory(folder);
    // What a write a kill cut short left there goes at the start (once a folder in a run).
    removeFreshLeftoversIn(folder);
    return folder;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    Data data = getDataFromFile(filename);
    Value root;
    if (data.isNull() || !PropertyList::parse(data.getBytes(), static_cast<size_t>(data.getSize()), root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    Value root;
    if (!filedata || filesize <= 0 ||
        !PropertyList::parse(reinterpret_cast<const unsigned char*>(filedata), static_cast<size_t>(filesize), root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return ValueVector();
    // Read as stored: this reader never decrypts.
    ssize_t size = 0;
    unsigned char* bytes = getFileData(fullPath, "rb", &size);
    Value root;
    bool parsed = bytes && PropertyList::parse(bytes, static_cast<size_t>(size), root);
    std::free(bytes);
    if (!parsed || root.getType() != Value::Type::VECTOR) return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsApple::removeDirectory(const std::string& path) {
    if (!path.empty() && path.back() != '/') return false;
    // Contents before their directory, under the rule: links go as names, never followed; the first entry that
    // cannot go (a mount inside, a file open elsewhere) stops it.
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return false;
    std::string where;
    const bool removed = removeOwnTreePath(path, Whose::ASKED, nullptr, &where);
    if (!removed) log("Fail to remove: %s ", where.c_str());
    // A walk that stopped part way removed some of it.
    noteFileRemoved(path);
    return removed;
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) return false;
    if (filePath[0] == '/') return existsAt(filePath);
    size_t slash = filePath.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return !pathForResource(file, directory).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        // Search paths end with "/", so none is inserted here.
        std::string candidate = directory + filename;
        return existsAt(candidate) ? candidate : std::string();
    }
    return pathForResource(filename, directory);
}

std::string FileUtilsApple::pathForResource(const std::string& filename, const std::string& directory) const {
    if (filename.empty() || _bundlePath.empty()) return std::string();
    std::string path = _bundlePath + directory;
    if (!directory.empty() && path.back() != '/') path += '/';
    path += filename;
    return existsAt(path) ? path : std::string();
}

} // namespace talvik2d
