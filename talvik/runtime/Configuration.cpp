#include "runtime/Configuration.h"

#include "device/FileUtils.h"
#include "renderer/GLDeviceInfo.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"

namespace talvik2d {

namespace {
Configuration* s_sharedConfiguration = nullptr;

const char* const kMaxDirLightKey = "talvik2d.x.3d.max_dir_light_in_shader";
const char* const kMaxPointLightKey = "talvik2d.x.3d.max_point_light_in_shader";
const char* const kMaxSpotLightKey = "talvik2d.x.3d.max_spot_light_in_shader";
const char* const kAnimateQualityKey = "talvik2d.x.3d.animate_quality";

// The map entry of that key when it is a dictionary, else null.
const ValueMap* mapEntry(const ValueMap& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end() || found->second.getType() != Value::Type::MAP) return nullptr;
    return &found->second.asValueMap();
}
} // namespace

bool Configuration::_shareableVAODisabled = false;

Configuration::Configuration() : _loadedEvent(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    if (_loadedEvent) _loadedEvent->release();
}

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    Configuration* shared = s_sharedConfiguration;
    s_sharedConfiguration = nullptr;
    if (shared) shared->release();
}

bool Configuration::init() {
    _valueDict["talvik2d.x.version"] = Value(talvik2dVersion());
    _valueDict["talvik2d.x.compiled_with_profiler"] = Value(false);
    _valueDict["talvik2d.x.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["talvik2d.x.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    const GLDeviceInfo info = GLDeviceInfo::query();
    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);
    _gpuInfoGathered = !info.version.empty();

    _glExtensions = info.extensions;
    _hasGLExtensions = info.hasExtensions;

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = info.maxSamples;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    struct Flag {
        const char* key;
        const char* extension; // null: no extension decides
        bool* field;
    };
    const Flag flags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", &_supportsETC1},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &_supportsS3TC},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &_supportsATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &_supportsPVRTC},
        {"gl.supports_NPOT", nullptr, &_supportsNPOT},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888", &_supportsBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", &_supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", "vertex_array_object", &_supportsShareableVAO},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &_supportsOESDepth24},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil", &_supportsOESPackedDepthStencil},
    };
    for (const Flag& flag : flags) {
        *flag.field = flag.extension ? checkForGLExtension(flag.extension) : true;
        _valueDict[flag.key] = Value(*flag.field);
    }
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) { _valueDict[key] = value; }

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return _hasGLExtensions && _glExtensions.find(searchName) != std::string::npos;
}

void Configuration::setShareableVAODisabled(bool disabled) { _shareableVAODisabled = disabled; }

void Configuration::setMaxSupportDirLightInShader(int count) {
    _maxDirLightInShader = count;
    _valueDict[kMaxDirLightKey] = Value(count);
}

void Configuration::setMaxSupportPointLightInShader(int count) {
    _maxPointLightInShader = count;
    _valueDict[kMaxPointLightKey] = Value(count);
}

void Configuration::setMaxSupportSpotLightInShader(int count) {
    _maxSpotLightInShader = count;
    _valueDict[kMaxSpotLightKey] = Value(count);
}

void Configuration::loadConfigFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const ValueMap dict = files->getValueMapFromFile(filename);

    const ValueMap* metadata = mapEntry(dict, "metadata");
    if (!metadata) return;
    auto format = metadata->find("format");
    if (format == metadata->end() || format->second.asInt() != 1) return;
    const ValueMap* data = mapEntry(dict, "data");
    if (!data) return;

    // Settings already present win over the file, including ones an earlier file brought.
    for (const auto& entry : *data) _valueDict.emplace(entry.first, entry.second);

    struct Setting {
        const char* key;
        int* field;
    };
    const Setting settings[] = {
        {kMaxDirLightKey, &_maxDirLightInShader},
        {kMaxPointLightKey, &_maxPointLightInShader},
        {kMaxSpotLightKey, &_maxSpotLightInShader},
        {kAnimateQualityKey, &_animate3DQuality},
    };
    for (const Setting& setting : settings) {
        auto found = _valueDict.find(setting.key);
        if (found != _valueDict.end()) {
            *setting.field = found->second.asInt();
        } else {
            _valueDict[setting.key] = Value(*setting.field);
        }
    }

    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (dispatcher) dispatcher->dispatchEvent(_loadedEvent);
}

} // namespace talvik2d
