#include "device/FileUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>

#include <unzip.h>

#include "device/PropertyList.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/OwnFiles.h"
#include "device/ResourceNameMapping.h"
#include "runtime/CompressionUtils.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/XXTEAUtil.h"

namespace talvik2d {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;
std::vector<std::string> FileUtils::s_startupSearchPaths;
std::atomic<uint64_t> FileUtils::s_filesGeneration{0};

namespace {

// The paths removed most recently, numbered from 1; an instance that fell further behind forgets its
// whole cache of names found.
constexpr size_t kRemovalsKept = 256;

struct Removals {
    std::mutex lock;
    std::deque<std::pair<uint64_t, std::string>> paths;
    std::atomic<uint64_t> count{0};
};

Removals& removals() {
    static Removals* kept = new Removals(); // never destroyed: noted from any thread until the end
    return *kept;
}

// An absolute, normal form without a trailing "/" ("/" itself stays), so that a path and what lies below it
// compare by their text.
std::string comparablePath(const std::string& path) {
    std::filesystem::path p(path);
    std::error_code ignored;
    if (p.is_relative()) p = std::filesystem::absolute(p, ignored);
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool atOrBelow(const std::string& comparable, const std::string& removed) {
    if (removed == "/") return true;
    return comparable.compare(0, removed.size(), removed) == 0 &&
           (comparable.size() == removed.size() || comparable[removed.size()] == '/');
}

// Names remembered as missing at most: past it the set starts afresh (a script can ask for any number).
constexpr size_t kMostMissingNames = 1 << 16;

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Reads a regular file whole: one allocation of its size (plus a NUL when asked) and one read. Anything else
// (a directory, a device, a file that cannot be opened or holds no bytes) yields null.
unsigned char* readRegularFile(const std::string& path, const char* mode, bool terminate, size_t* count) {
    *count = 0;
    FILE* fp = std::fopen(path.c_str(), mode);
    if (!fp) return nullptr;
    struct stat info;
    unsigned char* buffer = nullptr;
    if (fstat(fileno(fp), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(fp, 0, SEEK_END) == 0) {
        long size = std::ftell(fp);
        if (size >= 0 && std::fseek(fp, 0, SEEK_SET) == 0) {
            buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + (terminate ? 1 : 0)));
            if (buffer) {
                *count = size > 0 ? std::fread(buffer, 1, static_cast<size_t>(size), fp) : 0;
                if (terminate) buffer[*count] = '\0';
            }
            if (*count == 0) {
                std::free(buffer);
                buffer = nullptr;
            }
        }
    }
    std::fclose(fp);
    return buffer;
}

// A member name names something inside the archive only when it is relative and never steps up.
bool isSafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Positions the archive at the member whose stored name equals the name exactly (any length).
bool locateMember(unzFile zip, const std::string& name, unz_file_info64* info) {
    std::string stored;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        if (unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (info->size_filename != name.size()) continue;
        stored.assign(info->size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, info, &stored[0], stored.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (std::memcmp(stored.data(), name.data(), name.size()) == 0) return true;
    }
    return false;
}

// Reads the open member into a buffer that grows with what the stream really yields, never past the size the
// archive declares, the archive's own length for stored members, or the engine's inflation limit. A member
// that ends early, runs long or fails its CRC is refused.
unsigned char* readCurrentMember(unzFile zip, const unz_file_info64& info, long long archiveLength, ssize_t* size) {
    const unsigned long long declared = info.uncompressed_size;
    if (info.compressed_size > static_cast<unsigned long long>(archiveLength)) return nullptr;
    if (info.compression_method == 0 && declared != info.compressed_size) return nullptr;
    if (declared > CompressionUtils::getMaxInflatedSize() || declared > static_cast<unsigned long long>(SSIZE_MAX))
        return nullptr;

    const size_t total = static_cast<size_t>(declared);
    size_t capacity = total < 64 * 1024 ? total : 64 * 1024;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
    size_t got = 0;
    bool ok = buffer != nullptr;
    while (ok && got < total) {
        if (got == capacity) {
            size_t grown = capacity * 2 < total ? capacity * 2 : total;
            auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
            if (!bigger) {
                ok = false;
                break;
            }
            buffer = bigger;
            capacity = grown;
        }
        size_t want = capacity - got;
        if (want > 0x40000000u) want = 0x40000000u; // the reader counts in unsigned int
        int n = unzReadCurrentFile(zip, buffer + got, static_cast<unsigned>(want));
        if (n <= 0)
            ok = false; // error, or the stream ended before the declared size
        else
            got += static_cast<size_t>(n);
    }
    // Closing checks the CRC once the declared size has been read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (!ok || got == 0) {
        std::free(buffer);
        return nullptr;
    }
    *size = static_cast<ssize_t>(got);
    return buffer;
}

// A fresh file renamed over the name: a reader never sees half of it, and a link at the name is replaced, never
// written through. A failed write (a full disk, a folder that cannot be written) is told in one line with its cause.
bool replaceFile(const std::string& path, const void* bytes, size_t size) {
    std::string why;
    if (AtomicFile::replace(path, bytes, size, 0644, &why)) return true;
    log("FileUtils: cannot write %s: %s", path.c_str(), why.c_str());
    return false;
}

bool writePropertyList(const Value& root, const std::string& path) {
    if (path.empty()) return false;
    std::string bytes;
    if (!PropertyList::serialize(root, PropertyList::Format::XML, bytes)) {
        // Never a file that would not read back (a text holding NUL, text that is not UTF-8).
        log("property list not written to %s: it holds text a property list cannot carry", path.c_str());
        return false;
    }
    return replaceFile(path, bytes.data(), bytes.size());
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

void FileUtils::setDelegate(FileUtils* delegate) {
    delete s_sharedFileUtils;
    s_sharedFileUtils = delegate;
}

void FileUtils::setStartupSearchPaths(const std::vector<std::string>& searchPaths) {
    s_startupSearchPaths = searchPaths;
    if (s_sharedFileUtils && !searchPaths.empty()) s_sharedFileUtils->takeStartupSearchPaths();
}

void FileUtils::takeStartupSearchPaths() {
    if (s_startupSearchPaths.empty()) return;
    // The game's folder is the root: relative entries a game sets later are its folders, not the program's.
    setDefaultResourceRootPath(withTrailingSlash(s_startupSearchPaths.front()));
    setSearchPaths(s_startupSearchPaths);
}

const std::vector<std::string>& FileUtils::getStartupSearchPaths() { return s_startupSearchPaths; }

void FileUtils::noteFilesChanged() { s_filesGeneration.fetch_add(1, std::memory_order_acq_rel); }

void FileUtils::noteFileRemoved(const std::string& path) {
    noteFilesChanged();
    if (path.empty()) return;
    std::string comparable = comparablePath(path);
    Removals& kept = removals();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.paths.size() >= kRemovalsKept) kept.paths.pop_front();
    const uint64_t number = kept.count.load(std::memory_order_relaxed) + 1;
    kept.paths.emplace_back(number, std::move(comparable));
    kept.count.store(number, std::memory_order_release);
}

void FileUtils::forgetRemoved() {
    Removals& kept = removals();
    if (kept.count.load(std::memory_order_acquire) == _removalsSeen) return;
    std::vector<std::string> gone;
    bool all = false;
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        all = kept.paths.empty() || kept.paths.front().first > _removalsSeen + 1;
        if (!all)
            for (const auto& removal : kept.paths)
                if (removal.first > _removalsSeen) gone.push_back(removal.second);
        _removalsSeen = kept.count.load(std::memory_order_relaxed);
    }
    if (all) {
        _fullPathCache.clear();
        return;
    }
    for (auto entry = _fullPathCache.begin(); entry != _fullPathCache.end();) {
        const std::string found = comparablePath(entry->second);
        const bool stale = std::any_of(gone.begin(), gone.end(),
                                       [&](const std::string& removed) { return atOrBelow(found, removed); });
        entry = stale ? _fullPathCache.erase(entry) : std::next(entry);
    }
}

void FileUtils::forgetMisses() { _missing.clear(); }

void FileUtils::logRefusalOnce(Refusal kind, double count) {
    if (_refusalsLogged & kind) return;
    _refusalsLogged |= kind;
    // Each is past its bound here, so withinLimit logs the refusal.
    switch (kind) {
    case PATHS: withinLimit("FileUtils", "search paths", count, limits::SEARCH_LIST_ENTRIES); break;
    case ORDERS: withinLimit("FileUtils", "resolution directories", count, limits::SEARCH_LIST_ENTRIES); break;
    case ENTRY_BYTES:
        withinLimit("FileUtils", "bytes of a search entry", count, limits::SEARCH_ENTRY_BYTES);
        break;
    case CANDIDATES:
        withinLimit("FileUtils", "candidates of one lookup", count, limits::SEARCH_CANDIDATES);
        break;
    }
}

bool FileUtils::acceptableEntry(const std::string& given) {
    if (static_cast<int64_t>(given.size()) <= limits::SEARCH_ENTRY_BYTES) return true;
    logRefusalOnce(ENTRY_BYTES, static_cast<double>(given.size()));
    return false;
}

bool FileUtils::addEntry(std::vector<std::string>& list, const std::string& entry, bool front, Refusal kind) {
    // Added again, an entry keeps the place the game first gave it.
    if (std::find(list.begin(), list.end(), entry) != list.end()) return true;
    if (static_cast<int64_t>(list.size()) >= limits::SEARCH_LIST_ENTRIES) {
        logRefusalOnce(kind, static_cast<double>(list.size() + 1));
        return false;
    }
    list.insert(front ? list.begin() : list.end(), entry);
    forgetMisses();
    return true;
}

bool FileUtils::takeCandidate() {
    if (_candidatesLeft > 0) {
        --_candidatesLeft;
        return true;
    }
    logRefusalOnce(CANDIDATES, static_cast<double>(limits::SEARCH_CANDIDATES + 1));
    return false;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    _defaultResRootPath = path;
    forgetMisses();
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    if (!acceptableEntry(searchpath)) return;
    // Unlike setSearchPaths, an alias keeps the root prefix here.
    std::string prefix = isAbsolutePath(searchpath) ? std::string() : _defaultResRootPath;
    std::string alias = ResourceNameMapping::mapLookup(ResourceNameMapping::hashedName(searchpath));
    addEntry(_searchPathArray, withTrailingSlash(prefix + (alias.empty() ? searchpath : alias)), front, PATHS);
}

bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

std::string FileUtils::getFileNameOfPath(const std::string& path) const {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileUtils::getDirectoryOfPath(const std::string& path) const {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void FileUtils::purgeCachedEntries() {
    _fullPathCache.clear();
    forgetMisses();
}

Data FileUtils::readWholeFile(const std::string& filename, ReadMode mode) {
    if (filename.empty()) return Data();
    const bool text = mode == ReadMode::Text;
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return Data();

    size_t count = 0;
    unsigned char* buffer = readRegularFile(getSuitableFOpen(fullPath), text ? "rt" : "rb", text, &count);
    if (buffer && count > 0 && filename.find(".ini") == std::string::npos) {
        XXTEAUtil* cipher = XXTEAUtil::getInstance();
        if (cipher->isEncrypted(buffer, static_cast<ssize_t>(count))) {
            ssize_t plainLength = 0;
            unsigned char* plain = cipher->decrypt(buffer, static_cast<ssize_t>(count), &plainLength);
            std::free(buffer);
            buffer = plain;
            count = plain ? static_cast<size_t>(plainLength) : 0;
        }
    }
    Data data;
    if (buffer && count > 0)
        data.fastSet(buffer, static_cast<ssize_t>(count));
    else
        std::free(buffer);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = readWholeFile(filename, ReadMode::Text);
    if (data.isNull()) return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return readWholeFile(filename, ReadMode::Binary); }

Data FileUtils::getDataFromFileAsText(const std::string& filename) { return readWholeFile(filename, ReadMode::Text); }

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    ssize_t ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    if (filename.empty() || !mode) return nullptr;
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return nullptr;
    size_t count = 0;
    unsigned char* buffer = readRegularFile(getSuitableFOpen(fullPath), mode, false, &count);
    *size = static_cast<ssize_t>(count);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    ssize_t ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    if (zipFilePath.empty() || !isSafeMemberName(filename)) return nullptr;
    struct stat archive;
    if (stat(zipFilePath.c_str(), &archive) != 0 || !S_ISREG(archive.st_mode)) return nullptr;

    unzFile zip = unzOpen64(zipFilePath.c_str());
    if (!zip) return nullptr;
    unsigned char* buffer = nullptr;
    unz_file_info64 info;
    if (locateMember(zip, filename, &info) && unzOpenCurrentFile(zip) == UNZ_OK)
        buffer = readCurrentMember(zip, info, static_cast<long long>(archive.st_size), size);
    unzClose(zip);
    return buffer;
}

std::string FileUtils::searchCandidate(const std::string& candidate, const std::string& cacheKey) {
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            if (!takeCandidate()) return std::string();
            std::string fullPath = getPathForFilename(candidate, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache[cacheKey] = fullPath;
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::searchFallbacks(const std::string& filename) {
    const std::string directory = getDirectoryOfPath(filename);
    const std::string file = getFileNameOfPath(filename);
    std::string found = searchCandidate(ResourceNameMapping::hashedFileCandidate(filename, directory, file), filename);
    if (found.empty()) found = searchCandidate(ResourceNameMapping::mappedFolderCandidate(directory, file), filename);
    if (found.empty()) found = searchCandidate(ResourceNameMapping::mappedComponentsCandidate(filename), filename);
    return found;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return filename;
    forgetRemoved();
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;
    // Read before the search: a file that appears while it runs changes the generation after it.
    const uint64_t generation = s_filesGeneration.load(std::memory_order_acquire);
    if (generation != _missingGeneration) {
        _missing.clear();
        _missingGeneration = generation;
    }
    if (_missing.count(filename)) return std::string();

    _candidatesLeft = limits::SEARCH_CANDIDATES;
    std::string found = searchCandidate(getNewFilename(filename), filename);
    if (found.empty()) found = searchFallbacks(filename);
    // A miss is not reported, whatever isPopupNotify says; it is remembered until something changes.
    if (found.empty()) {
        if (_missing.size() >= kMostMissingNames) _missing.clear();
        _missing.insert(filename);
    }
    return found;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    _fullPathCache.clear();
    forgetMisses();
    _filenameLookupDict = filenameLookupDict;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    return getDirectoryOfPath(relativeFile) + getNewFilename(filename);
}

namespace {

// The entry every list of its kind ends with when the given ones lack it, in the last place even when the
// given ones filled the list.
void appendKept(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) != list.end()) return;
    if (static_cast<int64_t>(list.size()) >= limits::SEARCH_LIST_ENTRIES) list.pop_back();
    list.push_back(entry);
}

} // namespace

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    forgetMisses();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const std::string& order : searchResolutionsOrder) {
        if (!acceptableEntry(order)) continue;
        if (!addEntry(_searchResolutionsOrderArray, withTrailingSlash(order), false, ORDERS)) break;
        if (order.empty()) hasEmpty = true;
    }
    if (!hasEmpty) appendKept(_searchResolutionsOrderArray, "");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    if (!acceptableEntry(order)) return;
    addEntry(_searchResolutionsOrderArray, withTrailingSlash(order), front, ORDERS);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const { return _searchResolutionsOrderArray; }

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    // Games that ask for the "csb2" folder (by name or by its alias) get the whole fixed list of folders.
    // An empty alias forces nothing, so a plain "/" entry stays what it is.
    const std::string alias = ResourceNameMapping::csb2Alias();
    bool forced = false;
    for (const std::string& entry : searchPaths) {
        if (entry == "csb2" || entry == "csb2/" || (!alias.empty() && entry == alias)) {
            forced = true;
            break;
        }
    }
    static const std::vector<std::string> kForcedPaths = {"csb2", "res2", "csb", "res", ""};
    const std::vector<std::string>& used = forced ? kForcedPaths : searchPaths;

    _fullPathCache.clear();
    forgetMisses();
    _searchPathArray.clear();
    bool rootPresent = false;
    for (const std::string& entry : used) {
        if (!acceptableEntry(entry)) continue;
        std::string path = withTrailingSlash(isAbsolutePath(entry) ? entry : _defaultResRootPath + entry);
        std::string entryAlias = ResourceNameMapping::mapLookup(ResourceNameMapping::hashedName(entry));
        if (!addEntry(_searchPathArray, entryAlias.empty() ? path : entryAlias + "/", false, PATHS)) break;
        if (path == _defaultResRootPath) rootPresent = true;
    }
    if (!rootPresent) {
        std::string rootAlias = ResourceNameMapping::mapLookup(ResourceNameMapping::hashedName(_defaultResRootPath));
        appendKept(_searchPathArray, rootAlias.empty() ? _defaultResRootPath : rootAlias);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
    forgetMisses();
}

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) { return false; }

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(dataStr.data()), static_cast<ssize_t>(dataStr.size()));
    return writeDataToFile(data, fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    const size_t size = data.getSize() > 0 ? static_cast<size_t>(data.getSize()) : 0;
    return replaceFile(getSuitableFOpen(fullPath), data.getBytes(), size);
}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    return writePropertyList(Value(dict), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    return writePropertyList(Value(vecData), fullPath);
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const { return filenameUtf8; }

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) { return ValueVector(); }

bool FileUtils::isFileExist(const std::string& filename) {
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = filePath.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);
    forgetRemoved();
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) return isDirectoryExistInternal(cached->second);
    _candidatesLeft = limits::SEARCH_CANDIDATES;
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            if (!takeCandidate()) return false;
            std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                _fullPathCache[dirPath] = candidate;
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path) {
    if (isDirectoryExist(path)) return true;

    // Each level runs through its separator; a path without any separator is one level.
    std::vector<std::string> levels;
    size_t start = 0;
    for (;;) {
        size_t found = path.find_first_of("/\\", start);
        if (found == std::string::npos) {
            if (start < path.size()) levels.push_back(path.substr(start));
            break;
        }
        levels.push_back(path.substr(start, found - start + 1));
        start = found + 1;
    }

    std::string grown;
    for (const std::string& level : levels) {
        grown += level;
        DIR* dir = opendir(grown.c_str());
        if (dir) {
            closedir(dir);
            continue;
        }
        const bool made = mkdir(grown.c_str(), 0777) == 0;
        if (made) noteFilesChanged();
        if (!made && errno != EEXIST) return false;
    }
    // A level that already exists as a plain file makes mkdir answer EEXIST; only a real directory counts.
    return !grown.empty() && isDirectoryExistInternal(grown);
}

bool FileUtils::removeDirectory(const std::string& /*path*/) { return false; }

bool FileUtils::removeFile(const std::string& path) {
    // Under the rule: a link goes as a name; a mount point and a file open elsewhere stay.
    struct stat status;
    const bool removed = ::lstat(path.c_str(), &status) == 0 && removeOwnPath(path, Whose::ASKED);
    if (removed) noteFileRemoved(path);
    return removed;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    const bool renamed = renameOwnPath(oldfullpath, newfullpath, Whose::ASKED);
    if (renamed) {
        noteFileRemoved(oldfullpath);
        // What stood at the new name (a folder's contents included) is gone too.
        noteFileRemoved(newfullpath);
    } else
        noteFilesChanged();
    return renamed;
}

long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty()) return 0;
    }
    struct stat info;
    if (stat(fullPath.c_str(), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

std::string FileUtils::getNewFilename(const std::string& filename) const {
    auto found = _filenameLookupDict.find(filename);
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info;
    return stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    return getFullPathForDirectoryAndFilename(searchPath + getDirectoryOfPath(filename) + resolutionDirectory,
                                              getFileNameOfPath(filename));
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string fullPath = withTrailingSlash(directory) + filename;
    return isFileExistInternal(fullPath) ? fullPath : std::string();
}

} // namespace talvik2d
