// Navigation files as they arrive with games and hot updates: a tile-cache file and a geometry text are
// loaded, an agent and an obstacle join the mesh, and it updates once. The input is a little-endian
// 32-bit length, that many bytes of tile-cache file, then the geometry text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "physics3d-navigation/navmesh/NavMeshObstacle.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvik2d;
    if (size < 4) return 0;
    uint32_t tileBytes = 0;
    std::memcpy(&tileBytes, data, 4);
    if (tileBytes > size - 4) tileBytes = static_cast<uint32_t>(size - 4);
    static const std::string tiles = fuzzinput::scratchPath("-navmesh.bin");
    static const std::string geometry = fuzzinput::scratchPath("-navmesh.gset");
    writeFile(tiles, data + 4, tileBytes);
    writeFile(geometry, data + 4 + tileBytes, size - 4 - tileBytes);
    NavMesh* mesh = NavMesh::create(tiles, geometry);
    if (mesh) {
        Node* node = Node::create();
        node->setPosition3D(Vec3(1, 0, 1));
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters());
        NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 1.0f);
        node->addComponent(agent);
        node->addComponent(obstacle);
        mesh->addNavMeshAgent(agent);
        mesh->addNavMeshObstacle(obstacle);
        agent->move(Vec3(-2, 0, 3));
        mesh->update(1.0f / 60.0f);
        mesh->update(1.0f / 60.0f);
        mesh->removeNavMeshAgent(agent);
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
