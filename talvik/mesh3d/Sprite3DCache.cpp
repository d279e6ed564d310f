#include "mesh3d/Sprite3DCache.h"

#include <new>

#include "mesh3d/MeshVertexData.h"
#include "renderer/GLProgramState.h"

namespace talvik2d {

namespace {
Sprite3DCache* g_instance = nullptr;
}

Sprite3DCache::Sprite3DCache() { _entries.max_load_factor(1.0f); }

Sprite3DCache::~Sprite3DCache() = default;

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!g_instance) g_instance = new (std::nothrow) Sprite3DCache();
    return g_instance;
}

void Sprite3DCache::destroyInstance() {
    if (!g_instance) return;
    g_instance->removeAllSprite3DData();
    delete g_instance;
    g_instance = nullptr;
}

bool Sprite3DCache::storeSprite3DData(const std::string& key, std::unique_ptr<Sprite3DCacheEntry> entry) {
    if (!entry || _entries.count(key)) return false;
    _entries.emplace(key, std::move(entry));
    return true;
}

Sprite3DCacheEntry* Sprite3DCache::findSprite3DData(const std::string& key) const {
    auto found = _entries.find(key);
    return found == _entries.end() ? nullptr : found->second.get();
}

void Sprite3DCache::removeSprite3DData(const std::string& key) { _entries.erase(key); }

void Sprite3DCache::removeAllSprite3DData() { _entries.clear(); }

} // namespace talvik2d
