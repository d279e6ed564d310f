#pragma once
// Shared by the 3D model targets: everything a sprite reads of a model, on the CPU side (the vertex and
// index buffers need a GL context; their inputs are checked the same way here).
#include <cstddef>
#include <string>

#include "mesh3d/Bundle3D.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/Skeleton3D.h"
#include "runtime/AutoreleasePool.h"

namespace model3dfuzz {

inline void useRecords(const talvik2d::MeshDatas& meshes, const talvik2d::NodeDatas& nodes) {
    using namespace talvik2d;
    float sum = 0.0f;
    for (const auto& mesh : meshes.meshes) {
        if (!mesh) continue;
        const int stride = mesh->getVertexSizeInBytes();
        for (const auto& indices : mesh->partIndices) {
            const AABB box = Bundle3D::calculateAABB(mesh->vertices, stride, indices);
            sum += box._min.x;
            // What the vertex data reads: every index within the vertices.
            for (unsigned short index : indices) sum += mesh->vertices[static_cast<size_t>(index) * (stride / 4)];
        }
    }
    std::vector<const NodeData*> roots;
    for (const auto& root : nodes.skeleton)
        if (root) roots.push_back(root.get());
    Skeleton3D* skeleton = Skeleton3D::create(roots);
    for (const auto& node : nodes.nodes) {
        if (!node) continue;
        for (const auto& part : node->parts) {
            if (!part || part->bones.empty()) continue;
            if (MeshSkin* skin = MeshSkin::create(skeleton, part->bones, part->inverseBindPoses))
                if (const Vec4* rows = skin->getMatrixPalette()) sum += rows[0].x;
        }
    }
    (void)sum;
}

// Reads the file as the sprite does, then its triangles, skin and animation.
inline void loadModel(const std::string& path) {
    using namespace talvik2d;
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    const std::string ext = path.substr(path.size() - 4);
    if (ext == ".obj") {
        if (Bundle3D::loadObj(meshes, materials, nodes, path)) useRecords(meshes, nodes);
    } else {
        Bundle3D bundle;
        if (bundle.load(path)) {
            const bool loaded =
                bundle.loadMeshDatas(meshes) && bundle.loadMaterials(materials) && bundle.loadNodes(nodes);
            if (loaded) useRecords(meshes, nodes);
            SkinData skin;
            bundle.loadSkinData("", &skin);
            SkeletalAnimationData animation;
            bundle.loadAnimationData("", &animation);
            bundle.loadAnimationData("bend", &animation);
        }
    }
    Bundle3D::getTrianglesList(path);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

} // namespace model3dfuzz
