// The runtime's three ties to the engine: page textures and whole-file reads.
#include <cstring>

#include "device/FileUtils.h"
#include "editor-support/spine/spine.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

using namespace talvik2d;

void _spAtlasPage_createTexture(spAtlasPage* self, const char* path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && path ? cache->addImage(path) : nullptr;
    if (!texture) return;
    texture->retain();
    self->rendererObject = texture;
    self->width = texture->getPixelsWide();
    self->height = texture->getPixelsHigh();
}

void _spAtlasPage_disposeTexture(spAtlasPage* self) {
    if (auto* texture = static_cast<Texture2D*>(self->rendererObject)) texture->release();
    self->rendererObject = nullptr;
}

char* _spUtil_readFile(const char* path, int* length) {
    *length = 0;
    if (!path) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFileAsText(files->fullPathForFilename(path));
    if (data.isNull() || data.getSize() > 0x7fffffff) return nullptr;
    char* bytes = SP_MALLOC(char, size_t(data.getSize()) + 1);
    if (!bytes) return nullptr;
    std::memcpy(bytes, data.getBytes(), size_t(data.getSize()));
    bytes[data.getSize()] = '\0';
    *length = int(data.getSize());
    return bytes;
}
