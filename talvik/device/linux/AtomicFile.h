#pragma once

#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/types.h>

namespace talvik2d {

// A file the engine makes itself: created exclusively under a fresh name in the target's folder, written, then
// renamed over the target, with the mode of the file it replaces (a new one: the mode asked for less the process's
// mask). Fresh files a run cut short left below the game's own folder go at the next start (removeFreshLeftoversIn). A file or a link at the target's name (a hard link to a file elsewhere too) goes as a
// name and is never opened, so no write reaches a file the engine did not make; anything else there (a device,
// a pipe, a folder) refuses the write.
class FreshFile {
public:
    FreshFile() = default;
    FreshFile(FreshFile&& other) noexcept;
    FreshFile& operator=(FreshFile&& other) noexcept;
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;
    // An uncommitted file is abandoned.
    ~FreshFile();

    // For the entry name of the folder dir (the file keeps a descriptor of its own for it). access: O_WRONLY or
    // O_RDWR, with O_APPEND if wanted.
    bool createIn(int dir, const std::string& name, mode_t mode, std::string* why = nullptr, int access = O_WRONLY);
    // For a path: its folder is opened by name.
    bool create(const std::string& path, mode_t mode, std::string* why = nullptr);

    int fd() const { return _fd; }
    // Writes all of it; false on a short write.
    bool write(const void* bytes, size_t size);
    // Closes the file (flushed to the disk first when sync) and renames it over the target; false, the fresh
    // file removed, on any failure.
    bool commit(bool sync, std::string* why = nullptr);
    // Renames the file over the target now and hands over its descriptor, still open for writing; -1 (the fresh
    // file removed) when it cannot be renamed.
    int place(std::string* why = nullptr);
    // The same where the target's name is still free; -1 with errno EEXIST (the fresh file removed) when another
    // writer took it meanwhile.
    int placeIfFree(std::string* why = nullptr);
    // Closes and removes the fresh file; the target is left as it was.
    void abandon();

private:
    void reset();
    void endRecord();
    int placeAs(bool onlyIfFree, std::string* why);

    int _dir = -1;
    int _fd = -1;
    std::string _name;
    std::string _fresh;
    std::string _recordRoot; // the game's own folder whose record names this file, and its path there
    std::string _recorded;
};

// The folder of path opened (a descriptor the caller closes), and the entry's name in it; -1 with the reason.
int openFolderOf(const std::string& path, std::string* name, std::string* why = nullptr);

// A file the engine goes on writing, at the entry name of the folder dir, opened with access (O_WRONLY or O_RDWR,
// O_APPEND or O_TRUNC if wanted). The file there is taken (unless fresh) only when it is a regular file of the
// engine's user with no other name, checked on the opened descriptor so that it is the file written; anything
// else goes as a name and a fresh file takes its place: empty, or when keepBytes a copy of the regular file that
// was there. keepBytes is for a store's file (SQLite's, through guardDatabaseFiles): such a file of the user's with
// other names too is taken as it is while another open has it (isStoreFileInUse: two copies of a game share one
// store, whatever other names it has), and copied only when nobody has it open (the other name then keeps the
// file as it was); every open of one keeps the mark that tells it is open. A store's file that is not the user's
// is never replaced while another open has it. reused tells which. -1 with the reason when neither can be done.
int openOwnFileIn(int dir, const std::string& name, int access, mode_t mode, bool fresh, bool* reused, std::string* why,
                  bool keepBytes = false);
// A download's partial file (openOwnFileIn) to append to, as a FILE* in "ab" mode; null with the reason.
FILE* openPartialIn(int dir, const std::string& name, bool fresh, bool* resumed, std::string* why);
// The same for a path, its folder opened by name.
FILE* openPartialAt(const std::string& path, bool fresh, bool* resumed, std::string* why);
// The whole of a file the engine goes on from (a download's resume data): read only when it is a regular file of
// the process's user with no other name (openOwnFileIn's test); false otherwise.
bool readOwnFile(const std::string& path, std::string* bytes);
// Where the random part of fresh names comes from: null (the default) for the system's random bytes. Tests plant
// names at the fresh name to come through it.
using FreshNoiseSource = void (*)(unsigned char* noise, size_t size);
void setFreshNoiseSource(FreshNoiseSource source);
// Makes folder the game's own: every fresh file made below it from now on is in its record (the file
// ".talvik-fresh" there) before it is made. Removes, once a run, the fresh files that record shows runs cut short
// left below it (no writer holds them); nothing the record does not name, nothing outside it. A start does it for
// the game's writable folder.
void removeFreshLeftoversIn(const std::string& folder);
// Whether name (an entry's name, no folder) has the form of one FreshFile makes (a form only: no proof of whose).
bool isFreshFileName(const std::string& name);
// Whether path names nothing, or a regular file (a link there is not followed).
bool namesAFileOrNothing(const std::string& path);
// Whether another open has the store's file at the path (not followed): a lock SQLite's connections take (of any
// program's, while they read or write the database, and for as long as they have the log open on its shared
// memory) or the mark each open through guardDatabaseFiles keeps while it is open (that mark alone when byTheEngine).
// False when there is no regular file there.
bool isStoreFileInUse(const std::string& path, bool byTheEngine = false);
// Makes every file SQLite creates by name (a store, its journal, its write-ahead log and shared memory) through
// openOwnFileIn (keepBytes), so that none is written through a hard link nobody has open. Any thread, before the
// first database opens.
void guardDatabaseFiles();

// Whole-file writes that readers never see half done, through a FreshFile.
class AtomicFile {
public:
    // Creates the file with the given mode, flushed to the disk before it replaces the target; false on any failure,
    // with the reason.
    static bool write(const std::string& path, const std::string& bytes, mode_t mode, std::string* why = nullptr);
    // The same without waiting for the disk: what a reader sees is still whole.
    static bool replace(const std::string& path, const void* bytes, size_t size, mode_t mode,
                        std::string* why = nullptr);
    // The whole file; false when it cannot be opened or read.
    static bool read(const std::string& path, std::string* bytes);
};

} // namespace talvik2d
