#pragma once

#include <string>
#include <vector>

#include "renderer/BlendFunc.h"
#include "runtime/Ref.h"
#include "runtime/Vec4.h"

namespace talvik2d {

// One material of a ".material" script.
class PUMaterial : public Ref {
public:
    std::string fileName;
    std::string name;
    bool isEnabledLight = true;
    Vec4 ambientColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 diffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specularColor{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 emissiveColor{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    BlendFunc blendFunc{1, 0};
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;
    unsigned int wrapMode = 0x812F;
};

// Every material seen in this process, by name; the first definition of a name wins.
class PUMaterialLibrary {
public:
    static PUMaterialLibrary* getInstance();
    ~PUMaterialLibrary();
    PUMaterial* findMaterial(const std::string& name) const;
    void registerMaterial(PUMaterial* material);
    bool loadMaterialFile(const std::string& path);
    // Every ".material" file under the folder, in sorted path order so "first wins" is the same everywhere.
    void loadMaterialFolder(const std::string& folder);
    // The folder's walk, unless it was walked before (exact path comparison): a folder is walked once, even
    // when it held nothing.
    void loadMaterialFolderOnce(const std::string& folder);
    size_t materialCount() const { return _materials.size(); }
    // A fresh start: every material goes, and the files and folders read so far are read again when next
    // asked for. Systems keep what they copied from a material (blend, texture), never the material.
    void clear();

private:
    void releaseMaterials();

    std::vector<PUMaterial*> _materials;
    std::vector<std::string> _translatedFiles;
    std::vector<std::string> _walkedFolders;
};

} // namespace talvik2d
