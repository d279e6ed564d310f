#include "device/ResourceNameMapping.h"

#include "runtime/MD5.h"

namespace talvik2d {

std::string s_resourceKey;
ValueMap s_resourceNameMap;

namespace {

template <typename Transform>
std::vector<std::string> transformComponents(const std::string& path, char separator, Transform transform) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(separator, start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(transform(path.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

} // namespace

std::string ResourceNameMapping::hashedName(const std::string& text) {
    return md5HexLower((text + s_resourceKey).c_str());
}

std::string ResourceNameMapping::mapLookup(const std::string& name) {
    auto found = s_resourceNameMap.find(name);
    return found == s_resourceNameMap.end() ? std::string() : found->second.asString();
}

std::vector<std::string> ResourceNameMapping::hashPathComponents(const std::string& path, char separator) {
    return transformComponents(path, separator, hashedName);
}

std::vector<std::string> ResourceNameMapping::mapPathComponents(const std::string& path, char separator) {
    return transformComponents(path, separator, mapLookup);
}

std::string ResourceNameMapping::joinPath(const std::vector<std::string>& components) {
    std::string out;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i) out += '/';
        out += components[i];
    }
    return out;
}

std::string ResourceNameMapping::hashedFileCandidate(const std::string& name, const std::string& directory,
                                                     const std::string& file) {
    // Without a key the folders stay plain (and keep their trailing "/"); with one the last hashed folder
    // and the hashed file name run together, which is how such resources are stored.
    std::string dir = s_resourceKey.empty() ? directory : joinPath(hashPathComponents(directory));
    std::string candidate = dir + hashedName(file);
    if (name.find("mp3") != std::string::npos) candidate += ".mp3";
    return candidate;
}

std::string ResourceNameMapping::mappedFolderCandidate(const std::string& directory, const std::string& file) {
    std::string hashedDir = joinPath(hashPathComponents(directory));
    return joinPath(mapPathComponents(hashedDir)) + "/" + file;
}

std::string ResourceNameMapping::mappedComponentsCandidate(const std::string& name) {
    std::vector<std::string> mapped = mapPathComponents(joinPath(hashPathComponents(name)));
    std::string candidate;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (mapped[i].empty()) continue;
        candidate += mapped[i];
        if (i + 1 < mapped.size()) candidate += '/';
    }
    return candidate.empty() ? name : candidate;
}

std::string ResourceNameMapping::csb2Alias() {
    std::string alias = mapLookup(hashedName("csb2"));
    return alias.empty() ? alias : alias + "/";
}

} // namespace talvik2d
