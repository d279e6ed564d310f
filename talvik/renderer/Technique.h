#pragma once

#include <string>
#include <sys/types.h>

#include "renderer/Pass.h"
#include "renderer/RenderState.h"
#include "runtime/Vector.h"

namespace talvik2d {

class GLProgramState;
class Material;

// One way to draw a material: its passes, drawn in order. Its parent is the material.
class Technique : public RenderState {
public:
    // No passes; autoreleased.
    static Technique* create(Material* parent);
    // One pass made with the program state.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    // The technique's own name (the material file's technique id), not the RenderState name.
    std::string getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    // Appends and retains.
    void addPass(Pass* pass);
    // index must be below getPassCount().
    Pass* getPassByIndex(ssize_t index) const { return _passes.at(index); }
    ssize_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }

    Technique* clone() const;

    Material* getMaterial() const;

protected:
    Technique() = default;
    ~Technique() override = default;
    bool init(Material* parent);

    std::string _name;
    Vector<Pass*> _passes;
};

} // namespace talvik2d
