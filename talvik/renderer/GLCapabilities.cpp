#include "renderer/GLCapabilities.h"

#include "renderer/GLDispatch.h"
#include "runtime/Configuration.h"

namespace talvik2d {

namespace {
Configuration* config() { return Configuration::getInstance(); }

bool readGathered() { return config()->isGPUInfoGathered(); }
int readMaxTextureSize() { return config()->getMaxTextureSize(); }

int readMaxTextureUnits() { return config()->getMaxTextureUnits(); }
void writeMaxTextureUnits(int units) { config()->setMaxTextureUnits(units); }

bool readShareableVAO() {
    const GLDispatch& gl = glDispatch();
    return config()->supportsShareableVAO() && gl.GenVertexArraysOES && gl.BindVertexArrayOES &&
           gl.DeleteVertexArraysOES;
}
void writeShareableVAO(bool supported) { Configuration::setShareableVAODisabled(!supported); }

int readDirLights() { return config()->getMaxSupportDirLightInShader(); }
void writeDirLights(int count) { config()->setMaxSupportDirLightInShader(count); }
int readPointLights() { return config()->getMaxSupportPointLightInShader(); }
void writePointLights(int count) { config()->setMaxSupportPointLightInShader(count); }
int readSpotLights() { return config()->getMaxSupportSpotLightInShader(); }
void writeSpotLights(int count) { config()->setMaxSupportSpotLightInShader(count); }
} // namespace

GLCapabilities::GLCapabilities()
    : gathered(&readGathered), maxTextureSize(&readMaxTextureSize),
      maxTextureUnits(&readMaxTextureUnits, &writeMaxTextureUnits),
      supportsShareableVAO(&readShareableVAO, &writeShareableVAO), maxDirLightInShader(&readDirLights, &writeDirLights),
      maxPointLightInShader(&readPointLights, &writePointLights),
      maxSpotLightInShader(&readSpotLights, &writeSpotLights) {}

void GLCapabilities::gather() { config()->gatherGPUInfo(); }

GLCapabilities& glCapabilities() {
    static GLCapabilities caps;
    Configuration* configuration = config();
    // The director gathers when it gets its view; GL code that runs before (or without) one gathers here.
    if (!configuration->isGPUInfoGathered() && glDispatch().GetString(GL_VERSION)) configuration->gatherGPUInfo();
    return caps;
}

} // namespace talvik2d
