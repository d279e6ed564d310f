#pragma once

#include <string>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace talvik2d::sceneexport {
struct ResourceData;
}

namespace talvikstudio {

// A file reference as the readers gather it from a "FileData"-like element.
struct ResourceFields {
    std::string path;
    std::string plist;
    int type = 0;
};

// "Path", "Plist" and "Type" (by the converter's word rule); a sprite-frame reference (type 1) adds its
// sheet to the converter's list, as the loader registers those sheets before it builds a node.
// Without addSheet the reference names no sheet (a font's, say).
void readResourceElement(const tinyxml2::XMLElement* element, ResourceFields* fields, bool addSheet = true);
// "Path" and "Plist" only: the reference is always a plain file.
void readPlainResourceElement(const tinyxml2::XMLElement* element, ResourceFields* fields);
// "Path" and "Type" of a model or particle-script file: "Normal" gives 1, "Default" 0, other words leave it.
void readModelFileElement(const tinyxml2::XMLElement* element, ResourceFields* fields);
// Every "FileData" child of a model or particle-script node, the last one winning; no sheet is named.
ResourceFields readModelFiles(const tinyxml2::XMLElement* node);
// The "FileData" and "BlendFunc" children of a sprite or particle node (blend 1, 771 without one); the file
// by the converter's word rule, or always a plain file.
struct FileAndBlend {
    ResourceFields file;
    int32_t src = 1;
    int32_t dst = 771;
};
FileAndBlend readFileAndBlend(const tinyxml2::XMLElement* node, bool plainFile);
// "Src" and "Dst" of a "BlendFunc" element (leading digits, 0 without), over the values given.
void readBlendElement(const tinyxml2::XMLElement* element, int32_t* src, int32_t* dst);
flatbuffers::Offset<talvik2d::sceneexport::ResourceData> writeResource(flatbuffers::FlatBufferBuilder* builder,
                                                                       const ResourceFields& fields);
// The path of a reference, empty when absent.
std::string resourcePath(const talvik2d::sceneexport::ResourceData* data);

} // namespace talvikstudio
