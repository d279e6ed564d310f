#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace talvik2d {

class FreshFile;

// A folder and everything below it, reached only through descriptors: every call opens the root (a link at the
// root itself is followed, it is the caller's choice) and walks each component of a relative path with
// O_NOFOLLOW, so nothing a call reads, writes, renames or removes can be outside the root, whatever is swapped
// in between two calls. A link found where a folder or a file is wanted fails the call and is removed as a
// link (never what it points to). Relative paths use "/", may not start with it and may not hold a ".." component. The
// calls touch no shared state: any thread may use a tree.
class FolderTree {
public:
    // Which file an entry is, to tell later that the same one is still there.
    struct FileId {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const FileId& other) const { return !(*this == other); }
    };
    enum class Kind { NONE, FILE, FOLDER, LINK, OTHER };

    FolderTree() = default;
    // root: an absolute or working-directory path, with or without a trailing "/".
    explicit FolderTree(std::string root);

    bool empty() const { return _root.empty(); }
    const std::string& root() const { return _root; }
    // The path relative to the root, when path lies below it (by its text); false otherwise.
    bool relativeOf(const std::string& path, std::string* relative) const;

    // What is at the path, not followed; NONE also when a folder on the way is missing (or a link: removed),
    // with the reason in why.
    Kind kindOf(const std::string& relative, FileId* id = nullptr, int64_t* size = nullptr,
                std::string* why = nullptr) const;
    // Makes every folder of the path that is missing. A file where a folder is wanted fails it.
    bool makeFolders(const std::string& relative, std::string* why) const;
    // Opens a download's partial file to append to, as a FILE* in "ab" mode (its folders made when makeFolders):
    // the file there when it may be resumed (openPartialIn) and not fresh, else a fresh one in its place;
    // resumed tells which.
    FILE* openPartial(const std::string& relative, bool makeFolders, bool fresh, FileId* id, bool* resumed,
                      std::string* why) const;
    // Makes a fresh file for the path (in a folder that must exist) that its commit renames into place: nothing
    // at the name is opened (a link there fails it and is removed).
    bool createFresh(const std::string& relative, FreshFile* file, std::string* why) const;
    // Opens a regular file to read as a descriptor the caller closes; -1 with the reason (a link: removed).
    int openRead(const std::string& relative, std::string* why) const;
    // Reads the whole file through sink, in pieces. False when it cannot be opened (a link: removed) or read.
    bool read(const std::string& relative, const std::function<void(const char*, size_t)>& sink, FileId* id,
              std::string* why) const;
    // Renames the entry itself (a link moves as a link). Missing folders of to are made when makeFolders.
    bool rename(const std::string& from, const std::string& to, bool makeFolders, std::string* why) const;
    // Removes a file or a link, or an empty folder; true when nothing is left there.
    bool remove(const std::string& relative, std::string* why = nullptr) const;
    // Removes the entry with all it holds, links as links; true when nothing is left there.
    bool removeAll(const std::string& relative, std::string* why = nullptr) const;
    // Every entry below the folder other than folders, relative to it, in no order: files in files, links and
    // the rest in others. False when a folder below cannot be read.
    bool list(const std::string& relative, std::vector<std::string>* files, std::vector<std::string>* others,
              std::string* why) const;

private:
    std::string _root;
};

} // namespace talvik2d
