#pragma once

namespace testkit {

// Makes the engine take the GL path with vertex array objects or the one without, for as long as it lives.
// A renderer set up before the scope keeps the buffers it made: call its initGLView() inside the scope.
class GLPathScope {
public:
    explicit GLPathScope(bool useVAO);
    ~GLPathScope();
    GLPathScope(const GLPathScope&) = delete;
    GLPathScope& operator=(const GLPathScope&) = delete;
    // Whether this GL offers vertex array objects at all.
    static bool vaoAvailable();

private:
    bool _savedCaps;
    bool _savedDisabled;
};

} // namespace testkit
