#include "extensions/assets-manager/Manifest.h"

#include <cstdio>
#include <limits>
#include <string>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "extensions/assets-manager/AssetPath.h"
#include "net/NetUrl.h"
#include "runtime/Json.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace extension {

namespace {

const JsonValue* member(const JsonValue& object, const char* key, JsonValue::Type type) {
    const JsonValue* value = object.find(key);
    return value && value->type() == type ? value : nullptr;
}

std::string withTrailingSlash(std::string text) {
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

// The state an asset object of a document reads as: its first "downloadState", when that is an int.
int stateOf(const JsonValue& asset) {
    const JsonValue* state = asset.find("downloadState");
    if (state && state->isInteger() && state->asInt64() >= std::numeric_limits<int32_t>::min() &&
        state->asInt64() <= std::numeric_limits<int32_t>::max())
        return static_cast<int>(state->asInt64());
    return 0;
}

Manifest::AssetEntry readAsset(const std::string& key, const JsonValue& value) {
    Manifest::AssetEntry entry;
    entry.path = key;
    if (const JsonValue* md5 = member(value, "md5", JsonValue::Type::STRING)) entry.md5 = md5->asString();
    if (const JsonValue* path = member(value, "path", JsonValue::Type::STRING)) entry.path = path->asString();
    if (const JsonValue* compressed = member(value, "compressed", JsonValue::Type::BOOL))
        entry.compressed = compressed->asBool();
    entry.state = stateOf(value);
    const JsonValue* size = value.find("size");
    if (size && size->isInteger() && size->asInt64() >= 0) entry.size = size->asInt64();
    return entry;
}

thread_local uint64_t passes = 0;

// Sets each asset object of the document to the state wanted(key) gives (null: left as it is), touching only those
// that read otherwise, so that what is written keeps every other byte as it was read. One walk of the document.
template <class Wanted> void setAssetStates(JsonValue& document, const Wanted& wanted) {
    ++passes;
    if (!document.isObject()) return;
    for (auto& top : document.mutableMembers()) {
        if (top.first != "assets") continue;
        if (!top.second.isObject()) return;
        for (auto& asset : top.second.mutableMembers()) {
            const int* state = asset.second.isObject() ? wanted(asset.first) : nullptr;
            if (!state || stateOf(asset.second) == *state) continue;
            // The first "downloadState" is the one read back, whatever type it held.
            JsonValue::Members& fields = asset.second.mutableMembers();
            bool set = false;
            for (auto& field : fields) {
                if (field.first == "downloadState") {
                    field.second = JsonValue::integer(*state);
                    set = true;
                    break;
                }
            }
            if (!set) fields.emplace_back("downloadState", JsonValue::integer(*state));
        }
        return; // a repeated "assets" key is read from its first occurrence
    }
}

} // namespace

uint64_t Manifest::wholeManifestPasses() { return passes; }

Manifest::Manifest(const std::string& manifestUrl) : _fileUtils(FileUtils::getInstance()), _json(new JsonValue()) {
    if (!manifestUrl.empty()) parse(manifestUrl);
}

Manifest::~Manifest() = default;

const Manifest::AssetEntry* Manifest::getAsset(const std::string& key) const {
    auto it = _assets.find(key);
    return it == _assets.end() ? nullptr : &it->second;
}

void Manifest::clearData() {
    _documentBehind = false;
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVer.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _engineVersion.clear();
        _versionLoaded = false;
        if (_loaded) {
            _assets.clear();
            _searchPaths.clear();
            _loaded = false;
        }
    }
}

void Manifest::readDocument(const std::string& path) {
    if (!_fileUtils || !_fileUtils->isFileExist(path)) {
        readText(std::string(), path);
        return;
    }
    readText(_fileUtils->getStringFromFile(path), path);
}

void Manifest::readText(const std::string& text, const std::string& path) {
    clearData();
    *_json = JsonValue();
    if (text.empty()) return;
    if (text.size() > kMaxFileBytes) {
        log("Manifest: %s is larger than %zu bytes, not read", path.c_str(), kMaxFileBytes);
        return;
    }
    std::string error;
    if (!parseJson(text, _json.get(), &error)) *_json = JsonValue();
}

void Manifest::parse(const std::string& manifestUrl) {
    readDocument(manifestUrl);
    readKeysOf(manifestUrl);
}

void Manifest::parseText(const std::string& text, const std::string& manifestUrl) {
    readText(text, manifestUrl);
    readKeysOf(manifestUrl);
}

void Manifest::readKeysOf(const std::string& manifestUrl) {
    ++passes;
    if (!_json->isObject()) return;
    const size_t slash = manifestUrl.find_last_of("/\\");
    if (slash != std::string::npos) _manifestRoot = manifestUrl.substr(0, slash + 1);
    readAllKeys(*_json);
}

void Manifest::parseVersionFile(const std::string& versionUrl) {
    readDocument(versionUrl);
    if (_json->isObject()) readVersionKeys(*_json);
}

void Manifest::readVersionKeys(const JsonValue& root) {
    if (const JsonValue* v = member(root, "remoteManifestUrl", JsonValue::Type::STRING))
        _remoteManifestUrl = v->asString();
    if (const JsonValue* v = member(root, "remoteVersionUrl", JsonValue::Type::STRING))
        _remoteVersionUrl = v->asString();
    if (const JsonValue* v = member(root, "version", JsonValue::Type::STRING)) _version = v->asString();
    if (const JsonValue* groups = member(root, "groupVersions", JsonValue::Type::OBJECT)) {
        for (const auto& m : groups->members()) {
            _groups.push_back(m.first);
            _groupVer.emplace(m.first, m.second.isString() ? m.second.asString() : std::string("0"));
        }
    }
    if (const JsonValue* v = member(root, "engineVersion", JsonValue::Type::STRING)) _engineVersion = v->asString();
    _versionLoaded = true;
}

void Manifest::readAllKeys(const JsonValue& root) {
    readVersionKeys(root);
    if (const JsonValue* v = member(root, "packageUrl", JsonValue::Type::STRING))
        _packageUrl = withTrailingSlash(v->asString());
    if (const JsonValue* assets = member(root, "assets", JsonValue::Type::OBJECT)) {
        for (const auto& m : assets->members()) _assets.emplace(m.first, readAsset(m.first, m.second));
    }
    if (const JsonValue* paths = member(root, "searchPaths", JsonValue::Type::ARRAY)) {
        for (const JsonValue& item : paths->items())
            if (item.isString()) _searchPaths.push_back(item.asString());
    }
    _loaded = true;
}

std::string Manifest::joinedSearchPath(const std::string& path) const {
    return _manifestRoot + withTrailingSlash(path);
}

std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> paths{_manifestRoot};
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        // A search path leaving the root would let a download shadow any file of the game.
        if (!it->empty() && !isSafeRelativePath(*it)) continue;
        paths.push_back(joinedSearchPath(*it));
    }
    return paths;
}

void Manifest::applySearchPaths() const {
    if (!_fileUtils) return;
    std::vector<std::string> paths = _fileUtils->getSearchPaths();
    paths.insert(paths.begin(), _manifestRoot);
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        if (!it->empty() && !isSafeRelativePath(*it)) continue;
        paths.insert(paths.begin(), joinedSearchPath(*it));
    }
    _fileUtils->setSearchPaths(paths);
}

bool Manifest::sameVersionAs(const Manifest* other) const {
    if (!other || _version != other->_version || _groups.size() != other->_groups.size()) return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        if (_groups[i] != other->_groups[i]) return false;
        auto mine = _groupVer.find(_groups[i]);
        auto theirs = other->_groupVer.find(_groups[i]);
        if (mine == _groupVer.end() || theirs == other->_groupVer.end() || mine->second != theirs->second) return false;
    }
    return true;
}

std::unordered_map<std::string, Manifest::AssetChange> Manifest::diffAgainst(const Manifest* newer) const {
    std::unordered_map<std::string, AssetChange> diff;
    if (!newer) return diff;
    ++passes;
    for (const auto& mine : _assets) {
        auto theirs = newer->_assets.find(mine.first);
        if (theirs == newer->_assets.end())
            diff.emplace(mine.first, AssetChange{mine.second, ChangeKind::DELETED});
        else if (mine.second.md5 != theirs->second.md5)
            diff.emplace(mine.first, AssetChange{theirs->second, ChangeKind::MODIFIED});
    }
    for (const auto& theirs : newer->_assets) {
        if (_assets.find(theirs.first) == _assets.end())
            diff.emplace(theirs.first, AssetChange{theirs.second, ChangeKind::ADDED});
    }
    return diff;
}

std::string Manifest::assetUrl(const std::string& assetPath) const {
    return _packageUrl + network::NetUrl::encodePath(assetPath);
}

void Manifest::collectResumeUnits(UpdateUnits& units) const {
    for (const auto& asset : _assets) {
        if (asset.second.state == static_cast<int>(AssetState::DONE)) continue;
        if (!isSafeRelativePath(asset.second.path)) continue;
        units.emplace(asset.first,
                      UpdateUnit{assetUrl(asset.second.path), _manifestRoot + asset.second.path, asset.first});
    }
}

void Manifest::markAssetState(const std::string& key, AssetState state) {
    auto it = _assets.find(key);
    if (it == _assets.end()) return;
    it->second.state = static_cast<int>(state);
    _documentBehind = true;
}

const JsonValue& Manifest::document() {
    if (_documentBehind) {
        _documentBehind = false;
        setAssetStates(*_json, [this](const std::string& key) -> const int* {
            auto it = _assets.find(key);
            return it == _assets.end() ? nullptr : &it->second.state;
        });
    }
    return *_json;
}

bool Manifest::saveDocument(const std::string& path) { return saveDocument(document(), path); }

bool Manifest::saveDocument(const JsonValue& document, const std::string& path) {
    ++passes;
    const std::string text = writeJson(document, 4) + "\n";
    // A fresh file renamed over the name: a link (of either kind) or a stale file there is replaced, never opened.
    if (!AtomicFile::replace(path, text.data(), text.size(), 0644)) {
        log("Manifest: saving %s failed", path.c_str());
        return false;
    }
    return true;
}

ResumeRecord::ResumeRecord(const JsonValue& document) : _document(new JsonValue(document)) { ++passes; }

ResumeRecord::~ResumeRecord() = default;

bool ResumeRecord::save(const std::string& path) {
    if (!_changed.empty()) {
        setAssetStates(*_document, [this](const std::string& key) -> const int* {
            auto it = _changed.find(key);
            return it == _changed.end() ? nullptr : &it->second;
        });
        _changed.clear();
    }
    return Manifest::saveDocument(*_document, path);
}

} // namespace extension
} // namespace talvik2d
