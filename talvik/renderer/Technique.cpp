#include "renderer/Technique.h"

#include <new>

#include "renderer/Material.h"
#include "renderer/Pass.h"

namespace talvik2d {

Technique* Technique::create(Material* parent) {
    Technique* technique = new (std::nothrow) Technique();
    if (technique && technique->init(parent)) {
        technique->autorelease();
        return technique;
    }
    delete technique;
    return nullptr;
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state) {
    Technique* technique = new (std::nothrow) Technique();
    if (!technique || !technique->init(parent)) {
        delete technique;
        return nullptr;
    }
    Pass* pass = Pass::createWithGLProgramState(technique, state);
    if (!pass) {
        delete technique;
        return nullptr;
    }
    technique->addPass(pass);
    technique->autorelease();
    return technique;
}

bool Technique::init(Material* parent) {
    if (!_state) return false;
    setParent(parent);
    return true;
}

void Technique::addPass(Pass* pass) {
    if (pass) _passes.pushBack(pass);
}

Material* Technique::getMaterial() const { return static_cast<Material*>(_parent); }

Technique* Technique::clone() const {
    Technique* technique = new (std::nothrow) Technique();
    if (!technique || !technique->init(nullptr)) {
        delete technique;
        return nullptr;
    }
    technique->_name = _name;
    RenderState::cloneInto(technique);
    for (Pass* pass : _passes) {
        Pass* copy = pass->clone();
        if (!copy) continue;
        copy->setParent(technique);
        technique->_passes.pushBack(copy);
    }
    technique->autorelease();
    return technique;
}

} // namespace talvik2d
