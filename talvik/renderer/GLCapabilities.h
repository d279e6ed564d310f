#pragma once

namespace talvik2d {

// The GL limits and shader settings the GL layer reads, as a view of the Configuration singleton (the one
// place they are kept). Every field reads the configuration when it is read, so
// Configuration::setShareableVAODisabled, a configuration file's light counts or a fresh configuration
// take effect at once. glCapabilities() gathers the GPU information into the configuration on its first
// call made with a current context, if nothing has done so yet.
//
// Assigning to a field writes the configuration: the texture units and light counts through its setters
// (stand-ins for another GL or another configuration file); supportsShareableVAO = false forces the path
// without vertex array objects, true gives the GL's own answer back. The fields convert to their values;
// pass them to printf-style functions with a cast.
struct GLCapabilities {
    template <typename T> class Reading {
    public:
        using Reader = T (*)();
        explicit constexpr Reading(Reader read) : _read(read) {}
        operator T() const { return _read(); }

    private:
        Reader _read;
    };

    template <typename T> class Field {
    public:
        using Reader = T (*)();
        using Writer = void (*)(T);
        constexpr Field(Reader read, Writer write) : _read(read), _write(write) {}
        Field(const Field&) = default;
        operator T() const { return _read(); }
        Field& operator=(T value) {
            _write(value);
            return *this;
        }
        // Copies the value, not the view.
        Field& operator=(const Field& other) { return *this = static_cast<T>(other); }

    private:
        Reader _read;
        Writer _write;
    };

    GLCapabilities();

    // The configuration holds GPU information read from a context.
    Reading<bool> gathered;
    // The largest texture side the context takes.
    Reading<int> maxTextureSize;
    Field<int> maxTextureUnits;
    // The configuration reports vertex array objects (and they are not disabled there), and their entry
    // points were found.
    Field<bool> supportsShareableVAO;
    Field<int> maxDirLightInShader;
    Field<int> maxPointLightInShader;
    Field<int> maxSpotLightInShader;

    // Reads the GL strings and limits into the configuration again, from the current context.
    void gather();
};

GLCapabilities& glCapabilities();

} // namespace talvik2d
