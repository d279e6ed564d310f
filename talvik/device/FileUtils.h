#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/Data.h"
#include "runtime/Value.h"

namespace talvik2d {

// The one road by which the engine and the scripts find and read files: relative names are resolved over
// search paths and resolution directories (then the hashed-name fallbacks), answers are cached, whole files
// are read with signed content decrypted. Abstract; the platform back-end answers the existence questions.
// Main thread only, except whole-file reads of absolute paths and noteFilesChanged.
// Both lists hold each entry once and at most limits::SEARCH_LIST_ENTRIES of them; one lookup makes at most
// limits::SEARCH_CANDIDATES existence tests. A name not found is remembered as missing until the lists, the
// lookup dictionary or the files change (any write, rename or new folder the engine makes), or the cache
// is purged; a name found is forgotten when the engine removes or moves away what it was found at.
class FileUtils {
public:
    // The process-wide instance, created by the platform back-end on first use; null when its init fails.
    static FileUtils* getInstance();
    static void destroyInstance();
    // Deletes the current instance and installs the given one (which may be null).
    static void setDelegate(FileUtils* delegate);

    // The game's resource root, given once at start-up: search paths that every instance getInstance
    // makes from now on starts with (the current one takes them at once), so an instance recreated after
    // destroyInstance still finds the game. The first (the game's folder) is also the instance's default
    // resource root, to which relative search paths are joined. Empty (the default) leaves fresh instances
    // with fresh lists.
    static void setStartupSearchPaths(const std::vector<std::string>& searchPaths);
    static const std::vector<std::string>& getStartupSearchPaths();

    // Every write, rename or folder the engine makes, here or elsewhere, ends with this (any thread): the
    // names remembered as missing are looked up again.
    static void noteFilesChanged();
    // A file or folder the engine removed or moved away (any thread): the names found there, and below
    // it, are looked up again. Also notes the files changed.
    static void noteFileRemoved(const std::string& path);

    // Stored unchanged: no "/" added, nothing re-resolved, the cache kept.
    void setDefaultResourceRootPath(const std::string& path);
    // Adds a search path with the resource-name aliasing rules; the cache of names found is kept. A path
    // already in the list stays where it is.
    void addSearchPath(const std::string& path, bool front = false);

    virtual ~FileUtils();

    virtual std::string getFileNameOfPath(const std::string& path) const;
    virtual std::string getDirectoryOfPath(const std::string& path) const;
    virtual void purgeCachedEntries();

    // Whole-file reads; signed content is decrypted unless the requested name contains ".ini".
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // Text read: a NUL follows the bytes, not counted in the size.
    virtual Data getDataFromFileAsText(const std::string& filename);

    // The stored bytes (never decrypted) in a malloc'd buffer the caller frees; null with *size 0 on failure.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One member of a zip archive (opened by its unresolved path), never decrypted; null with *size 0 on
    // failure, for member names that could step outside the archive ("..", absolute) and for damaged members.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    virtual std::string fullPathForFilename(const std::string& filename);
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    virtual std::string getWritablePath() const = 0;
    // Name to full path, as resolved so far.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    // XML property lists, written atomically; true only when the file was written.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename);
    // From the last "." of the whole path to the end, dot included, lower-cased; empty without a dot.
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath);
    virtual bool createDirectory(const std::string& path);
    virtual bool removeDirectory(const std::string& path);
    virtual bool removeFile(const std::string& path);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // Bytes of the file; 0 when a relative name is not found, -1 when its status cannot be read.
    virtual long getFileSize(const std::string& filepath);

protected:
    FileUtils();

    virtual bool init();
    // The start-up search paths and their root, when any were given.
    void takeStartupSearchPaths();
    // The lookup dictionary's name for the file, else the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;
    static std::vector<std::string> s_startupSearchPaths;

private:
    enum class ReadMode { Text, Binary };
    enum Refusal : unsigned { PATHS = 1, ORDERS = 2, ENTRY_BYTES = 4, CANDIDATES = 8 };

    Data readWholeFile(const std::string& filename, ReadMode mode);
    // Every search path with every resolution directory, while the lookup's candidates last; the hit is
    // cached under cacheKey.
    std::string searchCandidate(const std::string& candidate, const std::string& cacheKey);
    // Whether one more existence test is within the lookup's bound (the refusal logged once).
    bool takeCandidate();
    // Adds the entry unless it is there already; false when the list is full (logged once).
    bool addEntry(std::vector<std::string>& list, const std::string& entry, bool front, Refusal kind);
    // Whether an entry given by a script is short enough to name anything (logged once otherwise).
    bool acceptableEntry(const std::string& given);
    void logRefusalOnce(Refusal kind, double count);
    void forgetMisses();
    // The hashed-name and name-map fallbacks, in their order.
    std::string searchFallbacks(const std::string& filename);
    // Drops the cached names whose path was removed since the last look.
    void forgetRemoved();

    // Names found missing since the files last changed; see noteFilesChanged.
    std::unordered_set<std::string> _missing;
    uint64_t _missingGeneration = 0;
    int64_t _candidatesLeft = 0;
    unsigned _refusalsLogged = 0;
    // The removals noted so far that this instance applied to its cache.
    uint64_t _removalsSeen = 0;
    static std::atomic<uint64_t> s_filesGeneration;
};

} // namespace talvik2d
