#include "kit/GLPathScope.h"

#include <cstring>

#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "runtime/Configuration.h"

namespace testkit {

using namespace talvik2d;

GLPathScope::GLPathScope(bool useVAO)
    : _savedCaps(glCapabilities().supportsShareableVAO), _savedDisabled(Configuration::isShareableVAODisabled()) {
    // Both switches: the GL layer's capability and the configuration's, whichever the engine reads.
    glCapabilities().supportsShareableVAO = useVAO && _savedCaps;
    Configuration::setShareableVAODisabled(!useVAO);
}

GLPathScope::~GLPathScope() {
    glCapabilities().supportsShareableVAO = _savedCaps;
    Configuration::setShareableVAODisabled(_savedDisabled);
}

bool GLPathScope::vaoAvailable() {
    // Asked of GL itself: the engine's own answer is what the scopes switch.
    const GLDispatch& gl = glDispatch();
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "vertex_array_object") && gl.GenVertexArraysOES &&
           gl.BindVertexArrayOES && gl.DeleteVertexArraysOES;
}

} // namespace testkit
