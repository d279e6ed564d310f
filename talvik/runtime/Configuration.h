#pragma once

#include <string>

#include "runtime/Ref.h"
#include "runtime/Value.h"

namespace talvik2d {

class EventCustom;

// The engine's settings and GL capabilities: every setting is an entry of one ValueMap keyed by dotted
// names; the capability getters answer from fields filled by gatherGPUInfo (so overwriting a "gl." key
// with setValue changes only what getValue reports). Main thread only.
class Configuration : public Ref {
public:
    // Created and initialised on the first call.
    static Configuration* getInstance();
    // Releases the singleton; the next getInstance builds a fresh one.
    static void destroyInstance();

    ~Configuration() override;

    // Writes the build keys; true.
    bool init();
    // Reads the GL strings, limits and extensions into the fields and their keys; needs a current context.
    void gatherGPUInfo();
    // Whether a gatherGPUInfo call found a context (it read a GL version).
    bool isGPUInfoGathered() const { return _gpuInfoGathered; }

    // The description of the whole map, in the Value description format.
    std::string getInfo() const;
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // Merges a property list with "metadata" { "format" = 1 } and a "data" dictionary: keys already set
    // keep their values. Reads the shader light settings, then dispatches "config_file_loaded" through the
    // director's event dispatcher. Any other file is ignored without a message.
    void loadConfigFile(const std::string& filename);

    // Substring search in the extension string; false until one has been read.
    bool checkForGLExtension(const std::string& searchName) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 and S3TC data are always decoded in software, whatever the GL offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    // False while setShareableVAODisabled(true) is in force, whatever the GL reports.
    bool supportsShareableVAO() const { return _supportsShareableVAO && !_shareableVAODisabled; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }

    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }
    int getAnimate3DQuality() const { return _animate3DQuality; }

    // Stand-ins for a smaller GL and for another configuration file, for tests of the code that reads
    // them: the next gatherGPUInfo reads the texture units again; a light count is stored under its key
    // too, so a later configuration file keeps it.
    void setMaxTextureUnits(int units) { _maxTextureUnits = units; }
    void setMaxSupportDirLightInShader(int count);
    void setMaxSupportPointLightInShader(int count);
    void setMaxSupportSpotLightInShader(int count);

    // Makes the engine take its code path without vertex array objects on a GL that has them (tests of
    // that path run on Mesa, which always offers them). Lasts until cleared, across gatherGPUInfo calls
    // and destroyInstance; the "gl.supports_vertex_array_object" key keeps reporting what the GL says.
    static void setShareableVAODisabled(bool disabled);
    static bool isShareableVAODisabled() { return _shareableVAODisabled; }

private:
    Configuration();

    int _maxTextureSize = 0;
    int _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    bool _gpuInfoGathered = false;
    // A copy: the GL's own string dies with its context, and the configuration outlives contexts.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent = nullptr;

    static bool _shareableVAODisabled;
};

} // namespace talvik2d
