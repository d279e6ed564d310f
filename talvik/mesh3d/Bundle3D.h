#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh3d/Bundle3DData.h"
#include "mesh3d/BundleReader.h"
#include "runtime/Data.h"

namespace talvik2d {

// Reads one model bundle, binary (".z3b") or JSON (".z3t"), into the plain records; OBJ files go
// through loadObj. Not reference-counted: whoever creates it deletes it. Every count and index is
// checked against what the file holds: a hostile file fails its operation, it never makes the
// reader allocate what the file cannot hold or read past it.
class Bundle3D {
public:
    struct SectionEntry {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;
    };

    // Section types of the binary form.
    enum SectionType : uint32_t {
        NODES = 2,
        ANIMATIONS = 3,
        MATERIALS = 16,
        MESHES = 34,
        SKIN = 36,
    };

    static constexpr uint32_t kGlFloat = 0x1406;
    // 16-bit indices reach this many vertices.
    static constexpr size_t kMaxMeshVertices = 65536;
    // Deepest node tree a reader keeps; deeper levels are dropped.
    static constexpr int kMaxNodeDepth = 128;

    static Bundle3D* createBundle();
    static void destroyBundle(Bundle3D* bundle);

    Bundle3D();
    virtual ~Bundle3D();
    Bundle3D(const Bundle3D&) = delete;
    Bundle3D& operator=(const Bundle3D&) = delete;

    // Releases the file's bytes or document; keeps the path and the version.
    virtual void clear();
    virtual bool load(const std::string& path);
    // The id plays no part.
    virtual bool loadSkinData(const std::string& id, SkinData* skin);
    // The first animation when the id is empty.
    virtual bool loadAnimationData(const std::string& id, SkeletalAnimationData* data);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    // Appends the node trees; true unless a skin-built tree could not be made.
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);

    // The box around the indexed vertices, whose first three floats are the position; indices past
    // the vertices are left out.
    static AABB calculateAABB(const std::vector<float>& vertices, int stride,
                              const std::vector<unsigned short>& indices);
    // Three corners per triangle of every mesh of the file; empty when it does not load.
    static std::vector<Vec3> getTrianglesList(const std::string& path);
    // The same from loaded records: a triangle with a corner past its mesh's vertices, or a last one short
    // of three corners, is left out whole.
    static std::vector<Vec3> listTriangles(const MeshDatas& meshes);
    // OBJ and its material library, read through the file utilities. The records are emptied first
    // and stay empty on failure.
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtlBasePath = nullptr);
    // What every reader requires of a mesh before it is handed on: attribute sizes 1..4, at least a
    // position's 12 bytes per vertex, whole vertices, at most 65536 of them, every index below the
    // vertex count.
    static bool isMeshDataSound(const MeshData& mesh);

    const std::string& getVersion() const { return _version; }
    const std::string& getPath() const { return _path; }
    bool isBinary() const { return _isBinary; }

protected:
    bool loadBinary(const std::string& path);
    bool loadJson(const std::string& path);

    SectionEntry* seekToFirstType(uint32_t type, const std::string& id = std::string());
    // True when count elements of at least minSize bytes each can still be in the file.
    bool countFits(uint64_t count, uint64_t minSize) const;

    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinaryOld(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinaryOld(MaterialDatas& materialdatas, bool list);
    bool loadNodesBinary(NodeDatas& nodedatas);
    std::unique_ptr<NodeData> parseNodesRecursivelyBinary(bool& skeleton, bool single, int depth);
    bool loadSkinDataBinary(SkinData* skin);
    bool loadAnimationDataBinary(const std::string& id, SkeletalAnimationData* data);

    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDatasJsonOld(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialsJsonOld(MaterialDatas& materialdatas, bool base);
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinData* skin);
    bool loadAnimationDataJson(const std::string& id, SkeletalAnimationData* data);

    // Versions "0.1", "0.2" and "1.2" keep their bones in the skin; the nodes are made from it.
    bool loadNodesFromSkin(NodeDatas& nodedatas);

    std::string _modelPath;
    std::string _path;
    std::string _version;

    // The JSON text and its document (defined in the JSON reader).
    struct JsonState;
    std::unique_ptr<JsonState> _json;

    Data _binaryBuffer;
    BundleReader _binaryReader;
    std::vector<SectionEntry> _references;
    bool _isBinary = false;
};

} // namespace talvik2d
