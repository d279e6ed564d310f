#pragma once

#include "renderer/GLProgramState.h"
#include "runtime/Map.h"

namespace talvik2d {

class GLProgram;

// One shared program state per program, for the many users of a built-in program that set no values
// of their own. Entries are only added; the director destroys the registry when it resets. Each cached
// state retains its program, so a key stays valid while its entry exists. Main thread only.
class ProgramStateRegistry {
public:
    // Created when missing; null only when the allocation fails.
    static ProgramStateRegistry* getInstance();
    // Releases every cached state and forgets the instance.
    static void destroyInstance();

    // The shared state of the program, made on first request; not autoreleased. Null without a program.
    GLProgramState* getGLProgramState(GLProgram* program);

    size_t getStateCount() const { return _states.size(); }

    ~ProgramStateRegistry();

private:
    ProgramStateRegistry() = default;
    ProgramStateRegistry(const ProgramStateRegistry&) = delete;
    ProgramStateRegistry& operator=(const ProgramStateRegistry&) = delete;

    Map<GLProgram*, GLProgramState*> _states;
};

} // namespace talvik2d
