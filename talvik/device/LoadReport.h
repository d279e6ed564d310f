#pragma once

#include <string>

namespace talvik2d {

// A loader that cannot find or read a file says so in one line, "<loader>: cannot load <path>", and still
// returns what it returned before (null, false, -1). Loaders call one another (a sprite asks the texture
// cache, a map the texture cache for its tilesets' images, a label the font cache): while a load runs on a
// thread, the loaders it calls report under its name, and the first file that failed is the load's one line.
class LoadReport {
public:
    // A null loader makes a quiet scope: a file the load can do without (a texture a particle file also
    // embeds) is tried without a line.
    explicit LoadReport(const char* loader);
    ~LoadReport();
    LoadReport(const LoadReport&) = delete;
    LoadReport& operator=(const LoadReport&) = delete;

    // The file the load could not find or read: the line, unless the load has given its line already; why, or
    // what a reader explained, follows the path ("<loader>: cannot load <path>: <why>").
    void cannotLoad(const std::string& path, const std::string& why = std::string());
    // The load of the file failed: the line when the search paths find no such file, or when the file is there
    // and why (or a reader's explanation) says what is wrong with it.
    void failed(const std::string& path, const std::string& why = std::string());

    // A reader (a parser, a decoder) that cannot read what a load gave it says why here: the load's line then
    // ends with it, and when the load names no file, the reader's own line ("<reader>: <why>") is logged as the
    // load ends. False where no load listens (no report, or a quiet one): the reader logs its line itself.
    static bool explain(const char* reader, const std::string& why);

    // The file's full path by the search paths, or "" once the file is named when there is no such file (an
    // absolute path is returned as it is by the search, found or not: it is checked too).
    std::string find(const std::string& path);

    // One call standing alone: a report of its own for the file.
    static void cannotLoad(const char* loader, const std::string& path);
    // The path, named first when the search paths find no such file (for reads that say nothing themselves).
    static const std::string& present(const char* loader, const std::string& path);

private:
    // The load whose line names a file of this one (the outermost), or null within a quiet scope.
    LoadReport* lineOwner();

    const char* _loader;
    LoadReport* _outer;
    bool _reported = false;
    std::string _reader; // the first explanation of the load, until its line takes it
    std::string _why;
};

} // namespace talvik2d
