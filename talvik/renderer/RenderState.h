#pragma once

#include <string>
#include <vector>

#include "renderer/BlendFunc.h"
#include "runtime/Ref.h"

namespace talvik2d {

class Pass;
class Texture2D;

// Fixed-function GL state of a draw (blending, culling, front face, depth) and the base of materials,
// techniques and passes. Binding a render state binds the state blocks of its parent chain from the top.
class RenderState : public Ref {
public:
    // Bits of a state block's mask: set where the block differs from the state's default.
    enum RenderStateFlag : unsigned int {
        BLEND = 0x1,           // default: blending on
        BLEND_FUNC = 0x2,      // default: ONE, ZERO
        CULL_FACE = 0x4,       // default: culling off
        DEPTH_TEST = 0x8,      // default: depth test on
        DEPTH_WRITE = 0x10,    // default: depth writes off
        DEPTH_FUNC = 0x20,     // default: LESS
        CULL_FACE_SIDE = 0x40, // default: BACK
        FRONT_FACE = 0x800,    // default: CCW
    };

    class StateBlock : public Ref {
    public:
        // A block with every state at its default; autoreleased.
        static StateBlock* create();

        // The class-wide block that mirrors the GL state; null outside initialize() and finalize().
        static StateBlock* getDefault();

        // Puts GL back to the defaults for the states the default block has changed, except those in
        // overrideBits.
        static void restore(unsigned int overrideBits);
        // restore() with this block's mask, then bindNoRestore().
        void bind();
        // Applies the states in this block's mask that differ from the default block's.
        void bindNoRestore();

        void setBlend(bool enabled);
        void setBlendFunc(const BlendFunc& blendFunc);
        void setBlendSrc(unsigned int src);
        void setBlendDst(unsigned int dst);
        void setCullFace(bool enabled);
        void setCullFaceSide(unsigned int side);
        void setFrontFace(unsigned int winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(unsigned int func);
        // Stencil settings are kept and copied; nothing here applies them to GL.
        void setStencilTest(bool enabled);
        void setStencilWrite(unsigned int mask);
        void setStencilFunction(unsigned int func, int ref, unsigned int mask);
        void setStencilOperation(unsigned int sfail, unsigned int dpfail, unsigned int dppass);

        // One setting from a material file ("blend", "blendSrc", "depthFunc" ...); unknown keys do nothing.
        void setState(const std::string& key, const std::string& value);

        bool isBlend() const { return _blendEnabled; }
        BlendFunc getBlendFunc() const { return {_blendSrc, _blendDst}; }
        bool isCullFace() const { return _cullFaceEnabled; }
        unsigned int getCullFaceSide() const { return _cullFaceSide; }
        unsigned int getFrontFace() const { return _frontFace; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        unsigned int getDepthFunction() const { return _depthFunction; }
        bool isStencilTest() const { return _stencilTestEnabled; }
        unsigned int getStencilWrite() const { return _stencilWrite; }
        unsigned int getStencilFunction() const { return _stencilFunction; }
        int getStencilFunctionRef() const { return _stencilFunctionRef; }
        unsigned int getStencilFunctionMask() const { return _stencilFunctionMask; }
        unsigned int getStencilOpSfail() const { return _stencilOpSfail; }
        unsigned int getStencilOpDpfail() const { return _stencilOpDpfail; }
        unsigned int getStencilOpDppass() const { return _stencilOpDppass; }
        unsigned int getMask() const { return _bits; }

        // Copies every field, stencil settings and mask included.
        void cloneInto(StateBlock* other) const;
        bool isDirty() const { return true; }
        unsigned int getHash() const { return 0x12345678; }

    protected:
        StateBlock() = default;

    private:
        void updateBlendFuncBit();

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        unsigned int _depthFunction = 0x0201; // LESS
        bool _blendEnabled = true;
        unsigned int _blendSrc = 1;          // ONE
        unsigned int _blendDst = 0;          // ZERO
        unsigned int _cullFaceSide = 0x0405; // BACK
        unsigned int _frontFace = 0x0901;    // CCW
        bool _stencilTestEnabled = false;
        unsigned int _stencilWrite = 0xFFFFFFFFu;
        unsigned int _stencilFunction = 0x0207; // ALWAYS
        int _stencilFunctionRef = 0;
        unsigned int _stencilFunctionMask = 0xFFFFFFFFu;
        unsigned int _stencilOpSfail = 0x1E00; // KEEP
        unsigned int _stencilOpDpfail = 0x1E00;
        unsigned int _stencilOpDppass = 0x1E00;
        unsigned int _bits = 0;

        friend class RenderState;
    };

    // Create the default block (once) and release it; the director calls both.
    static void initialize();
    static void finalize();

    StateBlock* getStateBlock() const { return _state; }
    void setStateBlock(StateBlock* state);

    // Bound to texture unit 0 by bind(); retained.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

    // The link is weak: a parent usually holds its children, so a reference would make a cycle. A freed
    // parent clears the links of its children instead, so a walk up the chain never meets freed memory.
    void setParent(RenderState* parent);
    RenderState* getParent() const { return _parent; }
    std::string getName() const { return _name; }

    // Walking up from this state, the last one before `below` (the chain's root when `below` is not
    // an ancestor); null when this state is `below`.
    RenderState* getTopmost(RenderState* below);

    // Binds this state's texture to unit 0, restores the defaults not overridden anywhere in the chain,
    // then binds the chain's blocks from the root down. The pass is not used.
    void bind(Pass* pass);

    // Copies the block's values, the name, the texture (retained) and the parent pointer.
    void cloneInto(RenderState* other) const;

    ~RenderState() override;

protected:
    RenderState();

    unsigned int _hash = 0;
    bool _hashDirty = true;
    StateBlock* _state = nullptr;
    RenderState* _parent = nullptr;
    std::vector<RenderState*> _linkedChildren; // the states whose parent this is
    std::string _name;
    Texture2D* _texture = nullptr;
};

} // namespace talvik2d
