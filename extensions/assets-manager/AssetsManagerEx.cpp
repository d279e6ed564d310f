#include "extensions/assets-manager/AssetsManagerEx.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "device/FileUtils.h"
#include "extensions/assets-manager/AssetPath.h"
#include "extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "net/Downloader.h"
#include "net/NetUrl.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "runtime/MD5.h"

namespace fs = std::filesystem;

namespace talvik2d {
namespace extension {

using Code = EventAssetsManagerEx::EventCode;

namespace {

AssetsManagerEx::Settings& defaultSettings() {
    static AssetsManagerEx::Settings settings;
    return settings;
}

bool isHexDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The MD5 of a file as lower-case hex; empty when it cannot be read.
std::string fileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    MD5 md5;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        if (in.gcount() > 0) md5.update(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return std::string();
    return md5.finishHex();
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The downloader's partial file of a download into path.
std::string partialFile(const std::string& path) { return path + network::DownloaderHints().tempFileNameSuffix; }

// Makes path (without a trailing separator, which would resolve a link) a real folder of the manager's own. A
// link there, or a file, is removed as itself, never followed; links inside a folder kept from an earlier run
// are removed the same way. False when no folder can be made.
bool makeOwnFolder(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
        std::vector<fs::path> links;
        // The walk does not enter linked folders.
        for (auto it = fs::recursive_directory_iterator(path, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_symlink(error)) links.push_back(it->path());
        for (const fs::path& link : links) fs::remove(link, error);
        return true;
    }
    if (fs::exists(status)) fs::remove(path, error);
    fs::create_directory(path, error);
    return fs::is_directory(fs::symlink_status(path, error));
}

} // namespace

// What the unpacking task reads and writes; the manager touches none of it while the task runs.
struct AssetsManagerEx::UnpackJob {
    struct Archive {
        std::string key;
        std::string path;
        std::string relativeDir;
    };
    std::vector<Archive> archives;
    UnzipLimits limits;
    std::string failedPath;
    std::string failedKey;
    std::string why;
};

void AssetsManagerEx::setDefaultSettings(const Settings& settings) { defaultSettings() = settings; }

const AssetsManagerEx::Settings& AssetsManagerEx::getDefaultSettings() { return defaultSettings(); }

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager) manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(EventListenerAssetsManagerEx::nameFor(this)),
      _eventDispatcher(Director::getInstance()->getEventDispatcher()), _fileUtils(FileUtils::getInstance()),
      _settings(defaultSettings()), _manifestUrl(manifestUrl) {
    // Held: a script may keep the manager past its game's end, when the director lets the dispatcher go. Its
    // events then reach that game's dispatcher, which no listener is left on.
    safeRetain(_eventDispatcher);
    network::DownloaderHints hints;
    hints.caFile = _settings.caFile;
    hints.stallSeconds = _settings.stallSeconds;
    hints.stallBytesPerSecond = _settings.stallBytesPerSecond;
    _downloader = std::make_shared<network::Downloader>(hints);
    _downloader->onError = [this](const network::DownloadTask& task, int code, int internal,
                                  const std::string& message) { onDownloadError(task, code, internal, message); };
    _downloader->onProgress = [this](const network::DownloadTask& task, int64_t, int64_t received, int64_t expected) {
        onDownloadProgress(static_cast<double>(expected), static_cast<double>(received), task.url, task.identifier);
    };
    _downloader->onFileTaskSucceeded = [this](const network::DownloadTask& task) {
        onDownloadSuccess(task.url, task.storagePath, task.identifier);
    };
    if (storagePath.empty()) {
        // Everything would land in the working directory, beside whatever lives there.
        log("AssetsManagerEx: an empty storage path is refused");
        sendEvent(Code::LOCAL_MANIFEST_MISSING);
        return;
    }
    _storagePath = storagePath;
    if (_storagePath.back() != '/') _storagePath += '/';
    _fileUtils->createDirectory(_storagePath);
    _stagingPath = _storagePath + kStagingFolderName + "/";
    _cacheVersionPath = _storagePath + kVersionFileName;
    _cacheManifestPath = _storagePath + kCachedManifestName;
    _tempManifestPath = _storagePath + kTemporaryManifestName;
    _installManifestPath = _storagePath + kInstallingManifestName;
    finishPendingInstall(manifestUrl);
    createManifests();
}

AssetsManagerEx::~AssetsManagerEx() {
    _downloader->onError = nullptr;
    _downloader->onProgress = nullptr;
    _downloader->onFileTaskSucceeded = nullptr;
    releaseManifests();
    safeRelease(_eventDispatcher);
}

void AssetsManagerEx::releaseManifests() {
    if (_tempManifest && _tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
    if (_localManifest) _localManifest->release();
    if (_remoteManifest) _remoteManifest->release();
    _tempManifest = _localManifest = _remoteManifest = nullptr;
}

void AssetsManagerEx::sendEvent(Code code, const std::string& assetId, const std::string& message, int curleCode,
                                int curlmCode) {
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    // A listener may drop the last reference to the manager; it lives on to the end of the frame.
    retain();
    _eventDispatcher->dispatchEvent(&event);
    autorelease();
}

void AssetsManagerEx::createManifests() {
    _inited = true;
    _localManifest = new (std::nothrow) Manifest();
    if (_localManifest) chooseLocalManifest();
    _tempManifest = new (std::nothrow) Manifest();
    if (_tempManifest) {
        _tempManifest->parse(_tempManifestPath);
        if (!_tempManifest->isLoaded() && _fileUtils->isFileExist(_tempManifestPath))
            _fileUtils->removeFile(_tempManifestPath);
    }
    _remoteManifest = new (std::nothrow) Manifest();
    if (!_localManifest || !_tempManifest || !_remoteManifest) {
        _inited = false;
        releaseManifests();
    }
}

void AssetsManagerEx::chooseLocalManifest() {
    Manifest* cached = nullptr;
    if (_fileUtils->isFileExist(_cacheManifestPath)) {
        cached = new (std::nothrow) Manifest();
        if (cached) {
            cached->parse(_cacheManifestPath);
            if (!cached->isLoaded()) {
                _fileUtils->removeFile(_cacheManifestPath);
                cached->release();
                cached = nullptr;
            }
        }
    }
    _localManifest->parse(_manifestUrl);
    if (_localManifest->isLoaded()) {
        if (cached) {
            // Byte order: "1.10" sorts before "1.9", as the stored versions have always been compared.
            if (_localManifest->getVersion().compare(cached->getVersion()) > 0) {
                _fileUtils->removeDirectory(_storagePath);
                _fileUtils->createDirectory(_storagePath);
                cached->release();
            } else {
                _localManifest->release();
                _localManifest = cached;
            }
        }
        _localManifest->applySearchPaths();
    } else {
        if (cached) cached->release();
        localManifestMissing();
    }
}

void AssetsManagerEx::localManifestMissing() {
    // Named under the class the script made, once a call, and the listener hears the same line.
    const std::string message = _storagePath.empty() ? std::string("AssetsManager: an empty storage path is refused")
                                                     : "AssetsManager: cannot load " + _manifestUrl;
    log("%s", message.c_str());
    sendEvent(Code::LOCAL_MANIFEST_MISSING, "", message);
}

bool AssetsManagerEx::manifestUrlAllowed(const std::string& url) const {
    if (url.compare(0, 8, "https://") == 0) return true;
    if (url.compare(0, 7, "http://") != 0) return false; // the downloader speaks nothing else anyway
    if (_settings.allowPlainHttpManifests) return true;
    std::string authority = url.substr(7, url.find_first_of("/?#", 7) - 7);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return network::NetUrl::resolvesToLoopbackOnly(lowered(host));
}

void AssetsManagerEx::checkUpdate() {
    if (!_inited || !_localManifest->isLoaded()) {
        localManifestMissing();
        return;
    }
    switch (_updateState) {
    case State::NOT_CHECKED:
    case State::VERSION_PENDING:
        requestVersionFile();
        break;
    case State::UPDATE_NEEDED:
    case State::FAILED:
        sendEvent(Code::UPDATE_AVAILABLE);
        break;
    case State::UP_TO_DATE:
        sendEvent(Code::NO_UPDATE_NEEDED);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::update() {
    if (!_inited || !_localManifest->isLoaded()) {
        localManifestMissing();
        return;
    }
    _waitToUpdate = true;
    switch (_updateState) {
    case State::NOT_CHECKED:
        _updateState = State::VERSION_PENDING;
        requestVersionFile();
        break;
    case State::VERSION_PENDING:
        requestVersionFile();
        break;
    case State::VERSION_DOWNLOADED:
        readVersionFile();
        break;
    case State::MANIFEST_PENDING:
        requestManifestFile();
        break;
    case State::MANIFEST_DOWNLOADED:
        readManifestFile();
        break;
    case State::UPDATE_NEEDED:
    case State::FAILED:
        if (_remoteManifest->isLoaded()) {
            beginUpdate();
        } else {
            _waitToUpdate = true;
            _updateState = State::MANIFEST_PENDING;
            requestManifestFile();
        }
        break;
    case State::UPDATING:
    case State::UNZIPPING:
    case State::UP_TO_DATE:
        _waitToUpdate = false;
        break;
    default:
        break;
    }
}

void AssetsManagerEx::requestVersionFile() {
    if (_updateState != State::NOT_CHECKED && _updateState != State::VERSION_PENDING) return;
    const std::string& url = _localManifest->getVersionFileUrl();
    if (url.empty()) {
        _updateState = State::MANIFEST_PENDING;
        requestManifestFile();
        return;
    }
    if (!manifestUrlAllowed(url)) {
        sendEvent(Code::MANIFEST_DOWNLOAD_FAILED, "@version", "Refused to fetch the version file over plain http");
        _updateState = State::NOT_CHECKED;
        return;
    }
    _updateState = State::VERSION_DOWNLOADING;
    _downloader->createFileTask(url, _cacheVersionPath, "@version", _settings.maxManifestBytes);
}

void AssetsManagerEx::readVersionFile() {
    if (_updateState != State::VERSION_DOWNLOADED) return;
    _remoteManifest->parseVersionFile(_cacheVersionPath);
    if (!_remoteManifest->isVersionLoaded()) {
        _updateState = State::MANIFEST_PENDING;
        requestManifestFile();
    } else if (answerVersion() && _waitToUpdate && _updateState == State::UPDATE_NEEDED) {
        _updateState = State::MANIFEST_PENDING;
        requestManifestFile();
    }
}

bool AssetsManagerEx::answerVersion() {
    if (_remoteManifest->sameVersionAs(_localManifest)) {
        _updateState = State::UP_TO_DATE;
        sendEvent(Code::NO_UPDATE_NEEDED);
        return false;
    }
    _updateState = State::UPDATE_NEEDED;
    sendEvent(Code::UPDATE_AVAILABLE);
    return true;
}

void AssetsManagerEx::requestManifestFile() {
    if (_updateState != State::MANIFEST_PENDING) return;
    const std::string& url = _localManifest->getManifestFileUrl();
    if (url.empty()) {
        sendEvent(Code::MANIFEST_DOWNLOAD_FAILED);
        _updateState = State::NOT_CHECKED;
        return;
    }
    if (!manifestUrlAllowed(url)) {
        sendEvent(Code::MANIFEST_DOWNLOAD_FAILED, "@manifest", "Refused to fetch the manifest over plain http");
        _updateState = State::NOT_CHECKED;
        return;
    }
    _updateState = State::MANIFEST_DOWNLOADING;
    _downloader->createFileTask(url, _tempManifestPath, "@manifest", _settings.maxManifestBytes);
}

void AssetsManagerEx::readManifestFile() {
    if (_updateState != State::MANIFEST_DOWNLOADED) return;
    _remoteManifest->parse(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        sendEvent(Code::MANIFEST_PARSE_FAILED);
        _updateState = State::NOT_CHECKED;
    } else if (answerVersion() && _waitToUpdate) {
        beginUpdate();
    }
}

static double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AssetsManagerEx::saveTemporaryManifest() {
    if (_tempManifest) _tempManifest->saveDocument(_tempManifestPath);
    _temporaryManifestSavedAt = steadySeconds();
}

void AssetsManagerEx::saveTemporaryManifestSoon() {
    // Rewriting the whole manifest after every asset made thousands of small assets crawl; the staged files
    // themselves tell a resumed run which assets are done.
    if (steadySeconds() - _temporaryManifestSavedAt >= _settings.temporaryManifestSeconds) saveTemporaryManifest();
}

void AssetsManagerEx::beginUpdate() {
    if (_updateState != State::UPDATE_NEEDED) return;
    _updateState = State::UPDATING;
    _failedUnits.clear();
    _downloadUnits.clear();
    _totalToDownload = _totalWaitToDownload = 0;
    _totalSize = 0;
    _sizeCollected = 0;
    _percent = _percentByFile = 0;
    _downloadedSize.clear();
    _totalEnabled = false;

    const bool resuming = _tempManifest->isLoaded() && _tempManifest->sameVersionAs(_remoteManifest);
    if (!resuming) {
        if (_tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
        _tempManifest = _remoteManifest;
        // Files of an older unfinished update must never be installed with this one. Without the separator: a
        // link there goes as a link, and what it points to stays.
        std::error_code ignored;
        fs::remove_all(_storagePath + kStagingFolderName, ignored);
    }
    if (!makeOwnFolder(_storagePath + kStagingFolderName))
        log("AssetsManagerEx: cannot make the staging folder %s", _stagingPath.c_str());
    const auto diff = _localManifest->diffAgainst(_remoteManifest);
    const std::string& packageUrl = _remoteManifest->getPackageUrl();
    for (const auto& change : diff) {
        if (change.second.type == Manifest::ChangeKind::DELETED) continue; // applied at the install
        const std::string& path = change.second.asset.path;
        if (!isSafeRelativePath(path)) {
            log("AssetsManagerEx: asset %s has an unsafe path, skipped", change.first.c_str());
            continue;
        }
        const std::string staged = _stagingPath + path;
        if (resuming) {
            const Manifest::AssetEntry* saved = _tempManifest->getAsset(change.first);
            std::string why;
            // A staged file exists only once its download ended; one matching its digest is done even when
            // the run that fetched it ended before writing that down.
            const bool markedDone = saved && saved->state == static_cast<int>(Manifest::AssetState::DONE);
            if ((markedDone || isHexDigest(change.second.asset.md5)) &&
                verifyAsset(change.second.asset, staged, &why)) {
                if (!markedDone) _tempManifest->markAssetState(change.first, Manifest::AssetState::DONE);
                continue;
            }
            if (saved && saved->state != static_cast<int>(Manifest::AssetState::NOT_STARTED))
                _tempManifest->markAssetState(change.first, Manifest::AssetState::NOT_STARTED);
        }
        _fileUtils->createDirectory(parentDirectory(staged));
        _downloadUnits.emplace(change.first, UpdateUnit{packageUrl + path, staged, change.first});
    }
    if (!resuming) {
        for (const auto& asset : _remoteManifest->getAssetMap())
            if (diff.find(asset.first) == diff.end())
                _tempManifest->markAssetState(asset.first, Manifest::AssetState::DONE);
    }
    saveTemporaryManifest();
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    startUnitDownloads();
    char message[160];
    std::snprintf(message, sizeof message,
                  resuming ? "Resuming from previous unfinished update, %d files remains to be finished."
                           : "Start to update %d files from remote package.",
                  _totalToDownload);
    sendEvent(Code::PROGRESS, "", message);
    if (_totalToDownload == 0 && _updateState == State::UPDATING) finishUnits();
    _waitToUpdate = false;
}

void AssetsManagerEx::startUnitDownloads() {
    // Copied: a download that fails at once reports while the loop still runs.
    const UpdateUnits units = _downloadUnits;
    for (const auto& unit : units)
        _downloader->createFileTask(unit.second.srcUrl, unit.second.storagePath, unit.second.customId,
                                    assetBound(unit.second.customId));
}

uint64_t AssetsManagerEx::assetBound(const std::string& id) const {
    const Manifest::AssetEntry* asset = _remoteManifest ? _remoteManifest->getAsset(id) : nullptr;
    if (!asset || asset->size < 0) return _settings.maxAssetBytes;
    // 0 is no bound to the downloader; an empty asset refuses its first byte all the same.
    return std::max<uint64_t>(static_cast<uint64_t>(asset->size), 1);
}

bool AssetsManagerEx::verifyAsset(const Manifest::AssetEntry& entry, const std::string& file, std::string* why) const {
    if (!isHexDigest(entry.md5)) {
        if (_settings.allowUnverifiedAssets) return fs::is_regular_file(file);
        *why = "its md5 is not a digest, so it cannot be checked";
        return false;
    }
    const std::string digest = fileDigest(file);
    if (digest.empty()) {
        *why = "the downloaded file cannot be read";
        return false;
    }
    if (digest != lowered(entry.md5)) {
        *why = "the downloaded file does not match its md5";
        return false;
    }
    return true;
}

void AssetsManagerEx::onDownloadProgress(double total, double downloaded, const std::string&,
                                         const std::string& customId) {
    if (customId == "@version" || customId == "@manifest") {
        if (total <= 0) return; // no length given: no percentage to tell
        _percent = static_cast<float>(100 * downloaded / total);
        sendEvent(Code::PROGRESS, customId);
        return;
    }
    double sum = 0;
    bool known = false;
    for (auto& entry : _downloadedSize) {
        if (entry.first == customId) {
            entry.second = downloaded;
            known = true;
        }
        sum += entry.second;
    }
    if (!known) {
        _tempManifest->markAssetState(customId, Manifest::AssetState::DOWNLOADING);
        _downloadedSize.emplace(customId, downloaded);
        if (total > 0) {
            _totalSize += total;
            if (++_sizeCollected == _totalToDownload) _totalEnabled = true;
        }
    }
    if (_totalEnabled && _updateState == State::UPDATING && _totalSize > 0) {
        const float current = static_cast<float>(100 * sum / _totalSize);
        if (static_cast<int>(current) != static_cast<int>(_percent)) {
            _percent = current;
            sendEvent(Code::PROGRESS, customId);
        }
    }
}

void AssetsManagerEx::onDownloadSuccess(const std::string&, const std::string& storagePath,
                                        const std::string& customId) {
    if (customId == "@version") {
        _updateState = State::VERSION_DOWNLOADED;
        readVersionFile();
        return;
    }
    if (customId == "@manifest") {
        _updateState = State::MANIFEST_DOWNLOADED;
        readManifestFile();
        return;
    }
    if (const Manifest::AssetEntry* asset = _remoteManifest->getAsset(customId)) {
        std::string why;
        if (!verifyAsset(*asset, storagePath, &why)) {
            // Never keep, unpack or install bytes that are not the ones the manifest names.
            removeQuietly(storagePath);
            removeQuietly(partialFile(storagePath));
            log("AssetsManagerEx: %s refused: %s", customId.c_str(), why.c_str());
            assetFailed(customId, "Asset " + customId + " refused: " + why, network::Downloader::ERROR_FILE_OP_FAILED,
                        0);
            return;
        }
        _tempManifest->markAssetState(customId, Manifest::AssetState::DONE);
        saveTemporaryManifestSoon();
    }
    if (_downloadUnits.count(customId)) {
        --_totalWaitToDownload;
        _percentByFile =
            100.0f * static_cast<float>(_totalToDownload - _totalWaitToDownload) / static_cast<float>(_totalToDownload);
        sendEvent(Code::PROGRESS);
    }
    sendEvent(Code::ASSET_DOWNLOADED, customId);
    _failedUnits.erase(customId);
    if (_totalWaitToDownload <= 0 && _updateState == State::UPDATING) finishUnits();
}

void AssetsManagerEx::assetFailed(const std::string& id, const std::string& message, int errorCode,
                                  int errorCodeInternal) {
    auto unit = _downloadUnits.find(id);
    if (unit != _downloadUnits.end()) {
        --_totalWaitToDownload;
        _failedUnits.emplace(id, unit->second);
    }
    _tempManifest->markAssetState(id, Manifest::AssetState::NOT_STARTED);
    sendEvent(Code::ASSET_DOWNLOAD_FAILED, id, message, errorCode, errorCodeInternal);
    if (_totalWaitToDownload <= 0 && _updateState == State::UPDATING) finishUnits();
}

void AssetsManagerEx::onDownloadError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                      const std::string& message) {
    // A failed transfer's partial file goes at once: on a small disk it would hold the room the game needs, and
    // a server that answered with too much or the wrong bytes is not resumed from.
    if (!task.storagePath.empty()) removeQuietly(partialFile(task.storagePath));
    if (task.identifier == "@version") {
        _updateState = State::MANIFEST_PENDING;
        requestManifestFile();
        return;
    }
    if (task.identifier == "@manifest") {
        sendEvent(Code::MANIFEST_DOWNLOAD_FAILED, "@manifest", message, errorCode, errorCodeInternal);
        _updateState = State::NOT_CHECKED;
        return;
    }
    assetFailed(task.identifier, message, errorCode, errorCodeInternal);
}

void AssetsManagerEx::finishUnits() {
    if (_failedUnits.empty()) {
        updateSucceed();
        return;
    }
    saveTemporaryManifest();
    _updateState = State::FAILED;
    sendEvent(Code::UPDATE_FAILED);
}

void AssetsManagerEx::updateSucceed() {
    _updateState = State::UNZIPPING;
    auto job = std::make_shared<UnpackJob>();
    job->limits = _settings.unzip;
    for (const auto& change : _localManifest->diffAgainst(_remoteManifest)) {
        const Manifest::AssetEntry& asset = change.second.asset;
        if (change.second.type == Manifest::ChangeKind::DELETED || !asset.compressed) continue;
        if (!isSafeRelativePath(asset.path)) continue;
        const size_t slash = asset.path.find_last_of("/\\");
        job->archives.push_back(
            UnpackJob::Archive{change.first, _stagingPath + asset.path,
                               slash == std::string::npos ? std::string() : asset.path.substr(0, slash + 1)});
    }
    auto task = [job]() {
        for (const UnpackJob::Archive& archive : job->archives) {
            std::error_code missing;
            if (!fs::exists(archive.path, missing)) continue; // unpacked before an interruption
            if (!unzipArchive(archive.path, parentDirectory(archive.path) + "/", archive.relativeDir, job->limits,
                              &job->why)) {
                job->failedPath = archive.path;
                job->failedKey = archive.key;
                return;
            }
            removeQuietly(archive.path);
        }
    };
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    if (!pool) {
        task();
        onUnpacked(*job);
        return;
    }
    // The completion holds the manager until it ran, or until it is dropped unrun (the tasks stopped, the
    // game ended): the manager goes then, unheard.
    retain();
    pool->enqueue(
        AsyncTaskPool::TaskKind::UNPACKING, [self = OwnedRef<AssetsManagerEx>(this), job] { self->onUnpacked(*job); },
        std::move(task));
}

void AssetsManagerEx::onUnpacked(const UnpackJob& done) {
    FileUtils::noteFilesChanged();
    if (!done.failedPath.empty()) {
        log("AssetsManagerEx: %s: %s", done.failedPath.c_str(), done.why.c_str());
        // The archive is fetched again by downloadFailedAssets; the old version stays in place.
        removeQuietly(done.failedPath);
        _tempManifest->markAssetState(done.failedKey, Manifest::AssetState::NOT_STARTED);
        saveTemporaryManifest();
        const Manifest::AssetEntry* asset = _remoteManifest->getAsset(done.failedKey);
        if (asset)
            _failedUnits.emplace(done.failedKey, UpdateUnit{_remoteManifest->getPackageUrl() + asset->path,
                                                            done.failedPath, done.failedKey});
        _updateState = State::FAILED;
        sendEvent(Code::UNZIP_FAILED, "", "Unable to decompress file " + done.failedPath);
    } else {
        install();
    }
}

namespace {

// What an install changed in the storage, in order, so a file that cannot be placed undoes all of it.
class InstallSteps {
public:
    // previous: the previous-version folder, without a trailing separator.
    InstallSteps(std::string storage, std::string previous)
        : _storage(std::move(storage)), _previous(std::move(previous)) {}

    // Moves the staged file to the storage's relative path. What stands in the way is what the new version
    // replaces: an old file where it needs a folder, an old folder (or link) where it puts a file. Those are
    // moved into the previous-version folder, never out of the storage. False with the reason in why.
    bool place(const fs::path& staged, const std::string& relative, std::string* why) {
        std::error_code error;
        std::string path = _storage;
        const size_t slash = relative.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
        for (size_t start = 0; start < parent.size();) {
            size_t end = parent.find('/', start);
            if (end == std::string::npos) end = parent.size();
            path.append(parent, start, end - start);
            start = end + 1;
            const fs::file_status status = fs::symlink_status(path, error);
            if (fs::is_directory(status)) {
                path += '/';
                continue;
            }
            if (fs::exists(status) && !moveAside(path, why)) return false;
            if (!fs::create_directory(path, error)) return failed(path, error, why);
            _steps.push_back({Step::MADE_FOLDER, path, ""});
            path += '/';
        }
        const std::string target = _storage + relative;
        if (fs::exists(fs::symlink_status(target, error)) && !moveAside(target, why)) return false;
        fs::rename(staged, target, error);
        if (error) return failed(target, error, why);
        _steps.push_back({Step::MOVED, staged.string(), target});
        return true;
    }

    // Puts back what place moved and removes the folders it made, last first.
    void undo() {
        std::error_code error;
        for (auto step = _steps.rbegin(); step != _steps.rend(); ++step) {
            if (step->kind == Step::MADE_FOLDER) {
                fs::remove(step->from, error);
                continue;
            }
            fs::rename(step->to, step->from, error);
            if (error) log("AssetsManagerEx: cannot put back %s: %s", step->from.c_str(), error.message().c_str());
        }
        _steps.clear();
        fs::remove_all(_previous, error);
    }

private:
    struct Step {
        enum Kind { MOVED, MADE_FOLDER } kind;
        std::string from;
        std::string to;
    };

    bool moveAside(const std::string& path, std::string* why) {
        std::error_code error;
        // What the new version replaces moves only into a real folder of the storage's own, never through a link.
        if (!_previousMade && !makeOwnFolder(_previous)) {
            *why = std::string(kPreviousFolderName) + ": cannot be made a folder";
            return false;
        }
        _previousMade = true;
        const std::string aside = _previous + "/" + path.substr(_storage.size());
        // Left by an install that was interrupted and finished later.
        fs::remove_all(aside, error);
        fs::create_directories(fs::path(aside).parent_path(), error);
        fs::rename(path, aside, error);
        if (error) return failed(path, error, why);
        _steps.push_back({Step::MOVED, path, aside});
        return true;
    }

    bool failed(const std::string& path, const std::error_code& error, std::string* why) const {
        *why = path.substr(_storage.size()) + ": " + error.message();
        return false;
    }

    std::string _storage;
    std::string _previous;
    bool _previousMade = false;
    std::vector<Step> _steps;
};

} // namespace

bool AssetsManagerEx::commitStaged(const Manifest* older, const Manifest* newer, std::string* why) {
    std::error_code error;
    InstallSteps steps(_storagePath, _storagePath + kPreviousFolderName);
    const std::string staging = _storagePath + kStagingFolderName;
    const fs::file_status stagingStatus = fs::symlink_status(staging, error);
    if (fs::is_symlink(stagingStatus)) {
        // Not the files this update verified: the link goes, and the next update fetches them again.
        fs::remove(staging, error);
        *why = std::string(kStagingFolderName) + ": a link, not the staged files";
        return false;
    }
    if (fs::is_directory(stagingStatus)) {
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(_stagingPath, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
        }
        if (error) {
            *why = "the staged files cannot be listed: " + error.message();
            return false;
        }
        // In name order, whatever order the folder lists them in: an install places (and a failed one puts back)
        // the same steps on every file system.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string relative = fs::relative(file, _stagingPath, error).generic_string();
            if (error || !isSafeRelativePath(relative)) continue;
            if (!steps.place(file, relative, why)) {
                // Every file or none: the old version stays whole and the manifest stays where it was.
                steps.undo();
                return false;
            }
        }
    }
    if (older && newer) {
        for (const auto& change : older->diffAgainst(newer)) {
            if (change.second.type != Manifest::ChangeKind::DELETED) continue;
            if (!isSafeRelativePath(change.second.asset.path)) continue;
            removeQuietly(_storagePath + change.second.asset.path);
        }
    }
    if (std::rename(_installManifestPath.c_str(), _cacheManifestPath.c_str()) != 0)
        log("AssetsManagerEx: cannot make %s the cached manifest", _installManifestPath.c_str());
    fs::remove_all(staging, error);
    fs::remove_all(_storagePath + kPreviousFolderName, error);
    return true;
}

bool AssetsManagerEx::commitOrResume(const Manifest* older, const Manifest* newer) {
    std::string why;
    const bool committed = commitStaged(older, newer, &why);
    FileUtils::noteFilesChanged();
    if (committed) return true;
    log("AssetsManagerEx: cannot install %s; the version before stays", why.c_str());
    // The staged files are all verified: the next update resumes with them and tries the install again.
    if (std::rename(_installManifestPath.c_str(), _tempManifestPath.c_str()) != 0) removeQuietly(_installManifestPath);
    _installFailure = "Cannot install " + why;
    return false;
}

void AssetsManagerEx::install() {
    // The commit point: from here a restart finishes moving the new files instead of resuming.
    _tempManifest->saveDocument(_installManifestPath);
    removeQuietly(_tempManifestPath);
    if (!commitOrResume(_localManifest, _remoteManifest)) {
        _updateState = State::FAILED;
        sendEvent(Code::UPDATE_FAILED, "", _installFailure);
        return;
    }
    if (_tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
    _tempManifest = _remoteManifest;
    _localManifest->release();
    _localManifest = _remoteManifest;
    _remoteManifest = nullptr;
    _localManifest->applySearchPaths();
    _updateState = State::UP_TO_DATE;
    sendEvent(Code::UPDATE_COMPLETED);
}

void AssetsManagerEx::finishPendingInstall(const std::string& givenManifest) {
    if (!_fileUtils->isFileExist(_installManifestPath)) return;
    Manifest newer;
    newer.parse(_installManifestPath);
    if (!newer.isLoaded()) {
        removeQuietly(_installManifestPath);
        return;
    }
    Manifest older;
    older.parse(_cacheManifestPath);
    if (!older.isLoaded()) older.parse(givenManifest);
    log("AssetsManagerEx: finishing the interrupted install of version %s", newer.getVersion().c_str());
    commitOrResume(older.isLoaded() ? &older : nullptr, &newer);
}

void AssetsManagerEx::downloadFailedAssets() {
    if (!_inited) {
        localManifestMissing();
        return;
    }
    // Only a batch that ended with failures has something to fetch again.
    if (_updateState != State::FAILED || !_localManifest->isLoaded() || !_remoteManifest ||
        !_remoteManifest->isLoaded() || _failedUnits.empty())
        return;
    _updateState = State::UPDATING;
    _downloadUnits = _failedUnits;
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_failedUnits.size());
    startUnitDownloads();
}

} // namespace extension
} // namespace talvik2d
