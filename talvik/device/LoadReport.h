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

    // The file the load could not find or read: the line, unless the load has given its line already.
    void cannotLoad(const std::string& path);
    // The load of the file failed: the line when the search paths find no such file (a file that is there
    // but does not parse or decode is for its reader to explain).
    void failed(const std::string& path);

    // The file's full path by the search paths, or "" once the file is named when there is no such file (an
    // absolute path is returned as it is by the search, found or not: it is checked too).
    std::string find(const std::string& path);

    // One call standing alone: a report of its own for the file.
    static void cannotLoad(const char* loader, const std::string& path);
    // The path, named first when the search paths find no such file (for reads that say nothing themselves).
    static const std::string& present(const char* loader, const std::string& path);

private:
    const char* _loader;
    LoadReport* _outer;
    bool _reported = false;
};

} // namespace talvik2d
