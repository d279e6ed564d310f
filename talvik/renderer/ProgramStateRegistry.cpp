#include "renderer/ProgramStateRegistry.h"

#include <new>

namespace talvik2d {

namespace {
ProgramStateRegistry* s_registryInstance = nullptr;
} // namespace

ProgramStateRegistry* ProgramStateRegistry::getInstance() {
    if (!s_registryInstance) s_registryInstance = new (std::nothrow) ProgramStateRegistry();
    return s_registryInstance;
}

void ProgramStateRegistry::destroyInstance() {
    // Forgotten first: a state released here must not find a half-destroyed registry.
    ProgramStateRegistry* instance = s_registryInstance;
    s_registryInstance = nullptr;
    delete instance;
}

ProgramStateRegistry::~ProgramStateRegistry() { _states.clear(); }

GLProgramState* ProgramStateRegistry::getGLProgramState(GLProgram* program) {
    if (!program) return nullptr;
    if (GLProgramState* cached = _states.at(program)) return cached;
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    state->init(program);
    _states.insert(program, state);
    state->release();
    return state;
}

} // namespace talvik2d
