#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "mesh3d/Bundle3DData.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/GLProgramState.h"
#include "runtime/Vector.h"

namespace talvik2d {

// What later sprites of a model are built from without reading its file again.
struct Sprite3DCacheEntry {
    Vector<MeshVertexData*> meshVertexDatas;
    Vector<GLProgramState*> glProgramStates;
    std::unique_ptr<NodeDatas> nodedatas;
    std::unique_ptr<MaterialDatas> materialdatas;
};

// Loaded models by the path their first loader was given (not resolved, not lower-cased). Main
// thread only.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
    static void destroyInstance();

    // False, with nothing changed, when the key is present.
    bool storeSprite3DData(const std::string& key, std::unique_ptr<Sprite3DCacheEntry> entry);
    Sprite3DCacheEntry* findSprite3DData(const std::string& key) const;
    void removeSprite3DData(const std::string& key);
    void removeAllSprite3DData();

private:
    Sprite3DCache();
    ~Sprite3DCache();

    std::unordered_map<std::string, std::unique_ptr<Sprite3DCacheEntry>> _entries;
};

} // namespace talvik2d
