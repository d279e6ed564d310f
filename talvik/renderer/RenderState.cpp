#include "renderer/RenderState.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace talvik2d {

namespace {
RenderState::StateBlock* s_defaultState = nullptr;

std::string upper(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

GLenum parseBlend(const std::string& name) {
    static const struct {
        const char* name;
        GLenum value;
    } factors[] = {
        {"ZERO", GL_ZERO},
        {"ONE", GL_ONE},
        {"SRC_COLOR", GL_SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
        {"DST_COLOR", GL_DST_COLOR},
        {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
        {"SRC_ALPHA", GL_SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
        {"DST_ALPHA", GL_DST_ALPHA},
        {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
        {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
        {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
        {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
    };
    const std::string key = upper(name);
    for (const auto& f : factors) {
        if (key == f.name) return f.value;
    }
    return GL_ONE;
}

GLenum parseDepthFunc(const std::string& name) {
    static const struct {
        const char* name;
        GLenum value;
    } funcs[] = {
        {"NEVER", GL_NEVER},     {"LESS", GL_LESS},         {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
        {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
    };
    const std::string key = upper(name);
    for (const auto& f : funcs) {
        if (key == f.name) return f.value;
    }
    return GL_LESS;
}

GLenum parseCullFaceSide(const std::string& name) {
    const std::string key = upper(name);
    if (key == "FRONT") return GL_FRONT;
    if (key == "FRONT_AND_BACK") return GL_FRONT_AND_BACK;
    return GL_BACK;
}

void enableOrDisable(GLenum cap, bool enabled) {
    if (enabled) {
        glDispatch().Enable(cap);
    } else {
        glDispatch().Disable(cap);
    }
}
} // namespace

// ---- StateBlock

RenderState::StateBlock* RenderState::StateBlock::create() {
    StateBlock* block = new (std::nothrow) StateBlock();
    if (block) block->autorelease();
    return block;
}

RenderState::StateBlock* RenderState::StateBlock::getDefault() { return s_defaultState; }

void RenderState::StateBlock::bind() {
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore() {
    StateBlock* d = s_defaultState;
    if (!d) return;
    GLDispatch& gl = glDispatch();
    // The factors go first: setting them through the GL state cache turns blending on, so a block that
    // wants blending off must get the last word.
    if ((_bits & BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & BLEND) && _blendEnabled != d->_blendEnabled) {
        enableOrDisable(GL_BLEND, _blendEnabled);
        GL::invalidateBlendFunc();
        d->_blendEnabled = _blendEnabled;
    }
    if ((_bits & CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        GL::setEnabled(GL_CULL_FACE, _cullFaceEnabled);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        gl.CullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & FRONT_FACE) && _frontFace != d->_frontFace) {
        gl.FrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        GL::setEnabled(GL_DEPTH_TEST, _depthTestEnabled);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        GL::setDepthWrite(_depthWriteEnabled);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        gl.DepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    d->_bits |= _bits;
}

void RenderState::StateBlock::restore(unsigned int overrideBits) {
    StateBlock* d = s_defaultState;
    if (!d) return;
    if ((d->_bits & overrideBits) == d->_bits) return;
    GLDispatch& gl = glDispatch();
    auto restoring = [&](unsigned int bit) { return (d->_bits & bit) && !(overrideBits & bit); };
    // The factors go first: the GL state cache turns blending off for ONE, ZERO (and mirrors that here)
    // without passing the pair to GL, so the pair is given to GL directly and blending is decided after.
    if (restoring(BLEND_FUNC)) {
        GL::blendFunc(GL_ONE, GL_ZERO);
        gl.BlendFunc(GL_ONE, GL_ZERO);
        d->_bits &= ~BLEND_FUNC;
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
    }
    if (restoring(BLEND)) {
        gl.Enable(GL_BLEND);
        GL::invalidateBlendFunc();
        d->_bits &= ~BLEND;
        d->_blendEnabled = true;
    }
    if (restoring(CULL_FACE)) {
        GL::setEnabled(GL_CULL_FACE, false);
        d->_bits &= ~CULL_FACE;
        d->_cullFaceEnabled = false;
    }
    if (restoring(CULL_FACE_SIDE)) {
        gl.CullFace(GL_BACK);
        d->_bits &= ~CULL_FACE_SIDE;
        d->_cullFaceSide = GL_BACK;
    }
    if (restoring(FRONT_FACE)) {
        gl.FrontFace(GL_CCW);
        d->_bits &= ~FRONT_FACE;
        d->_frontFace = GL_CCW;
    }
    if (restoring(DEPTH_TEST)) {
        GL::setEnabled(GL_DEPTH_TEST, true);
        d->_bits &= ~DEPTH_TEST;
        d->_depthTestEnabled = true;
    }
    if (restoring(DEPTH_WRITE)) {
        GL::setDepthWrite(false);
        d->_bits &= ~DEPTH_WRITE;
        d->_depthWriteEnabled = false;
    }
    if (restoring(DEPTH_FUNC)) {
        gl.DepthFunc(GL_LESS);
        d->_bits &= ~DEPTH_FUNC;
        d->_depthFunction = GL_LESS;
    }
}

void RenderState::StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    if (enabled) {
        _bits &= ~BLEND;
    } else {
        _bits |= BLEND;
    }
}

void RenderState::StateBlock::updateBlendFuncBit() {
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO) {
        _bits &= ~BLEND_FUNC;
    } else {
        _bits |= BLEND_FUNC;
    }
}

void RenderState::StateBlock::setBlendFunc(const BlendFunc& blendFunc) {
    _blendSrc = blendFunc.src;
    _blendDst = blendFunc.dst;
    updateBlendFuncBit();
}

void RenderState::StateBlock::setBlendSrc(unsigned int src) {
    _blendSrc = src;
    updateBlendFuncBit();
}

void RenderState::StateBlock::setBlendDst(unsigned int dst) {
    _blendDst = dst;
    updateBlendFuncBit();
}

void RenderState::StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    if (enabled) {
        _bits |= CULL_FACE;
    } else {
        _bits &= ~CULL_FACE;
    }
}

void RenderState::StateBlock::setCullFaceSide(unsigned int side) {
    _cullFaceSide = side;
    if (side == GL_BACK) {
        _bits &= ~CULL_FACE_SIDE;
    } else {
        _bits |= CULL_FACE_SIDE;
    }
}

void RenderState::StateBlock::setFrontFace(unsigned int winding) {
    _frontFace = winding;
    if (winding == GL_CCW) {
        _bits &= ~FRONT_FACE;
    } else {
        _bits |= FRONT_FACE;
    }
}

void RenderState::StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    if (enabled) {
        _bits &= ~DEPTH_TEST;
    } else {
        _bits |= DEPTH_TEST;
    }
}

void RenderState::StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    if (enabled) {
        _bits |= DEPTH_WRITE;
    } else {
        _bits &= ~DEPTH_WRITE;
    }
}

void RenderState::StateBlock::setDepthFunction(unsigned int func) {
    _depthFunction = func;
    if (func == GL_LESS) {
        _bits &= ~DEPTH_FUNC;
    } else {
        _bits |= DEPTH_FUNC;
    }
}

void RenderState::StateBlock::setStencilTest(bool enabled) { _stencilTestEnabled = enabled; }

void RenderState::StateBlock::setStencilWrite(unsigned int mask) { _stencilWrite = mask; }

void RenderState::StateBlock::setStencilFunction(unsigned int func, int ref, unsigned int mask) {
    _stencilFunction = func;
    _stencilFunctionRef = ref;
    _stencilFunctionMask = mask;
}

void RenderState::StateBlock::setStencilOperation(unsigned int sfail, unsigned int dpfail, unsigned int dppass) {
    _stencilOpSfail = sfail;
    _stencilOpDpfail = dpfail;
    _stencilOpDppass = dppass;
}

void RenderState::StateBlock::setState(const std::string& key, const std::string& value) {
    if (key == "blend") {
        setBlend(value == "true");
    } else if (key == "blendSrc") {
        setBlendSrc(parseBlend(value));
    } else if (key == "blendDst") {
        setBlendDst(parseBlend(value));
    } else if (key == "cullFace") {
        setCullFace(value == "true");
    } else if (key == "cullFaceSide") {
        setCullFaceSide(parseCullFaceSide(value));
    } else if (key == "frontFace") {
        setFrontFace(upper(value) == "CW" ? GL_CW : GL_CCW);
    } else if (key == "depthTest") {
        setDepthTest(value == "true");
    } else if (key == "depthWrite") {
        setDepthWrite(value == "true");
    } else if (key == "depthFunc") {
        setDepthFunction(parseDepthFunc(value));
    }
}

void RenderState::StateBlock::cloneInto(StateBlock* other) const {
    if (!other || other == this) return;
    other->_cullFaceEnabled = _cullFaceEnabled;
    other->_depthTestEnabled = _depthTestEnabled;
    other->_depthWriteEnabled = _depthWriteEnabled;
    other->_depthFunction = _depthFunction;
    other->_blendEnabled = _blendEnabled;
    other->_blendSrc = _blendSrc;
    other->_blendDst = _blendDst;
    other->_cullFaceSide = _cullFaceSide;
    other->_frontFace = _frontFace;
    other->_stencilTestEnabled = _stencilTestEnabled;
    other->_stencilWrite = _stencilWrite;
    other->_stencilFunction = _stencilFunction;
    other->_stencilFunctionRef = _stencilFunctionRef;
    other->_stencilFunctionMask = _stencilFunctionMask;
    other->_stencilOpSfail = _stencilOpSfail;
    other->_stencilOpDpfail = _stencilOpDpfail;
    other->_stencilOpDppass = _stencilOpDppass;
    other->_bits = _bits;
}

// ---- RenderState

void RenderState::initialize() {
    if (s_defaultState) return;
    s_defaultState = new (std::nothrow) StateBlock();
}

void RenderState::finalize() { safeRelease(s_defaultState); }

RenderState::RenderState() { _state = new (std::nothrow) StateBlock(); }

RenderState::~RenderState() {
    setParent(nullptr);
    for (RenderState* child : _linkedChildren) child->_parent = nullptr;
    safeRelease(_state);
    safeRelease(_texture);
}

void RenderState::setParent(RenderState* parent) {
    if (parent == _parent) return;
    if (_parent) {
        auto& siblings = _parent->_linkedChildren;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    _parent = parent;
    if (parent) parent->_linkedChildren.push_back(this);
}

void RenderState::setStateBlock(StateBlock* state) {
    if (state == _state) return;
    safeRetain(state);
    safeRelease(_state);
    _state = state;
}

void RenderState::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
}

RenderState* RenderState::getTopmost(RenderState* below) {
    RenderState* rs = this;
    if (rs == below) return nullptr;
    while (rs) {
        if (rs->_parent == below || rs->_parent == nullptr) return rs;
        rs = rs->_parent;
    }
    return nullptr;
}

void RenderState::bind(Pass* /*pass*/) {
    if (_texture) GL::bindTexture2D(_texture->getName());
    unsigned int overrideBits = _state ? _state->_bits : 0;
    for (RenderState* rs = _parent; rs; rs = rs->_parent) {
        if (rs->_state) overrideBits |= rs->_state->_bits;
    }
    StateBlock::restore(overrideBits);
    for (RenderState* rs = getTopmost(nullptr); rs; rs = getTopmost(rs)) {
        if (rs->_state) rs->_state->bindNoRestore();
    }
}

void RenderState::cloneInto(RenderState* other) const {
    if (!other || other == this) return;
    if (_state && other->_state) _state->cloneInto(other->_state);
    other->_name = _name;
    other->setTexture(_texture);
    other->setParent(_parent);
}

} // namespace talvik2d
