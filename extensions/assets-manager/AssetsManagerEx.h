#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/linux/FolderTree.h"
#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/assets-manager/Manifest.h"
#include "extensions/assets-manager/ZipUnpacker.h"
#include "net/Downloader.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Ref.h"

namespace talvik2d {

class EventDispatcher;
class FileUtils;

namespace extension {

// Updates the game's resources from a server: compares manifests, downloads what changed into a staging
// folder, verifies every file by its digest, unpacks archives, and only then moves the new files into the
// storage directory and puts them in front of the search paths.
class AssetsManagerEx : public Ref {
public:
    enum class State : int {
        NOT_CHECKED = 0,
        VERSION_PENDING,
        VERSION_DOWNLOADING,
        VERSION_DOWNLOADED,
        MANIFEST_PENDING,
        MANIFEST_DOWNLOADING,
        MANIFEST_DOWNLOADED,
        UPDATE_NEEDED,
        UPDATING,
        UNZIPPING,
        UP_TO_DATE,
        FAILED,
    };

    struct Settings {
        // Plain-http manifest and version URLs off the loopback addresses.
        bool allowPlainHttpManifests = false;
        // Assets whose "md5" is not a 32-digit hex digest (they cannot be checked).
        bool allowUnverifiedAssets = false;
        UnzipLimits unzip;
        std::string caFile; // when set, the only trust anchor of https downloads
        // A remote manifest or version file longer than this is refused while it downloads.
        uint64_t maxManifestBytes = Manifest::kMaxFileBytes;
        // An asset longer than the "size" its manifest gives, or than this when it gives none, is refused while
        // it downloads (ASSET_DOWNLOAD_FAILED; its partial file goes).
        uint64_t maxAssetBytes = uint64_t(1) << 30;
        // While assets download, the resume manifest is written at most this often (and always at the end);
        // a run killed in between fetches again only what it finds missing or unverified.
        double temporaryManifestSeconds = 1.0;
        // A version file, manifest or asset arriving slower than stallBytesPerSecond for stallSeconds fails
        // as stalled (the manifest with MANIFEST_DOWNLOAD_FAILED, an asset with ASSET_DOWNLOAD_FAILED).
        uint32_t stallSeconds = network::DownloaderHints().stallSeconds;
        uint32_t stallBytesPerSecond = network::DownloaderHints().stallBytesPerSecond;
    };
    // Read by every manager at construction.
    static void setDefaultSettings(const Settings& settings);
    static const Settings& getDefaultSettings();

    // Tests: asked, on the worker, before an undo of an install puts back a step (its index in the order the
    // install took them); false fails that step, as a file system that refuses it would. Empty: none asked.
    static void setUndoStepCheck(std::function<bool(size_t)> check);
    static bool undoStepAllowed(size_t step);
    // Tests: called, on the worker, as an install is about to take a step (its index in the order the install
    // takes them, once the step is written down to be undone). Empty: none called.
    static void setInstallStepHook(std::function<void(size_t)> hook);
    static void aboutToTakeInstallStep(size_t step);

    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _updateState; }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    const std::string& getEventName() const { return _eventName; }

protected:
    virtual void onDownloadError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                 const std::string& message);
    virtual void onDownloadProgress(double total, double downloaded, const std::string& url,
                                    const std::string& customId);
    virtual void onDownloadSuccess(const std::string& srcUrl, const std::string& storagePath,
                                   const std::string& customId);

private:
    struct UnpackJob;
    struct PlanJob;
    struct FailureJob;
    struct ResumeSaves;

    void sendEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                   const std::string& message = "", int curleCode = 0, int curlmCode = 0);
    void createManifests();
    void chooseLocalManifest();
    void localManifestMissing();
    void releaseManifests();
    // The downloader's partial files of the version file and the manifest.
    void removeManifestPartials() const;
    bool manifestUrlAllowed(const std::string& url) const;
    void requestVersionFile();
    void readVersionFile();
    // Same version: up to date; otherwise an update is needed. True when the update may go on.
    bool answerVersion();
    void requestManifestFile();
    void readManifestFile();
    // A job reading the manager's settings and local manifest, with these resume and remote manifests.
    std::shared_ptr<PlanJob> newPlanJob(Manifest* temp, Manifest* remote) const;
    // The downloaded manifest read (and, when an update waits, its downloads planned) on the worker.
    void onManifestRead(const std::shared_ptr<PlanJob>& job);
    void beginUpdate();
    // While an undo is unfinished nothing is downloaded or installed: an update fails (true) instead.
    bool refusedWhileUnfinished();
    // What to fetch: the diff against the local manifest, the resumed run's staged files checked; any thread.
    static void planDownloads(PlanJob* job);
    void onPlanned(const std::shared_ptr<PlanJob>& job);
    void startUnitDownloads();
    // Starts the next units while fewer than kUnitsInFlight are under way.
    void startMoreUnits();
    // The end of one unit's download, either way: the next one may start.
    void unitEnded(const std::string& id);
    // The most bytes the asset's download may bring.
    uint64_t assetBound(const std::string& id) const;
    void assetFailed(const std::string& id, const std::string& message, int errorCode, int errorCodeInternal);
    void finishUnits();
    void updateSucceed();
    // Runs task on the kind's worker, then done on the game's thread (both at once without a task pool).
    template <class Job>
    void runOnWorker(const std::shared_ptr<Job>& job, std::function<void()> task,
                     void (AssetsManagerEx::*done)(const std::shared_ptr<Job>&),
                     AsyncTaskPool::TaskKind kind = AsyncTaskPool::TaskKind::UNPACKING);
    // The archives unpacked: the install goes to the worker.
    void onUnpacked(const std::shared_ptr<UnpackJob>& job);
    void onInstalled(const std::shared_ptr<UnpackJob>& job);
    // What an install (of newer over older) checks, moves and removes, into the job.
    static void planInstall(UnpackJob* job, const Manifest* older, const Manifest* newer);
    // Moves what the staging folder holds into the storage directory, applies the job's deletions and makes the
    // install manifest the cached one; any thread. A file that cannot be placed, or a staged file that is no
    // longer the file verified (refusedAssets: their keys), puts back everything moved so far and gives false
    // with the reason.
    // An undo that cannot put every step back leaves its record and sets unfinished.
    static bool commitStaged(const UnpackJob& job, std::string* why, std::vector<std::string>* refusedAssets,
                             bool* unfinished);
    // The commit; when it fails the install manifest becomes the resume manifest again (logged; the reason and
    // the refused assets in the job).
    static bool commitOrResume(UnpackJob* job);
    // Before anything reads the storage: finishes an undo an earlier install recorded, or an install a kill
    // interrupted after its commit point.
    void finishPendingInstall(const std::string& givenManifest);
    // An undo record or install journal no undo can follow (record: its name): it is set aside beside the storage,
    // said once, and the storage is emptied, so that the next update starts over as a first one does.
    void startStorageOver(const char* record, const std::string& why);
    // Marks the asset in the resume manifest, and keeps the change for the workers' record of it.
    void markResumeState(const std::string& key, Manifest::AssetState state);
    // Hands the changes kept since the last hand-over to the workers' record and takes the next generation; 0 for
    // a periodic save while one waits on the worker already (the changes are handed over all the same).
    uint64_t handOverResumeChanges(bool periodic);
    // Saves when the last save is older than the setting's interval; otherwise leaves it to a later call.
    void saveTemporaryManifestSoon();
    // Saves on the general worker (at once without a task pool); nothing when a save waits there already.
    void saveTemporaryManifestOnWorker();
    // Saves on the general worker, then fails the update with the event: whoever hears it (a script that starts a
    // new manager, or ends the game) finds the resume manifest written.
    void failAfterSave(EventAssetsManagerEx::EventCode code, const std::string& message);
    void onFailureSaved(const std::shared_ptr<FailureJob>& job);
    // Lets go on a worker of what a large update held here: freeing every entry takes longer than a frame lasts.
    template <class Held> static void letGoOnWorker(Held& held);

    std::string _eventName;
    EventDispatcher* _eventDispatcher = nullptr; // retained: the one of the game the manager was made in
    FileUtils* _fileUtils = nullptr;
    State _updateState = State::NOT_CHECKED;
    std::shared_ptr<network::Downloader> _downloader;
    Settings _settings;
    std::string _storagePath;
    FolderTree _tree; // the storage: every file of an update is reached through it, never through a link
    bool _storageUnfinished = false; // an undo recorded could not be finished: the cached manifest is not used
    std::string _stagingPath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _installManifestPath;
    std::string _manifestUrl;
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    Manifest* _incomingManifest = nullptr; // the remote manifest being read on the worker
    bool _readingManifest = false;
    std::shared_ptr<PlanJob> _readyPlan; // planned with the manifest's reading, for the beginUpdate that follows
    bool _waitToUpdate = false;
    UpdateUnits _downloadUnits;
    UpdateUnits _failedUnits;
    float _percent = 0;
    float _percentByFile = 0;
    bool _totalEnabled = false;
    int _sizeCollected = 0;
    double _totalSize = 0;
    std::unordered_map<std::string, double> _downloadedSize;
    double _downloadedSum = 0; // of _downloadedSize
    std::vector<std::string> _unitsToStart; // the ids of _downloadUnits, in the order they start
    size_t _nextUnit = 0;
    size_t _unitsInFlight = 0;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    bool _inited = false;
    double _temporaryManifestSavedAt = 0; // seconds on the steady clock
    // The resume manifest's saves, all on workers. This thread hands over the asset states it marked since its last
    // hand-over; the worker applies them to its own record of the document (made by the plan) and writes it. Each
    // save, plan and install takes the next generation, and a save whose generation is no longer the latest when
    // its turn comes is not written.
    struct ResumeSaves {
        // With writing held: the changes handed over so far reach the record. True when mine is still the latest
        // generation; 0 takes the next one (a plan, an install). A periodic save clears pending.
        bool catchUp(uint64_t mine, bool periodic);
        // A worker: the record caught up and written, unless a later save, plan or install took a newer
        // generation than mine.
        void write(uint64_t mine, const std::string& path, bool periodic);

        std::mutex mutex; // the three below; held only for a moment, never for a write
        uint64_t generation = 0;
        bool pending = false; // a periodic save queued on the worker
        std::vector<std::pair<std::string, int>> changes; // handed over, not yet in the record
        std::mutex writing; // taken before mutex by a worker that changes the record or writes the manifest
        std::unique_ptr<ResumeRecord> record;
    };
    std::shared_ptr<ResumeSaves> _resumeSaves = std::make_shared<ResumeSaves>();
    std::vector<std::pair<std::string, int>> _resumeChanges; // marked since the last hand-over
};

} // namespace extension
} // namespace talvik2d
