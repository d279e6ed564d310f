// Asset manifests from a server: parsed, compared, turned into download units and saved again. Every unit
// must write below the manifest's root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "FuzzInput.h"
#include "extensions/assets-manager/AssetPath.h"
#include "extensions/assets-manager/Manifest.h"

using talvik2d::extension::Manifest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzzinput::scratchPath("-manifest") + "/";
    static const bool made = [] {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        return !error;
    }();
    if (!made) return 0;
    const std::string& path = fuzzinput::writeScratchFile(data, size, ".manifest");
    static const std::string copy = dir + "project.manifest";
    FILE* f = std::fopen(copy.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* remote = new Manifest(copy);
    auto* version = new Manifest();
    version->parseVersionFile(path);
    (void)remote->sameVersionAs(version);
    for (const auto& change : version->diffAgainst(remote)) (void)change.second.asset.path.size();
    for (const auto& change : remote->diffAgainst(version)) (void)change.first.size();
    talvik2d::extension::UpdateUnits units;
    remote->collectResumeUnits(units);
    for (const auto& unit : units) {
        const std::string& out = unit.second.storagePath;
        if (out.compare(0, dir.size(), dir) != 0 || !talvik2d::extension::isSafeRelativePath(out.substr(dir.size())))
            std::abort(); // a unit would write outside the storage
    }
    // An unread manifest has no root of its own (its one search path is the empty one).
    if (remote->isLoaded())
        for (const std::string& searchPath : remote->getSearchPaths())
            if (searchPath.compare(0, dir.size(), dir) != 0 || searchPath.find("/../") != std::string::npos)
                std::abort();
    for (const auto& asset : remote->getAssetMap()) remote->markAssetState(asset.first, Manifest::AssetState::DONE);
    remote->saveDocument(dir + "saved.manifest");
    auto* again = new Manifest(dir + "saved.manifest");
    if (remote->isLoaded() && (!again->isLoaded() || again->getAssetMap().size() != remote->getAssetMap().size()))
        std::abort(); // what was saved reads back
    again->release();
    version->release();
    remote->release();
    return 0;
}
