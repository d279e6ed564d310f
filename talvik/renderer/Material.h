#pragma once

#include <string>
#include <sys/types.h>

#include "renderer/RenderState.h"
#include "renderer/Technique.h"
#include "runtime/Vector.h"

namespace talvik2d {

class GLProgramState;
class Node;
class Pass;
class Properties;

// How a mesh is drawn: alternative techniques (one current), each an ordered list of passes. Made in
// code from a program state or read from a material file in the properties format.
class Material : public RenderState {
public:
    // Null when the path does not resolve or the file holds no material.
    static Material* createWithFilename(const std::string& path);
    // Filled from the namespace (a "material" block); null for no namespace.
    static Material* createWithProperties(Properties* materialProperties);
    // One technique with one pass using the program state; that technique is current.
    static Material* createWithGLStateProgram(GLProgramState* programState);

    // The material's own name (its namespace id), not the RenderState name.
    std::string getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    Technique* getTechnique() const { return _currentTechnique; }
    const Vector<Technique*>& getTechniques() const { return _techniques; }
    ssize_t getTechniqueCount() const { return _techniques.size(); }
    // index must be below getTechniqueCount().
    Technique* getTechniqueByIndex(ssize_t index) const { return _techniques.at(index); }
    // The first technique of that name, or null.
    Technique* getTechniqueByName(const std::string& name) const;
    // Appends and retains; the current technique stays.
    void addTechnique(Technique* technique);
    // Makes the technique of that name current; nothing when there is none.
    void setTechnique(const std::string& techniqueName);

    // The node drawn with this material; passes without a program state use the node's. Not retained.
    void setTarget(Node* target) { _target = target; }
    Node* getTarget() const { return _target; }

    // Techniques and passes copied (passes share attribute bindings, not program states); the copy's
    // current technique is its one named like ours. The material's own name is not copied.
    virtual Material* clone() const;

protected:
    Material() = default;
    ~Material() override = default;

    bool initWithGLProgramState(GLProgramState* state);
    // Render state, techniques (cloned, parented to the copy) and the current technique by name.
    void copyInto(Material* copy) const;
    bool initWithFile(const std::string& validFilename);
    bool initWithProperties(Properties* materialProperties);

    bool parseProperties(Properties* materialProperties);
    bool parseTechnique(Properties* techniqueProperties);
    bool parsePass(Technique* technique, Properties* passProperties);
    bool parseShader(Pass* pass, Properties* shaderProperties);
    bool parseSampler(GLProgramState* programState, Properties* samplerProperties);
    bool parseUniform(GLProgramState* programState, Properties* properties, const char* uniformName);
    bool parseRenderState(RenderState* renderState, Properties* properties);

    std::string _name;
    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

} // namespace talvik2d
