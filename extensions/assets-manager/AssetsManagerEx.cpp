#include "extensions/assets-manager/AssetsManagerEx.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/FolderTree.h"
#include "extensions/assets-manager/AssetPath.h"
#include "extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "net/Downloader.h"
#include "net/NetUrl.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Json.h"
#include "runtime/Log.h"
#include "runtime/MD5.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace extension {

using Code = EventAssetsManagerEx::EventCode;

namespace {

// An undo record or an install's journal holds a step or two an asset of a manifest (itself bounded): one past this
// is no record an install wrote, and reading it whole would take many times its size.
constexpr size_t kMaxRecordBytes = 32u << 20;
// How much of a damaged record is kept for a look.
constexpr size_t kAsideBytes = 1u << 20;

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

// The MD5 of a file below the tree as lower-case hex, read without following a link; empty when it cannot be
// read (a link there is removed).
std::string fileDigest(const FolderTree& tree, const std::string& relative, FolderTree::FileId* id = nullptr) {
    MD5 md5;
    if (!tree.read(relative, [&](const char* bytes, size_t count) { md5.update(bytes, count); }, id, nullptr))
        return std::string();
    return md5.finishHex();
}

// The downloader's partial file of a download into path.
std::string partialFile(const std::string& path) { return path + network::DownloaderHints().tempFileNameSuffix; }

// Removes the file at an absolute path below the tree, never through a link.
void removeBelow(const FolderTree& tree, const std::string& path) {
    std::string relative;
    if (tree.relativeOf(path, &relative)) tree.remove(relative);
}

// The staged file at relative holds the bytes whose digest is md5; any thread.
bool checkAsset(const FolderTree& tree, const std::string& relative, const std::string& md5, bool allowUnverified,
                std::string* why) {
    if (!isHexDigest(md5)) {
        if (allowUnverified) return tree.kindOf(relative, nullptr, nullptr, why) == FolderTree::Kind::FILE;
        *why = "its md5 is not a digest, so it cannot be checked";
        return false;
    }
    const std::string digest = fileDigest(tree, relative);
    if (digest.empty()) {
        *why = "the downloaded file cannot be read";
        return false;
    }
    if (digest != lowered(md5)) {
        *why = "the downloaded file does not match its md5";
        return false;
    }
    return true;
}

// Makes name (a folder of the tree's root) a real folder of the manager's own. A link there, or a file, is
// removed as itself, never followed; links inside a folder kept from an earlier run are removed the same way.
// False when no folder can be made.
bool makeOwnFolder(const FolderTree& tree, const std::string& name) {
    if (tree.kindOf(name) == FolderTree::Kind::FOLDER) {
        std::vector<std::string> files, others;
        tree.list(name, &files, &others, nullptr);
        for (const std::string& other : others) tree.remove(name + "/" + other);
        return true;
    }
    tree.remove(name);
    return tree.makeFolders(name, nullptr);
}

// Empties the storage of what the manager put there, and nothing else: the files the manifests it keeps there list
// (the cached one, the one an unfinished undo set aside, the install and resume manifests), the folders those files
// made if empty, its records and its staging and previous-version folders. A game's own files, a link, a mount and
// a file open elsewhere stay. The line that says what went.
std::string startOverIn(const FolderTree& tree) {
    std::set<std::string> listed;
    for (const std::string& manifest : {std::string(kCachedManifestName),
                                       std::string(kPreviousFolderName) + "/" + kCachedManifestName,
                                       std::string(kInstallingManifestName), std::string(kTemporaryManifestName)}) {
        std::string text;
        if (!tree.read(
                manifest,
                [&text](const char* bytes, size_t count) {
                    if (text.size() <= Manifest::kMaxFileBytes) text.append(bytes, count);
                },
                nullptr, nullptr))
            continue;
        Manifest read;
        read.parseText(text, tree.root() + "/" + manifest);
        for (const auto& asset : read.getAssetMap())
            if (isSafeRelativePath(asset.second.path)) listed.insert(asset.second.path);
    }
    size_t files = 0;
    std::string named;
    for (const std::string& path : listed) {
        // A file alone: a link or a folder at a listed path is no file an install placed.
        if (tree.kindOf(path) != FolderTree::Kind::FILE || !tree.remove(path)) continue;
        if (++files <= 8) named += (files > 1 ? ", " : "") + path;
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            const std::string folder = path.substr(0, slash);
            if (tree.kindOf(folder) != FolderTree::Kind::FOLDER) break;
            std::vector<std::string> inside, others;
            if (!tree.list(folder, &inside, &others, nullptr) || !inside.empty() || !others.empty()) break;
            tree.remove(folder);
        }
    }
    if (files > 8) named += " and " + std::to_string(files - 8) + " more";
    std::string records;
    for (const std::string& record :
         {std::string(kCachedManifestName), std::string(kTemporaryManifestName), std::string(kInstallingManifestName),
          std::string(kVersionFileName), partialFile(kVersionFileName), partialFile(kTemporaryManifestName),
          std::string(kUndoRecordName), std::string(kInstallJournalName), std::string(kStagingFolderName),
          std::string(kPreviousFolderName)}) {
        if (tree.kindOf(record) == FolderTree::Kind::NONE || !tree.removeAll(record)) continue;
        records += (records.empty() ? "" : ", ") + record;
    }
    FileUtils::noteFilesChanged();
    return "removed " + std::to_string(files) + " installed file" + (files == 1 ? "" : "s") +
           (named.empty() ? std::string() : " (" + named + ")") + " and " +
           (records.empty() ? std::string("no records") : records) + " from " + tree.root() +
           "; everything else there stays";
}

} // namespace

// What the unpacking task reads and writes; the manager touches none of it while the task runs.
struct AssetsManagerEx::UnpackJob {
    struct Archive {
        std::string key;
        std::string path;
        std::string relativeDir;
        std::string below; // path, relative to the storage
    };
    std::vector<Archive> archives;
    FolderTree tree;
    UnzipLimits limits;
    std::string failedPath;
    std::string failedKey;
    std::string why;
    // The install that follows: the digest each staged file of the new version must still have, by its path;
    // the paths the new version no longer has; the install manifest to write first.
    struct Expected {
        std::string key;
        std::string md5; // lower case
    };
    std::unordered_map<std::string, Expected> expected;
    std::vector<std::string> deletions;
    // The manifests the task reads (the manager changes none of them meanwhile): the diff of older against newer
    // gives the archives and deletions, installFrom the digests and the install manifest.
    const Manifest* older = nullptr;
    const Manifest* newer = nullptr;
    Manifest* installFrom = nullptr;
    std::string stagingPath;
    std::shared_ptr<ResumeSaves> resumeSaves;
    bool installed = false;
    bool unfinished = false; // the install's undo could not put every step back (recorded for a later one)
    bool finishing = false;  // the install a killed run began: its journal's steps are this install's first
    std::string installWhy;
    std::vector<std::string> refused; // keys of staged files that were no longer what was verified
};

// The reading of a new remote manifest and the plan of what to fetch, on the worker: at a hundred thousand assets
// either takes longer than many frames. While the task runs the manager touches neither the job nor the manifests
// it names.
struct AssetsManagerEx::PlanJob {
    FolderTree tree;
    bool allowUnverified = false;
    std::string stagingPath;
    std::string tempManifestPath;
    const Manifest* local = nullptr;
    Manifest* temp = nullptr;
    Manifest* remote = nullptr;
    bool read = false; // parse the downloaded manifest into remote first
    bool plan = false; // plan the downloads when the versions differ
    std::shared_ptr<ResumeSaves> resumeSaves;
    // What the plan found: the units in the order they start, and whether staged files of this version are used.
    bool planned = false;
    bool resuming = false;
    UpdateUnits units;
    std::vector<std::string> order;
};

// A failure heard once the resume manifest is written.
struct AssetsManagerEx::FailureJob {
    EventAssetsManagerEx::EventCode code;
    std::string message;
};

namespace {

std::mutex& testHooksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<bool(size_t)>& undoCheck() {
    static std::function<bool(size_t)> check;
    return check;
}

std::function<void(size_t)>& installHook() {
    static std::function<void(size_t)> hook;
    return hook;
}

// The tests set a hook while workers call it: each side holds the lock only to copy it.
template <typename Hook> void setHook(Hook& slot, Hook hook) {
    std::lock_guard<std::mutex> lock(testHooksMutex());
    slot = std::move(hook);
}
template <typename Hook> Hook hookNow(const Hook& slot) {
    std::lock_guard<std::mutex> lock(testHooksMutex());
    return slot;
}

} // namespace

void AssetsManagerEx::setUndoStepCheck(std::function<bool(size_t)> check) { setHook(undoCheck(), std::move(check)); }

bool AssetsManagerEx::undoStepAllowed(size_t step) {
    const std::function<bool(size_t)> check = hookNow(undoCheck());
    return !check || check(step);
}

void AssetsManagerEx::setInstallStepHook(std::function<void(size_t)> hook) { setHook(installHook(), std::move(hook)); }

void AssetsManagerEx::aboutToTakeInstallStep(size_t step) {
    const std::function<void(size_t)> hook = hookNow(installHook());
    if (hook) hook(step);
}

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
    if (!storagePath.empty()) {
        _storagePath = storagePath;
        if (_storagePath.back() != '/') _storagePath += '/';
        _tree = FolderTree(_storagePath);
    }
    network::DownloaderHints hints;
    hints.caFile = _settings.caFile;
    hints.stallSeconds = _settings.stallSeconds;
    hints.stallBytesPerSecond = _settings.stallBytesPerSecond;
    // Every file of an update is written, renamed and removed through its storage folder, never through a link.
    hints.confineToFolder = _storagePath;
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
    _fileUtils->createDirectory(_storagePath);
    _stagingPath = _storagePath + kStagingFolderName + "/";
    _cacheVersionPath = _storagePath + kVersionFileName;
    _cacheManifestPath = _storagePath + kCachedManifestName;
    _tempManifestPath = _storagePath + kTemporaryManifestName;
    _installManifestPath = _storagePath + kInstallingManifestName;
    // Left by a run killed while it fetched them: never resumed, as the server's files may have changed since.
    removeManifestPartials();
    finishPendingInstall(manifestUrl);
    createManifests();
}

AssetsManagerEx::~AssetsManagerEx() {
    _downloader->onError = nullptr;
    _downloader->onProgress = nullptr;
    _downloader->onFileTaskSucceeded = nullptr;
    // A check ended here (the game's end, a restart) leaves no partial version file or manifest behind.
    if (_updateState == State::VERSION_DOWNLOADING || _updateState == State::MANIFEST_DOWNLOADING)
        removeManifestPartials();
    releaseManifests();
    if (_incomingManifest) _incomingManifest->release();
    safeRelease(_eventDispatcher);
}

void AssetsManagerEx::removeManifestPartials() const {
    removeBelow(_tree, partialFile(_cacheVersionPath));
    removeBelow(_tree, partialFile(_tempManifestPath));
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
    // While an undo is unfinished the stored files are no version at all: the shipped ones count.
    if (!_storageUnfinished && _fileUtils->isFileExist(_cacheManifestPath)) {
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
                log("AssetsManagerEx: the shipped version %s is newer than the stored %s: starting over %s",
                    _localManifest->getVersion().c_str(), cached->getVersion().c_str(), startOverIn(_tree).c_str());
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
    // Read as the downloader's transfer reads it: the host looked at is the one it connects to.
    const network::NetUrl parts = network::NetUrl::parse(url);
    if (parts.scheme == "https") return true;
    if (parts.scheme != "http") return false; // the downloader speaks nothing else anyway
    return _settings.allowPlainHttpManifests || network::NetUrl::resolvesToLoopbackOnly(parts.host);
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

template <class Job>
void AssetsManagerEx::runOnWorker(const std::shared_ptr<Job>& job, std::function<void()> task,
                                  void (AssetsManagerEx::*done)(const std::shared_ptr<Job>&), AsyncTaskPool::TaskKind kind) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    if (!pool) {
        task();
        (this->*done)(job);
        return;
    }
    // The completion holds the manager until it ran, or until it is dropped unrun (the tasks stopped, the
    // game ended): the manager goes then, unheard.
    retain();
    pool->enqueue(
        kind,
        [self = OwnedRef<AssetsManagerEx>(this), job, done] { (self.get()->*done)(job); }, std::move(task));
}

std::shared_ptr<AssetsManagerEx::PlanJob> AssetsManagerEx::newPlanJob(Manifest* temp, Manifest* remote) const {
    auto job = std::make_shared<PlanJob>();
    job->tree = _tree;
    job->allowUnverified = _settings.allowUnverifiedAssets;
    job->stagingPath = _stagingPath;
    job->tempManifestPath = _tempManifestPath;
    job->local = _localManifest;
    job->temp = temp;
    job->remote = remote;
    job->resumeSaves = _resumeSaves;
    return job;
}

void AssetsManagerEx::readManifestFile() {
    if (_updateState != State::MANIFEST_DOWNLOADED || _readingManifest) return;
    _incomingManifest = new (std::nothrow) Manifest();
    if (!_incomingManifest) {
        sendEvent(Code::MANIFEST_PARSE_FAILED);
        _updateState = State::NOT_CHECKED;
        return;
    }
    _readingManifest = true;
    // A resume manifest that is the remote one is read anew with it.
    auto job = newPlanJob(_tempManifest == _remoteManifest ? _incomingManifest : _tempManifest, _incomingManifest);
    job->read = true;
    // Nothing is planned (the staging folder is left alone) while an undo is unfinished: beginUpdate refuses.
    job->plan = _waitToUpdate && !_storageUnfinished;
    runOnWorker(job, [job]() {
        std::string text;
        // Through the storage's tree, never a link; one byte past the bound is enough to refuse it.
        job->tree.read(
            kTemporaryManifestName,
            [&text](const char* bytes, size_t count) {
                if (text.size() <= Manifest::kMaxFileBytes)
                    text.append(bytes, std::min(count, Manifest::kMaxFileBytes + 1 - text.size()));
            },
            nullptr, nullptr);
        job->remote->parseText(text, job->tempManifestPath);
        if (job->plan && job->remote->isLoaded() && !job->remote->sameVersionAs(job->local)) planDownloads(job.get());
    }, &AssetsManagerEx::onManifestRead, AsyncTaskPool::TaskKind::GENERAL);
}

void AssetsManagerEx::onManifestRead(const std::shared_ptr<PlanJob>& job) {
    _readingManifest = false;
    Manifest* older = _remoteManifest;
    _remoteManifest = _incomingManifest;
    _incomingManifest = nullptr;
    if (_tempManifest == older) _tempManifest = _remoteManifest;
    if (older && older != _localManifest) older->release();
    if (!_remoteManifest->isLoaded()) {
        sendEvent(Code::MANIFEST_PARSE_FAILED);
        _updateState = State::NOT_CHECKED;
        return;
    }
    if (job->planned) _readyPlan = job;
    if (answerVersion() && _waitToUpdate) beginUpdate();
    _readyPlan.reset();
}

static double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AssetsManagerEx::markResumeState(const std::string& key, Manifest::AssetState state) {
    _tempManifest->markAssetState(key, state);
    _resumeChanges.emplace_back(key, static_cast<int>(state));
}

uint64_t AssetsManagerEx::handOverResumeChanges(bool periodic) {
    ResumeSaves& saves = *_resumeSaves;
    std::lock_guard<std::mutex> lock(saves.mutex);
    if (saves.changes.empty()) {
        saves.changes.swap(_resumeChanges);
    } else {
        saves.changes.insert(saves.changes.end(), std::make_move_iterator(_resumeChanges.begin()),
                             std::make_move_iterator(_resumeChanges.end()));
        _resumeChanges.clear();
    }
    if (periodic) {
        if (saves.pending) return 0;
        saves.pending = true;
    }
    return ++saves.generation;
}

bool AssetsManagerEx::ResumeSaves::catchUp(uint64_t mine, bool periodic) {
    std::vector<std::pair<std::string, int>> taken;
    bool latest;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (periodic) pending = false;
        if (mine == 0) mine = ++generation;
        latest = mine == generation;
        taken.swap(changes);
    }
    if (record)
        for (const auto& change : taken) record->setAssetState(change.first, change.second);
    return latest;
}

void AssetsManagerEx::ResumeSaves::write(uint64_t mine, const std::string& path, bool periodic) {
    std::lock_guard<std::mutex> held(writing);
    // A later save, a plan or the install came first: what it wrote stays.
    if (catchUp(mine, periodic) && record) record->save(path);
}

void AssetsManagerEx::saveTemporaryManifestSoon() {
    // Rewriting the whole manifest after every asset made thousands of small assets crawl; the staged files
    // themselves tell a resumed run which assets are done.
    if (steadySeconds() - _temporaryManifestSavedAt >= _settings.temporaryManifestSeconds) saveTemporaryManifestOnWorker();
}

void AssetsManagerEx::saveTemporaryManifestOnWorker() {
    const uint64_t generation = handOverResumeChanges(true);
    if (!generation) return;
    _temporaryManifestSavedAt = steadySeconds();
    // This thread only hands over what changed: the whole document of a large update takes longer to copy or
    // write than a frame lasts.
    auto write = [saves = _resumeSaves, path = _tempManifestPath, generation] { saves->write(generation, path, true); };
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    if (pool)
        pool->enqueue(AsyncTaskPool::TaskKind::GENERAL, nullptr, nullptr, std::move(write));
    else
        write();
}

void AssetsManagerEx::failAfterSave(Code code, const std::string& message) {
    const uint64_t generation = handOverResumeChanges(false);
    _temporaryManifestSavedAt = steadySeconds();
    runOnWorker(std::make_shared<FailureJob>(FailureJob{code, message}),
                [saves = _resumeSaves, path = _tempManifestPath, generation] { saves->write(generation, path, false); },
                &AssetsManagerEx::onFailureSaved, AsyncTaskPool::TaskKind::GENERAL);
}

void AssetsManagerEx::onFailureSaved(const std::shared_ptr<FailureJob>& job) {
    _updateState = State::FAILED;
    sendEvent(job->code, "", job->message);
}

template <class Held> void AssetsManagerEx::letGoOnWorker(Held& held) {
    auto box = std::make_shared<Held>(std::move(held));
    held = Held();
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    // The task holds the only reference, and the worker lets go of its task once it ran.
    if (pool) pool->enqueue(AsyncTaskPool::TaskKind::GENERAL, nullptr, nullptr, [box = std::move(box)] {});
}

bool AssetsManagerEx::refusedWhileUnfinished() {
    if (!_storageUnfinished) return false;
    _updateState = State::FAILED;
    sendEvent(Code::UPDATE_FAILED, "",
              "Cannot update: an install before could not be put back whole, and the next start finishes that first");
    return true;
}

void AssetsManagerEx::beginUpdate() {
    if (_updateState != State::UPDATE_NEEDED) return;
    if (refusedWhileUnfinished()) return;
    _updateState = State::UPDATING;
    letGoOnWorker(_failedUnits);
    letGoOnWorker(_downloadUnits);
    letGoOnWorker(_unitsToStart);
    _totalToDownload = _totalWaitToDownload = 0;
    _totalSize = 0;
    _sizeCollected = 0;
    _percent = _percentByFile = 0;
    letGoOnWorker(_downloadedSize);
    _downloadedSum = 0;
    // In the resume manifest's entries already, which the plan makes the workers' record from.
    _resumeChanges.clear();
    _totalEnabled = false;
    if (_readyPlan) {
        // Planned with the manifest's reading.
        std::shared_ptr<PlanJob> plan = std::move(_readyPlan);
        onPlanned(plan);
        return;
    }
    auto job = newPlanJob(_tempManifest, _remoteManifest);
    job->plan = true;
    runOnWorker(job, [job]() { planDownloads(job.get()); }, &AssetsManagerEx::onPlanned,
                AsyncTaskPool::TaskKind::GENERAL);
}

void AssetsManagerEx::planDownloads(PlanJob* job) {
    job->planned = true;
    Manifest* remote = job->remote;
    // The saved resume manifest is a record of progress only: what is right (the digests, the paths, what the
    // install checks and what becomes the cached manifest) is the served manifest's, which is the resume manifest
    // from here on. A saved entry that disagrees with the served one counts for nothing.
    const Manifest* saved = job->temp->isLoaded() && job->temp->sameVersionAs(remote) ? job->temp : nullptr;
    job->resuming = saved != nullptr;
    // Files of an older unfinished update must never be installed with this one. A link there goes as a link,
    // and what it points to stays.
    if (!job->resuming) job->tree.removeAll(kStagingFolderName);
    if (!makeOwnFolder(job->tree, kStagingFolderName))
        log("AssetsManagerEx: cannot make the staging folder %s", job->stagingPath.c_str());
    const auto diff = job->local->diffAgainst(remote);
    for (const auto& change : diff) {
        if (change.second.type == Manifest::ChangeKind::DELETED) continue; // applied at the install
        const Manifest::AssetEntry& asset = change.second.asset;
        if (!isSafeRelativePath(asset.path)) {
            log("AssetsManagerEx: asset %s has an unsafe path, skipped", change.first.c_str());
            continue;
        }
        if (job->resuming) {
            const std::string stagedBelow = std::string(kStagingFolderName) + "/" + asset.path;
            const Manifest::AssetEntry* record = saved->getAsset(change.first);
            std::string why;
            // A staged file exists only once its download ended; one matching its digest is done even when
            // the run that fetched it ended before writing that down. A file that cannot be checked counts as
            // done only by a record of this very entry.
            const bool markedDone = record && record->state == static_cast<int>(Manifest::AssetState::DONE) &&
                                    record->md5 == asset.md5 && record->path == asset.path;
            if ((markedDone || isHexDigest(asset.md5)) &&
                checkAsset(job->tree, stagedBelow, asset.md5, job->allowUnverified, &why)) {
                remote->markAssetState(change.first, Manifest::AssetState::DONE);
                continue;
            }
        }
        job->units.emplace(change.first,
                           UpdateUnit{remote->assetUrl(asset.path), job->stagingPath + asset.path, change.first});
    }
    for (const auto& asset : remote->getAssetMap())
        if (diff.find(asset.first) == diff.end()) remote->markAssetState(asset.first, Manifest::AssetState::DONE);
    job->order.reserve(job->units.size());
    for (const auto& unit : job->units) job->order.push_back(unit.first);
    // The workers' record of the resume manifest from here on, made and written here: the whole document of a
    // large update takes longer to copy or write than a frame lasts.
    auto record = std::make_unique<ResumeRecord>(remote->document());
    ResumeSaves& saves = *job->resumeSaves;
    std::lock_guard<std::mutex> held(saves.writing);
    saves.catchUp(0, false);
    saves.record = std::move(record);
    saves.record->save(job->tempManifestPath);
}

void AssetsManagerEx::onPlanned(const std::shared_ptr<PlanJob>& job) {
    if (_updateState != State::UPDATING) return;
    // The served manifest, with the states the plan found, is the resume manifest from here on.
    if (_tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
    _tempManifest = _remoteManifest;
    _temporaryManifestSavedAt = steadySeconds();
    _downloadUnits = std::move(job->units);
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    _unitsToStart = std::move(job->order);
    _nextUnit = 0;
    _unitsInFlight = 0;
    startMoreUnits();
    char message[160];
    std::snprintf(message, sizeof message,
                  job->resuming ? "Resuming from previous unfinished update, %d files remains to be finished."
                                : "Start to update %d files from remote package.",
                  _totalToDownload);
    sendEvent(Code::PROGRESS, "", message);
    if (_totalToDownload == 0 && _updateState == State::UPDATING) finishUnits();
    _waitToUpdate = false;
}

void AssetsManagerEx::startUnitDownloads() {
    letGoOnWorker(_unitsToStart);
    _unitsToStart.reserve(_downloadUnits.size());
    for (const auto& unit : _downloadUnits) _unitsToStart.push_back(unit.first);
    _nextUnit = 0;
    _unitsInFlight = 0;
    startMoreUnits();
}

void AssetsManagerEx::startMoreUnits() {
    // A window, not the whole batch at once: each task is made on the game's thread, and the downloader runs only
    // a few transfers at a time anyway.
    constexpr size_t kUnitsInFlight = 256;
    while (_nextUnit < _unitsToStart.size() && _unitsInFlight < kUnitsInFlight) {
        auto found = _downloadUnits.find(_unitsToStart[_nextUnit++]);
        if (found == _downloadUnits.end()) continue;
        // Copied: a download that fails at once reports before the call returns.
        const UpdateUnit unit = found->second;
        const Manifest::AssetEntry* asset = _remoteManifest ? _remoteManifest->getAsset(unit.customId) : nullptr;
        ++_unitsInFlight;
        // Checked on the downloader's worker, as soon as it is in place.
        _downloader->createFileTask(
            unit.srcUrl, unit.storagePath, unit.customId, assetBound(unit.customId),
            [md5 = asset ? asset->md5 : std::string(), id = unit.customId,
             allowUnverified = _settings.allowUnverifiedAssets](const FolderTree& tree, const std::string& relative,
                                                                std::string* why) {
                if (checkAsset(tree, relative, md5, allowUnverified, why)) return true;
                *why = "Asset " + id + " refused: " + *why;
                return false;
            });
    }
}

void AssetsManagerEx::unitEnded(const std::string& id) {
    if (!_downloadUnits.count(id)) return;
    if (_unitsInFlight > 0) --_unitsInFlight;
    startMoreUnits();
}

uint64_t AssetsManagerEx::assetBound(const std::string& id) const {
    const Manifest::AssetEntry* asset = _remoteManifest ? _remoteManifest->getAsset(id) : nullptr;
    if (!asset || asset->size < 0) return _settings.maxAssetBytes;
    // 0 is no bound to the downloader: an empty asset refuses its first byte.
    return asset->size == 0 ? network::Downloader::NO_BYTES : static_cast<uint64_t>(asset->size);
}

void AssetsManagerEx::onDownloadProgress(double total, double downloaded, const std::string&,
                                         const std::string& customId) {
    if (customId == "@version" || customId == "@manifest") {
        if (total <= 0) return; // no length given: no percentage to tell
        _percent = static_cast<float>(100 * downloaded / total);
        sendEvent(Code::PROGRESS, customId);
        return;
    }
    auto known = _downloadedSize.find(customId);
    if (known != _downloadedSize.end()) {
        _downloadedSum += downloaded - known->second;
        known->second = downloaded;
    } else {
        markResumeState(customId, Manifest::AssetState::DOWNLOADING);
        _downloadedSize.emplace(customId, downloaded);
        _downloadedSum += downloaded;
        if (total > 0) {
            _totalSize += total;
            if (++_sizeCollected == _totalToDownload) _totalEnabled = true;
        }
    }
    const double sum = _downloadedSum;
    if (_totalEnabled && _updateState == State::UPDATING && _totalSize > 0) {
        const float current = static_cast<float>(100 * sum / _totalSize);
        if (saturatedInt(current) != saturatedInt(_percent)) {
            _percent = current;
            sendEvent(Code::PROGRESS, customId);
        }
    }
}

void AssetsManagerEx::onDownloadSuccess(const std::string&, const std::string&,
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
    // The downloader checked the asset's file against its digest before it reported it (bytes that are not the
    // ones the manifest names are never kept, unpacked or installed).
    if (_remoteManifest->getAsset(customId)) {
        markResumeState(customId, Manifest::AssetState::DONE);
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
    unitEnded(customId);
    if (_totalWaitToDownload <= 0 && _updateState == State::UPDATING) finishUnits();
}

void AssetsManagerEx::assetFailed(const std::string& id, const std::string& message, int errorCode,
                                  int errorCodeInternal) {
    auto unit = _downloadUnits.find(id);
    if (unit != _downloadUnits.end()) {
        --_totalWaitToDownload;
        _failedUnits.emplace(id, unit->second);
    }
    markResumeState(id, Manifest::AssetState::NOT_STARTED);
    if (message.compare(0, 6, "Asset ") == 0) log("AssetsManagerEx: %s", message.c_str());
    sendEvent(Code::ASSET_DOWNLOAD_FAILED, id, message, errorCode, errorCodeInternal);
    unitEnded(id);
    if (_totalWaitToDownload <= 0 && _updateState == State::UPDATING) finishUnits();
}

void AssetsManagerEx::onDownloadError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                      const std::string& message) {
    // A failed transfer's partial file goes at once: on a small disk it would hold the room the game needs, and
    // a server that answered with too much or the wrong bytes is not resumed from.
    if (!task.storagePath.empty()) removeBelow(_tree, partialFile(task.storagePath));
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
    failAfterSave(Code::UPDATE_FAILED, "");
}

namespace {

// What an install changed in the storage, in order, so a file that cannot be placed undoes all of it. Every path
// is relative to the storage and reached through it without following a link.
class InstallSteps {
public:
    explicit InstallSteps(const FolderTree& tree) : _tree(tree) {}
    ~InstallSteps() { closeJournal(); }
    InstallSteps(const InstallSteps&) = delete;
    InstallSteps& operator=(const InstallSteps&) = delete;

    // Opens the journal every step is written to before it is taken, so that a run killed in the middle leaves
    // what a later undo needs. finishing: the install a killed run began goes on, and its journal's steps count as
    // this install's first (to put back too should it fail); otherwise any journal there is stale and starts
    // afresh. False (no step taken) when the journal cannot be written.
    bool begin(bool finishing, std::string* why) {
        if (finishing) readJournal();
        bool resumed = false;
        _journal = _tree.openPartial(kInstallJournalName, false, !finishing, nullptr, &resumed, why);
        if (!_journal) {
            *why = std::string(kInstallJournalName) + ": " + *why;
            return false;
        }
        // A line cut short by the kill is one of its own, never the start of the next.
        bool written = !resumed || std::fputc('\n', _journal) != EOF;
        if (!resumed)
            for (const Step& step : _steps) written = written && std::fputs(journalLine(step).c_str(), _journal) >= 0;
        if (written && std::fflush(_journal) == 0) return true;
        *why = std::string(kInstallJournalName) + ": cannot be written";
        return false;
    }

    // Puts back the steps a killed install wrote down (its manifest lost): as undo.
    bool undoInterrupted() {
        readJournal();
        return undo();
    }

    // The install is whole: its journal goes.
    void end() {
        closeJournal();
        _tree.remove(kInstallJournalName);
    }

    // Moves the staged file to the storage's relative path. What stands in the way is what the new version
    // replaces: an old file where it needs a folder, an old folder (or link) where it puts a file. Those are
    // moved into the previous-version folder, never out of the storage. With verified, what arrives at the
    // path must be that very file. False with the reason in why.
    bool place(const std::string& staged, const std::string& relative, const FolderTree::FileId* verified,
               std::string* why) {
        const size_t slash = relative.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
        for (size_t start = 0; start < parent.size();) {
            size_t end = parent.find('/', start);
            if (end == std::string::npos) end = parent.size();
            const std::string path = parent.substr(0, end);
            start = end + 1;
            const FolderTree::Kind kind = _tree.kindOf(path);
            if (kind == FolderTree::Kind::FOLDER) continue;
            if (kind != FolderTree::Kind::NONE && !moveAside(path, why)) return false;
            if (!take({Step::MADE_FOLDER, path, ""}, why, [&] { return _tree.makeFolders(path, why); })) return false;
        }
        if (_tree.kindOf(relative) != FolderTree::Kind::NONE && !moveAside(relative, why)) return false;
        if (!take({Step::MOVED, staged, relative}, why, [&] { return _tree.rename(staged, relative, false, why); }))
            return false;
        FolderTree::FileId placed;
        if (verified && (_tree.kindOf(relative, &placed) != FolderTree::Kind::FILE || placed != *verified)) {
            *why = relative + ": not the file that was verified";
            return false;
        }
        return true;
    }

    // Puts back what place moved and removes the folders it made, last first. A step that cannot be put back
    // stops it there: the steps still to put back are written to the undo record and the previous-version folder
    // keeps what it holds, so that the next start (or install) finishes the undo. True once every step is back.
    bool undo() {
        closeJournal();
        while (!_steps.empty()) {
            std::string why;
            if (!putBack(_steps.back(), _steps.size() - 1, &why)) {
                log("AssetsManagerEx: cannot put back %s: %s; the undo is finished later", _steps.back().from.c_str(),
                    why.c_str());
                // Without the record the journal still tells the next start every step.
                if (saveRecord()) _tree.remove(kInstallJournalName);
                // The files are no version until the undo is finished: the cached manifest waits with what it
                // describes.
                if (_tree.kindOf(kCachedManifestName) == FolderTree::Kind::FILE &&
                    !_tree.rename(kCachedManifestName, keptManifest(), true, &why))
                    log("AssetsManagerEx: cannot set %s aside: %s", kCachedManifestName, why.c_str());
                return false;
            }
            _steps.pop_back();
        }
        if (_tree.kindOf(keptManifest()) == FolderTree::Kind::FILE)
            _tree.rename(keptManifest(), kCachedManifestName, false, nullptr);
        _tree.remove(kUndoRecordName);
        _tree.remove(kInstallJournalName);
        _tree.removeAll(kPreviousFolderName);
        return true;
    }

    // Finishes the undo an earlier install recorded, if any. False (the record kept, with what is still to put
    // back) when a step still cannot be put back; found tells whether there was a record, damaged whether it is
    // one no undo can ever follow (it cannot be read whole, or a step names a path no install takes).
    bool finishRecordedUndo(bool* found, bool* damaged, std::string* why) {
        *found = false;
        *damaged = false;
        int64_t size = 0;
        const FolderTree::Kind kind = _tree.kindOf(kUndoRecordName, nullptr, &size);
        if (kind == FolderTree::Kind::NONE) return true;
        *found = true;
        std::string text;
        // Not a file (a pipe, a folder, a link), too long, or not readable whole: no undo can follow it.
        if (kind != FolderTree::Kind::FILE || size < 0 || static_cast<uint64_t>(size) > kMaxRecordBytes ||
            !readRecord(kUndoRecordName, &text, why)) {
            *why = std::string(kUndoRecordName) + " cannot be read whole" +
                   (kind != FolderTree::Kind::FILE ? ": not a file" : "");
            *damaged = true;
            return false;
        }
        JsonValue record;
        const JsonValue* steps = nullptr;
        if (parseJson(text, &record)) steps = record.find("steps");
        if (!steps || !steps->isArray()) {
            // Nothing tells what to put back: the record says only that the storage is not whole.
            *why = std::string(kUndoRecordName) + " cannot be read whole";
            *damaged = true;
            return false;
        }
        std::vector<Step> recorded;
        for (const JsonValue& item : steps->items()) {
            recorded.emplace_back();
            if (!readStep(item, &recorded.back())) {
                *why = std::string(kUndoRecordName) + " holds a step no install takes";
                *damaged = true;
                return false;
            }
        }
        log("AssetsManagerEx: finishing an undo of %zu steps", recorded.size());
        // The record holds every step of the journal that is not back yet.
        _tree.remove(kInstallJournalName);
        _steps = std::move(recorded);
        _recorded = _steps.size();
        const bool done = undo();
        _recorded = 0;
        _steps.clear();
        FileUtils::noteFilesChanged();
        if (done) return true;
        *why = "a step of an earlier install cannot be put back";
        if (_foreignInMadeFolder) {
            // Every later step is back: what the folder still holds is no install's, and no undo removes it.
            *why = std::string(kUndoRecordName) + " names a folder that holds files of no install";
            *damaged = true;
        }
        if (_linkOnTheWay) {
            *why = std::string(kUndoRecordName) + " names a path through a link";
            *damaged = true;
        }
        return false;
    }

private:
    struct Step {
        enum Kind { MOVED, MADE_FOLDER } kind;
        std::string from;
        std::string to;
    };

    // The whole record, at most kMaxRecordBytes of it (one grown past the bound since it was looked at is cut,
    // which no parse takes for whole); false when it cannot be read.
    bool readRecord(const char* name, std::string* text, std::string* why) const {
        text->clear();
        bool over = false;
        const bool read = _tree.read(
            name,
            [&](const char* bytes, size_t count) {
                if (text->size() + count > kMaxRecordBytes) over = true;
                if (!over) text->append(bytes, count);
            },
            nullptr, why);
        return read && !over;
    }

    // Where the cached manifest waits while an undo is unfinished (no asset path can take it).
    static std::string keptManifest() { return std::string(kPreviousFolderName) + "/" + kCachedManifestName; }

    static JsonValue stepJson(const Step& step) {
        JsonValue item(JsonValue::Type::OBJECT);
        item.mutableMembers().emplace_back("kind", JsonValue::string(step.kind == Step::MOVED ? "moved" : "folder"));
        item.mutableMembers().emplace_back("from", JsonValue::string(step.from));
        item.mutableMembers().emplace_back("to", JsonValue::string(step.to));
        return item;
    }
    // Whether the path is one an install's step names: an asset's, or one below the staging or previous-version
    // folder. A path out of the storage (".." or from its root) or at the storage's own files never is.
    // (Checked as a folder's: one on an asset's way may end in ".tmp", which no asset's file may.)
    static bool stepPathAllowed(const std::string& path) {
        for (const char* folder : {kStagingFolderName, kPreviousFolderName}) {
            const size_t length = std::strlen(folder);
            if (path.size() > length + 1 && path.compare(0, length, folder) == 0 && path[length] == '/')
                return isSafeRelativePath(path.substr(length + 1) + "/");
        }
        return isSafeRelativePath(path + "/");
    }
    // A step of the journal or the record; false when it is none an install takes.
    static bool readStep(const JsonValue& item, Step* step) {
        const JsonValue* kind = item.find("kind");
        const JsonValue* from = item.find("from");
        const JsonValue* to = item.find("to");
        if (!kind || !from || !to || !kind->isString() || !from->isString() || !to->isString()) return false;
        const bool folder = kind->asString() == "folder";
        if ((!folder && kind->asString() != "moved") || !stepPathAllowed(from->asString()) ||
            (folder ? !to->asString().empty() : !stepPathAllowed(to->asString())))
            return false;
        *step = {folder ? Step::MADE_FOLDER : Step::MOVED, from->asString(), to->asString()};
        return true;
    }
    // One line of the journal (the JSON text of a string holds no line break).
    static std::string journalLine(const Step& step) { return writeJson(stepJson(step)) + "\n"; }

public:
    // Whether the journal holds a whole line no install writes (a step out of the storage, at its own files):
    // no undo could follow it.
    bool journalDamaged() const {
        int64_t size = 0;
        const FolderTree::Kind kind = _tree.kindOf(kInstallJournalName, nullptr, &size);
        if (kind == FolderTree::Kind::NONE) return false;
        std::string text;
        // Not a file, too long or not readable whole: neither an undo nor the next install could use it.
        if (kind != FolderTree::Kind::FILE || size < 0 || static_cast<uint64_t>(size) > kMaxRecordBytes ||
            !readRecord(kInstallJournalName, &text, nullptr))
            return true;
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            if (end == std::string::npos) break;
            JsonValue item;
            Step step;
            if (end > start && parseJson(text.substr(start, end - start), &item) && !readStep(item, &step)) return true;
            start = end + 1;
        }
        return false;
    }

private:
    // The steps a killed install wrote down, in order. Each was written before it was taken, so the last may not
    // have been taken; a line the kill cut short was not.
    void readJournal() {
        std::string text;
        if (!readRecord(kInstallJournalName, &text, nullptr)) return;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) break;
            JsonValue item;
            Step step;
            if (parseJson(text.substr(start, end - start), &item) && readStep(item, &step))
                _steps.push_back(std::move(step));
            start = end + 1;
        }
        _recorded = _steps.size();
        if (_recorded) log("AssetsManagerEx: an interrupted install took %zu steps", _recorded);
    }

    // Writes the step down, then takes it; one that fails is not taken.
    template <typename Action> bool take(Step step, std::string* why, const Action& action) {
        const std::string line = journalLine(step);
        if (!_journal || std::fputs(line.c_str(), _journal) < 0 || std::fflush(_journal) != 0) {
            *why = std::string(kInstallJournalName) + ": cannot be written";
            return false;
        }
        AssetsManagerEx::aboutToTakeInstallStep(_steps.size());
        if (!action()) return false;
        _steps.push_back(std::move(step));
        return true;
    }

    void closeJournal() {
        if (_journal) std::fclose(_journal);
        _journal = nullptr;
    }

    bool putBack(const Step& step, size_t index, std::string* why) {
        if (!AssetsManagerEx::undoStepAllowed(index)) {
            *why = "refused";
            return false;
        }
        // A step whose path goes through a link (one inside the storage too) is refused as one that leaves it:
        // looked at before anything walks the path, which would take the link away and make a folder there.
        for (const std::string* path : {&step.from, &step.to}) {
            for (size_t slash = path->find('/'); slash != std::string::npos; slash = path->find('/', slash + 1)) {
                if (_tree.kindOf(path->substr(0, slash)) != FolderTree::Kind::LINK) continue;
                *why = path->substr(0, slash) + ": a link";
                _linkOnTheWay = true;
                return false;
            }
        }
        // A step from the journal or the record may not have been taken, or be back already (a run killed while
        // it put steps back): no folder there (what was moved aside for it may be back), nothing at to, or from
        // taken again.
        const bool recorded = index < _recorded;
        if (step.kind == Step::MADE_FOLDER) {
            if ((recorded && _tree.kindOf(step.from) != FolderTree::Kind::FOLDER) || _tree.remove(step.from, why))
                return true;
            std::vector<std::string> files, others;
            _foreignInMadeFolder = _tree.list(step.from, &files, &others, nullptr) && files.size() + others.size() > 0;
            return false;
        }
        if (recorded &&
            (_tree.kindOf(step.to) == FolderTree::Kind::NONE || _tree.kindOf(step.from) != FolderTree::Kind::NONE))
            return true;
        // The folders of from may be gone (a staging folder removed meanwhile): they are made again.
        return _tree.rename(step.to, step.from, true, why);
    }

    // The steps not put back, in the order they were taken.
    bool saveRecord() const {
        JsonValue steps(JsonValue::Type::ARRAY);
        for (const Step& step : _steps) steps.mutableItems().push_back(stepJson(step));
        JsonValue record(JsonValue::Type::OBJECT);
        record.mutableMembers().emplace_back("steps", std::move(steps));
        if (Manifest::saveDocument(record, _tree.root() + "/" + kUndoRecordName)) return true;
        log("AssetsManagerEx: cannot write %s", kUndoRecordName);
        return false;
    }

public:
    // Moves what is at the path into the previous-version folder, as a step.
    bool setAside(const std::string& path, std::string* why) { return moveAside(path, why); }

private:
    bool moveAside(const std::string& path, std::string* why) {
        // What the new version replaces moves only into a real folder of the storage's own, never through a link.
        if (!_previousMade && !makeOwnFolder(_tree, kPreviousFolderName)) {
            *why = std::string(kPreviousFolderName) + ": cannot be made a folder";
            return false;
        }
        _previousMade = true;
        const std::string aside = std::string(kPreviousFolderName) + "/" + path;
        // Left by an install that was interrupted and finished later.
        _tree.removeAll(aside);
        return take({Step::MOVED, path, aside}, why, [&] { return _tree.rename(path, aside, true, why); });
    }

    const FolderTree& _tree;
    bool _previousMade = false;
    bool _foreignInMadeFolder = false; // the last undo stopped at a folder it made that is not empty
    bool _linkOnTheWay = false;        // or at a step whose path goes through a link
    size_t _recorded = 0; // the first steps, which come from the journal or the undo record
    std::vector<Step> _steps;
    FILE* _journal = nullptr;
};

} // namespace

void AssetsManagerEx::planInstall(UnpackJob* job, const Manifest* older, const Manifest* newer) {
    if (!newer) return;
    for (const auto& asset : newer->getAssetMap())
        if (isHexDigest(asset.second.md5))
            job->expected.emplace(asset.second.path, UnpackJob::Expected{asset.first, lowered(asset.second.md5)});
    if (!older) return;
    for (const auto& change : older->diffAgainst(newer))
        if (change.second.type == Manifest::ChangeKind::DELETED && isSafeRelativePath(change.second.asset.path))
            job->deletions.push_back(change.second.asset.path);
}

bool AssetsManagerEx::commitStaged(const UnpackJob& job, std::string* why, std::vector<std::string>* refusedAssets,
                                   bool* unfinished) {
    const FolderTree& tree = job.tree;
    InstallSteps steps(tree);
    // Every failure puts back every step taken, those of a killed run this install finishes included.
    if (!steps.begin(job.finishing, why)) {
        *unfinished = !steps.undo();
        return false;
    }
    const std::string staging = kStagingFolderName;
    const FolderTree::Kind stagingKind = tree.kindOf(staging);
    if (stagingKind == FolderTree::Kind::LINK) {
        // Not the files this update verified: the link goes, and the next update fetches them again.
        tree.remove(staging);
        *why = staging + ": a link, not the staged files";
        *unfinished = !steps.undo();
        return false;
    }
    if (stagingKind == FolderTree::Kind::FOLDER) {
        std::vector<std::string> files, others;
        if (!tree.list(staging, &files, &others, why)) {
            *why = "the staged files cannot be listed: " + *why;
            *unfinished = !steps.undo();
            return false;
        }
        if (!others.empty()) {
            // A link (or a pipe, a socket) where only the files this update fetched can be: it goes as itself,
            // and the asset whose file it took the place of is fetched again.
            for (const std::string& other : others) {
                tree.remove(staging + "/" + other);
                const auto named = job.expected.find(other);
                if (named != job.expected.end()) refusedAssets->push_back(named->second.key);
            }
            *why = staging + "/" + others.front() + ": a link, not a staged file (removed)";
            *unfinished = !steps.undo();
            return false;
        }
        // In name order, whatever order the folder lists them in: an install places (and a failed one puts back)
        // the same steps on every file system.
        std::sort(files.begin(), files.end());
        for (const std::string& relative : files) {
            if (!isSafeRelativePath(relative)) continue;
            const std::string staged = staging + "/" + relative;
            FolderTree::FileId id;
            const auto named = job.expected.find(relative);
            const bool checked = named != job.expected.end();
            if (!checked && isFreshFileName(relative.substr(relative.find_last_of('/') + 1))) {
                // Left by a run cut short while it unpacked an entry: half a file of no asset.
                tree.remove(staged);
                continue;
            }
            if (checked && fileDigest(tree, staged, &id) != named->second.md5) {
                // Changed since its download was verified: it goes, the install fails whole, and the asset is
                // fetched again.
                tree.remove(staged);
                refusedAssets->push_back(named->second.key);
                *why = relative + ": not the file that was verified";
                *unfinished = !steps.undo();
                return false;
            }
            if (!steps.place(staged, relative, checked ? &id : nullptr, why)) {
                // Every file or none: the old version stays whole and the manifest stays where it was.
                if (checked) refusedAssets->push_back(named->second.key);
                *unfinished = !steps.undo();
                return false;
            }
        }
    }
    // What the new version no longer has waits with what it replaced, so that the version before comes back whole
    // should the manifest not take its place; one that cannot be set aside goes as before.
    for (const std::string& path : job.deletions) {
        // A folder there now is one the new version's files made.
        const FolderTree::Kind kind = tree.kindOf(path);
        if (kind != FolderTree::Kind::NONE && kind != FolderTree::Kind::FOLDER && !steps.setAside(path, why))
            tree.remove(path);
    }
    std::string notCached;
    if (!tree.rename(kInstallingManifestName, kCachedManifestName, false, &notCached)) {
        // project.manifest always describes the files that are there: without the new one, the old files.
        *why = std::string(kInstallingManifestName) + " cannot be made the cached manifest: " + notCached;
        *unfinished = !steps.undo();
        return false;
    }
    steps.end();
    tree.removeAll(staging);
    tree.removeAll(kPreviousFolderName);
    return true;
}

bool AssetsManagerEx::commitOrResume(UnpackJob* job) {
    job->installed = commitStaged(*job, &job->installWhy, &job->refused, &job->unfinished);
    FileUtils::noteFilesChanged();
    if (job->installed) return true;
    if (job->unfinished) {
        log("AssetsManagerEx: cannot install %s; the version before is put back whole at the next start",
            job->installWhy.c_str());
        // Without a record of what is left to put back, the next start finishes the install instead.
        if (job->tree.kindOf(kUndoRecordName) != FolderTree::Kind::FILE) return false;
    } else {
        log("AssetsManagerEx: cannot install %s; the version before stays", job->installWhy.c_str());
    }
    // The staged files are all verified: the next update resumes with them and tries the install again (one that
    // changed since is fetched again).
    if (!job->tree.rename(kInstallingManifestName, kTemporaryManifestName, false, nullptr))
        job->tree.remove(kInstallingManifestName);
    return false;
}

void AssetsManagerEx::updateSucceed() {
    _updateState = State::UNZIPPING;
    auto job = std::make_shared<UnpackJob>();
    job->limits = _settings.unzip;
    job->tree = _tree;
    job->older = _localManifest;
    job->newer = _remoteManifest;
    job->installFrom = _remoteManifest;
    job->stagingPath = _stagingPath;
    runOnWorker(job, [job]() {
        // The diff of a large update takes longer than a frame lasts.
        for (const auto& change : job->older->diffAgainst(job->newer)) {
            const Manifest::AssetEntry& asset = change.second.asset;
            if (change.second.type == Manifest::ChangeKind::DELETED) {
                if (isSafeRelativePath(asset.path)) job->deletions.push_back(asset.path);
                continue;
            }
            if (!asset.compressed || !isSafeRelativePath(asset.path)) continue;
            const size_t slash = asset.path.find_last_of("/\\");
            job->archives.push_back(
                UnpackJob::Archive{change.first, job->stagingPath + asset.path,
                                   slash == std::string::npos ? std::string() : asset.path.substr(0, slash + 1),
                                   std::string(kStagingFolderName) + "/" + asset.path});
        }
        for (const UnpackJob::Archive& archive : job->archives) {
            // Unpacked before an interruption: the archive is gone and its folder holds what it unpacked. Anything
            // else (a link or a folder in its place, its folder gone or a link) fails the unpacking.
            if (job->tree.kindOf(archive.below) == FolderTree::Kind::NONE &&
                job->tree.kindOf(archive.below.substr(0, archive.below.rfind('/'))) == FolderTree::Kind::FOLDER)
                continue;
            if (!unzipArchive(archive.path, job->tree, std::string(kStagingFolderName) + "/" + archive.relativeDir,
                              archive.relativeDir, job->limits, &job->why)) {
                job->failedPath = archive.path;
                job->failedKey = archive.key;
                return;
            }
            job->tree.remove(archive.below);
        }
    }, &AssetsManagerEx::onUnpacked);
}

void AssetsManagerEx::onUnpacked(const std::shared_ptr<UnpackJob>& job) {
    FileUtils::noteFilesChanged();
    const UnpackJob& done = *job;
    if (!done.failedPath.empty()) {
        log("AssetsManagerEx: %s: %s", done.failedPath.c_str(), done.why.c_str());
        // The archive is fetched again by downloadFailedAssets; the old version stays in place.
        removeBelow(_tree, done.failedPath);
        markResumeState(done.failedKey, Manifest::AssetState::NOT_STARTED);
        const Manifest::AssetEntry* asset = _remoteManifest->getAsset(done.failedKey);
        if (asset)
            _failedUnits.emplace(done.failedKey, UpdateUnit{_remoteManifest->assetUrl(asset->path),
                                                            done.failedPath, done.failedKey});
        failAfterSave(Code::UNZIP_FAILED, "Unable to decompress file " + done.failedPath);
        return;
    }
    // The install runs on the worker too: moving and checking every file of a large update would hold the
    // game's frames for seconds.
    // The served manifest: its digests are what the install checks, and it becomes the cached manifest.
    job->installFrom = _remoteManifest;
    job->resumeSaves = _resumeSaves;
    runOnWorker(job, [job]() {
        planInstall(job.get(), nullptr, job->installFrom);
        ResumeSaves& saves = *job->resumeSaves;
        {
            // No resume manifest saved on a worker may come back after the install took it away. The install
            // writes the manifest it installs, whose entries hold every change: the record goes meanwhile.
            std::lock_guard<std::mutex> held(saves.writing);
            saves.catchUp(0, false);
            saves.record.reset();
            // The commit point: from here a restart finishes moving the new files instead of resuming. One that
            // cannot be written (a full disk) installs nothing: the version before stays, and so does the resume
            // manifest.
            job->installed = job->installFrom->saveDocument(job->tree.root() + "/" + kInstallingManifestName);
            if (job->installed) job->tree.remove(kTemporaryManifestName);
        }
        if (!job->installed) {
            job->tree.remove(kInstallingManifestName);
            job->installWhy = std::string(kInstallingManifestName) + " cannot be written";
            log("AssetsManagerEx: cannot install: %s; the version before stays", job->installWhy.c_str());
        }
        if (!job->installed || !commitOrResume(job.get())) {
            // The install manifest is the resume manifest again, and so is the record.
            auto record = std::make_unique<ResumeRecord>(job->installFrom->document());
            std::lock_guard<std::mutex> held(saves.writing);
            saves.record = std::move(record);
        }
        // Let go of here, not with the job on the game's thread.
        decltype(job->expected)().swap(job->expected);
        decltype(job->deletions)().swap(job->deletions);
    }, &AssetsManagerEx::onInstalled);
}

void AssetsManagerEx::onInstalled(const std::shared_ptr<UnpackJob>& job) {
    const UnpackJob& done = *job;
    // Nothing more is installed over an undo left unfinished: the next start finishes it first.
    if (done.unfinished) _storageUnfinished = true;
    if (!done.installed) {
        if (!done.refused.empty()) {
            for (const std::string& key : done.refused) {
                markResumeState(key, Manifest::AssetState::NOT_STARTED);
                if (const Manifest::AssetEntry* asset = _remoteManifest->getAsset(key))
                    _failedUnits.emplace(key, UpdateUnit{_remoteManifest->assetUrl(asset->path),
                                                         _stagingPath + asset->path, key});
            }
            failAfterSave(Code::UPDATE_FAILED, "Cannot install " + done.installWhy);
            return;
        }
        _updateState = State::FAILED;
        sendEvent(Code::UPDATE_FAILED, "", "Cannot install " + done.installWhy);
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

void AssetsManagerEx::startStorageOver(const char* record, const std::string& why) {
    // Kept for a look, inside the storage's own folder (outside it may be another's): nothing in it is a version any
    // more. Its first bytes alone: enough to look at, whatever its size.
    const std::string aside = std::string(record) + ".damaged";
    std::string bytes;
    _tree.read(
        record,
        [&bytes](const char* part, size_t count) {
            if (bytes.size() < kAsideBytes) bytes.append(part, std::min(count, kAsideBytes - bytes.size()));
        },
        nullptr, nullptr);
    FreshFile copy;
    const bool kept = _tree.createFresh(aside, &copy, nullptr) && copy.write(bytes.data(), bytes.size()) &&
                      copy.commit(true, nullptr);
    log("AssetsManagerEx: %s; %s, and the stored update is dropped: the next update starts over", why.c_str(),
        kept ? ("it was set aside as " + _storagePath + aside).c_str() : "it cannot be set aside");
    // What the storage holds is no version: a file of it left would stand for the shipped one.
    log("AssetsManagerEx: starting over %s", startOverIn(_tree).c_str());
    _fileUtils->createDirectory(_storagePath);
}

void AssetsManagerEx::finishPendingInstall(const std::string& givenManifest) {
    {
        // An install whose undo could not put every step back: the storage holds the version before only once
        // the undo is finished, which comes before anything reads the storage.
        InstallSteps steps(_tree);
        bool recorded = false;
        bool damaged = false;
        std::string why;
        if (steps.journalDamaged()) {
            startStorageOver(kInstallJournalName, std::string(kInstallJournalName) + " holds a step no install takes");
            return;
        }
        if (!steps.finishRecordedUndo(&recorded, &damaged, &why)) {
            if (damaged) {
                startStorageOver(kUndoRecordName, why);
                return;
            }
            log("AssetsManagerEx: %s; the stored update is not used until the undo is finished", why.c_str());
            _storageUnfinished = true;
            return;
        }
        if (recorded) {
            // The install that failed is resumed from its manifest (a run killed before it became the resume one).
            if (_tree.kindOf(kInstallingManifestName) == FolderTree::Kind::FILE &&
                !_tree.rename(kInstallingManifestName, kTemporaryManifestName, false, nullptr))
                _tree.remove(kInstallingManifestName);
            FileUtils::noteFilesChanged();
            return;
        }
    }
    if (_tree.kindOf(kInstallingManifestName) != FolderTree::Kind::FILE) {
        // The install it wrote down was made whole (or put back) before the kill.
        _tree.remove(kInstallJournalName);
        return;
    }
    Manifest newer;
    newer.parse(_installManifestPath);
    if (!newer.isLoaded()) {
        // Nothing to finish the install from: what the killed run moved goes back.
        InstallSteps steps(_tree);
        if (!steps.undoInterrupted()) _storageUnfinished = true;
        _tree.remove(kInstallingManifestName);
        FileUtils::noteFilesChanged();
        return;
    }
    Manifest older;
    older.parse(_cacheManifestPath);
    if (!older.isLoaded()) older.parse(givenManifest);
    log("AssetsManagerEx: finishing the interrupted install of version %s", newer.getVersion().c_str());
    UnpackJob job;
    job.tree = _tree;
    job.finishing = true;
    planInstall(&job, older.isLoaded() ? &older : nullptr, &newer);
    const bool installed = commitOrResume(&job);
    if (job.unfinished) _storageUnfinished = true;
    if (installed || job.refused.empty()) return;
    for (const std::string& key : job.refused) newer.markAssetState(key, Manifest::AssetState::NOT_STARTED);
    newer.saveDocument(_tempManifestPath);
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
    // Its install would be refused: the update failed already.
    if (_storageUnfinished) return;
    _updateState = State::UPDATING;
    // The batch's failures start empty: each unit that fails again goes back in.
    letGoOnWorker(_downloadUnits);
    _downloadUnits = std::move(_failedUnits);
    _failedUnits.clear();
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    startUnitDownloads();
}

} // namespace extension
} // namespace talvik2d
