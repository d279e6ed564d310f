#pragma once

#include <string>

#include "runtime/Json.h"

namespace talvik2d {

class BinaryJsonLoader;
struct BinaryJsonNode;

// A component's record in the editor's older scene data: its JSON object, or its node in a binary JSON
// container, whose members are taken by position. Any pointer may be null.
struct EditorComponentRecord {
    const JsonValue* json = nullptr;
    const BinaryJsonNode* node = nullptr;
    BinaryJsonLoader* loader = nullptr;

    bool hasBinary() const { return node && loader; }
    // Member i of the binary record; null past the end.
    const BinaryJsonNode* member(int index) const;
    // Member i of member `parent`; null when either is missing.
    const BinaryJsonNode* member(int parent, int index) const;
    // The value text of a member; false when it is missing.
    bool memberText(int index, std::string* out) const;
    bool memberText(int parent, int index, std::string* out) const;
    int memberCount(int index) const;
};

// The fields every editor component reads first: class name, component name, the file data's path and
// plist file and its resource type. False when the class name or the file data is missing.
struct ComponentFileRecord {
    std::string className;
    std::string componentName;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plistFile;
    int resourceType = -1;
};
// The binary layout gives the file data's position among the record's members.
bool readComponentFileRecord(const EditorComponentRecord& record, int fileDataMember, ComponentFileRecord* out);

} // namespace talvik2d
