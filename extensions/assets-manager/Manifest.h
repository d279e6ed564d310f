#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

class FileUtils;
class JsonValue;

namespace extension {

// One file to download.
struct UpdateUnit {
    std::string srcUrl;
    std::string storagePath;
    std::string customId;
};
using UpdateUnits = std::unordered_map<std::string, UpdateUnit>;

// One version of the game's downloadable resources, read from a JSON manifest file.
class Manifest : public Ref {
public:
    enum class AssetState : int { NOT_STARTED = 0, DOWNLOADING = 1, DONE = 2 };
    enum class ChangeKind : int { ADDED = 0, DELETED = 1, MODIFIED = 2 };

    struct AssetEntry {
        std::string md5;
        std::string path;
        bool compressed = false;
        int state = 0;
        int64_t size = -1; // the bytes "size" gives; -1: not given
    };
    struct AssetChange {
        AssetEntry asset;
        ChangeKind type = ChangeKind::ADDED;
    };

    // Larger manifest and version files are refused unread.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    explicit Manifest(const std::string& manifestUrl = "");
    ~Manifest() override;

    void parse(const std::string& manifestUrl);
    void parseVersionFile(const std::string& versionUrl);
    // parse of the file's text, already read (at most kMaxFileBytes are taken); touches no file utilities, so a
    // manifest no other thread uses may be parsed on a worker.
    void parseText(const std::string& text, const std::string& manifestUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getVersion() const { return _version; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    // Where an asset of this manifest is fetched: its path percent-encoded as a URL's below the package URL.
    std::string assetUrl(const std::string& assetPath) const;
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVer; }
    const std::unordered_map<std::string, AssetEntry>& getAssetMap() const { return _assets; }
    const AssetEntry* getAsset(const std::string& key) const;

    // The manifest root, then the root joined with each search path from the last to the first.
    std::vector<std::string> getSearchPaths() const;
    // Puts root+p1, ..., root+pn, root in front of the file utilities' search paths.
    void applySearchPaths() const;

    bool sameVersionAs(const Manifest* other) const;
    // This manifest is the older one.
    std::unordered_map<std::string, AssetChange> diffAgainst(const Manifest* newer) const;
    // A unit for every asset not DONE whose path is safe; ids already in the map keep their unit.
    void collectResumeUnits(UpdateUnits& units) const;
    // Constant time: the document's "downloadState" values catch up with the entries at its next use.
    void markAssetState(const std::string& key, AssetState state);
    // The document as read, each asset's "downloadState" brought to its entry's state (one walk of the
    // document when states were marked since).
    const JsonValue& document();
    // Writes the document through a new file renamed over the old one; false (and a log line) on failure.
    bool saveDocument(const std::string& path);
    // saveDocument of a document copy: touches no manifest, any thread.
    static bool saveDocument(const JsonValue& document, const std::string& path);

    // How many times the calling thread has read, walked, copied or written a whole manifest (its parse, a diff, a
    // walk, copy or save of its document): none may fall on the game's thread while an update runs.
    static uint64_t wholeManifestPasses();

private:
    void readDocument(const std::string& path);
    void readText(const std::string& text, const std::string& path);
    // The keys of the document read, with the root of the file at manifestUrl.
    void readKeysOf(const std::string& manifestUrl);
    void clearData();
    void readVersionKeys(const JsonValue& root);
    void readAllKeys(const JsonValue& root);
    std::string joinedSearchPath(const std::string& path) const;

    bool _versionLoaded = false;
    bool _loaded = false;
    FileUtils* _fileUtils = nullptr;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVer;
    std::string _engineVersion;
    std::unordered_map<std::string, AssetEntry> _assets;
    std::vector<std::string> _searchPaths;
    std::unique_ptr<JsonValue> _json;
    bool _documentBehind = false; // states marked since the document last caught up
};

// The resume manifest as the workers keep it while the game's thread marks its assets: a copy of the document,
// made off that thread, and the asset states handed over since, which reach the copy at its next save. One thread
// at a time.
class ResumeRecord {
public:
    explicit ResumeRecord(const JsonValue& document);
    ~ResumeRecord();
    void setAssetState(const std::string& key, int state) { _changed[key] = state; }
    // Writes the document with every state set so far (Manifest::saveDocument).
    bool save(const std::string& path);

private:
    std::unique_ptr<JsonValue> _document;
    std::unordered_map<std::string, int> _changed; // since the last save
};

} // namespace extension
} // namespace talvik2d
