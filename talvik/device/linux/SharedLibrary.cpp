#include "device/linux/SharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cstdio>
#include <cstdlib>

namespace talvik2d {

namespace {

void takeLoaderError(std::string* error) {
    const char* text = dlerror();
    if (error) *error = text ? text : "unknown error";
}

[[noreturn]] void missing(const char* fileName, const std::string& error) {
    std::fprintf(stderr, "talvik: cannot load %s: %s\n", fileName, error.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

void* SharedLibrary::open(const char* fileName, std::string* error) {
    // Local: the opened library's symbols must not take the place of anything the process already resolves.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) takeLoaderError(error);
    return library;
}

void* SharedLibrary::symbol(void* library, const char* name, std::string* error) {
    dlerror();
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) takeLoaderError(error);
    return address;
}

void* SharedLibrary::require(const char* fileName) {
    std::string error;
    void* library = open(fileName, &error);
    if (!library) missing(fileName, error);
    return library;
}

void* SharedLibrary::requireSymbol(void* library, const char* fileName, const char* name) {
    std::string error;
    void* address = symbol(library, name, &error);
    if (!address) missing(fileName, error);
    return address;
}

std::string SharedLibrary::programFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    const std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string SharedLibrary::findModule(const std::string& fileName, const std::string& buildPath,
                                      const std::string& programDir) {
    if (!programDir.empty() && fileName.find('/') == std::string::npos) {
        const std::string dir = programDir.back() == '/' ? programDir : programDir + "/";
        for (const char* folder : {"", "lib/", "../lib/"}) {
            const std::string candidate = dir + folder + fileName;
            struct stat info;
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
        }
    }
    return buildPath;
}

} // namespace talvik2d
