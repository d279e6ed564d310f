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
    void markAssetState(const std::string& key, AssetState state);
    // Writes the document through a new file renamed over the old one; false (and a log line) on failure.
    bool saveDocument(const std::string& path) const;
    // A copy of the document as it is now, for a save on another thread (saveDocument below).
    std::shared_ptr<const JsonValue> documentCopy() const;
    // saveDocument of a document copy: touches no manifest, any thread.
    static bool saveDocument(const JsonValue& document, const std::string& path);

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
    // Each asset key's objects in _json's "assets", made at the first mark.
    std::unordered_map<std::string, std::vector<JsonValue*>> _assetNodes;
    bool _assetNodesIndexed = false;
};

} // namespace extension
} // namespace talvik2d
