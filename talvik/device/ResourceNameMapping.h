#pragma once

#include <string>
#include <vector>

#include "runtime/Value.h"

namespace talvik2d {

// Salt of every hashed resource name: the text of "keyinfo.ini", set once by the boot.
extern std::string s_resourceKey;
// Hashed name -> name as stored (the content of "vqtn.plist"), set once by the boot.
extern ValueMap s_resourceNameMap;

// How plain resource names map to the disguised names the game ships: files and folders stored under the
// MD5 of their name salted with the key text, folders moved to names listed in the map. The file lookup
// tries the candidates built here when the ordinary search finds nothing.
class ResourceNameMapping {
public:
    // md5 of the text followed by the key text, as 32 lower-case hex digits.
    static std::string hashedName(const std::string& text);
    // The map's value for the name as a string; empty when absent.
    static std::string mapLookup(const std::string& name);

    // The path split at every separator, empty components skipped, each replaced by its hashed name.
    static std::vector<std::string> hashPathComponents(const std::string& path, char separator = '/');
    // The path split the same way, each component replaced by its map lookup.
    static std::vector<std::string> mapPathComponents(const std::string& path, char separator = '/');
    // The elements with "/" between them, none before or after.
    static std::string joinPath(const std::vector<std::string>& components);

    // The three fallback candidates for a requested name, split by the caller into its directory part
    // (through the last "/") and file part. Searched in this order.
    static std::string hashedFileCandidate(const std::string& name, const std::string& directory,
                                           const std::string& file);
    static std::string mappedFolderCandidate(const std::string& directory, const std::string& file);
    static std::string mappedComponentsCandidate(const std::string& name);

    // The alias of the "csb2" folder followed by "/"; empty when the map has none.
    static std::string csb2Alias();
};

} // namespace talvik2d
