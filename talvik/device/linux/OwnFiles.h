#pragma once

#include <string>

namespace talvik2d {

// The one rule for every file the engine removes, renames over or sweeps. The caller says whose the entry is, by
// what it can show (never by the form of a name); the rule then takes it only when it is what it can be for that:
// reached without following a link (a link goes as a name, what it points to is never touched), on the folder's own
// mount (a mount point, a bind mount included, is never entered or removed), and a file that no other process has
// open (another copy of the game, another program): what this process itself holds is its own writers', which
// end with it. Anything else is left as it is and the call says why.
enum class Whose {
    // A fresh file this writer made and still holds by its descriptor (removeMade, renameMade: the name must still
    // be that very file).
    MADE,
    // Named by a record the engine wrote: the fresh-file journal, an update's manifests, journal and undo.
    RECORDED,
    // Named by the game for this very call (removeFile, removeDirectory, the target of a whole-file write).
    ASKED,
};

// Whether another process has the file open: a write lease cannot be taken, and a descriptor of another process
// is the file. A file system without leases answers by a lock: whether another holds one.
bool openElsewhere(int fd);

// Why the entry name of the folder dir may not be removed: empty when it may (nothing there too).
std::string whyNotRemovable(int dir, const std::string& name, Whose whose);

// Removes the entry name of dir under the rule: a file, a link or anything that is not a folder, or an empty
// folder. True when nothing is left there; false (nothing removed) with why.
bool removeOwn(int dir, const std::string& name, Whose whose, std::string* why = nullptr);

// Removes the folder name of dir with what it holds, contents first, under the rule for each entry: one that cannot
// go (a mount inside, a file open elsewhere) stays, with the folders on its way. With where, the first such entry
// stops it and where tells its path (below dir). True when nothing is left there.
bool removeOwnTree(int dir, const std::string& name, Whose whose, std::string* why = nullptr,
                   std::string* where = nullptr);

// Renames from (an entry of fromDir) to to (of toDir). What stands at to is replaced only when it is a file or a
// link of toDir's own mount; a file there that someone else has open is replaced only when the game named it
// (ASKED: a whole-file write, whose readers keep the bytes they have open whole).
bool renameOwn(int fromDir, const std::string& from, int toDir, const std::string& to, Whose whose,
               std::string* why = nullptr);

// Moves from (an entry of fromDir) to the free name to of toDir, never replacing what stands there (errno EEXIST
// then). The entry leaves its name under the rule, as for a removal: a link moves as a name, and a mount point or a
// file another process has open stays where it is (errno EBUSY).
bool renameOwnIfFree(int fromDir, const std::string& from, int toDir, const std::string& to, Whose whose,
                     std::string* why = nullptr);

// Removes the entry name of dir when it is still the file fd: the caller's own fresh file, held open.
bool removeMade(int dir, const std::string& name, int fd, std::string* why = nullptr);

// Renames the caller's fresh file (the entry fresh of dir, still the file fd) to the entry to of dir: over what
// stands there under renameOwn's rule for whose, or, when onlyIfFree, only while the name is free (errno EEXIST
// otherwise).
bool renameMade(int dir, const std::string& fresh, int fd, const std::string& to, bool onlyIfFree, Whose whose,
                std::string* why = nullptr);

// The same for paths: their folders are opened by name (a link there is followed, the caller's choice of path).
bool removeOwnPath(const std::string& path, Whose whose, std::string* why = nullptr);
// where: the whole path of the entry that stopped removeOwnTree.
bool removeOwnTreePath(const std::string& path, Whose whose, std::string* why = nullptr, std::string* where = nullptr);
bool renameOwnPath(const std::string& from, const std::string& to, Whose whose, std::string* why = nullptr);
bool renameOwnIfFreePath(const std::string& from, const std::string& to, Whose whose, std::string* why = nullptr);

} // namespace talvik2d
