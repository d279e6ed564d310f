#pragma once

// The builder reader's script-owned layer and its loader: they call back into script, so no table form holds them.
#include <jsapi.h>

#include <memory>
#include <string>

#include "editor-support/builder/NodeLoaders.h"
#include "editor-support/builder/ZQBReader.h"
#include "scene/graph/Layer.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"

namespace talvik2d {

// A layer of a builder file owned by a script: answers the reader's selector and member questions by
// calling the script function named by the selector on its script owner.
class ZQBScriptCallbackProxy : public Layer,
                               public talvikbuilder::ZQBSelectorResolver,
                               public talvikbuilder::ZQBMemberVariableAssigner {
public:
    static ZQBScriptCallbackProxy* create();

    talvikbuilder::MenuItemCallback resolveMenuItemSelector(Ref* target, const char* name) override;
    talvikbuilder::ControlCallback resolveControlSelector(Ref* target, const char* name) override;
    bool assignMemberVariable(Ref* target, const char* name, Node* node) override;
    virtual void nodeLoaded(Node* node, talvikbuilder::NodeLoader* loader);
    // A new proxy with the same owner; the caller owns its one reference.
    virtual talvikbuilder::ZQBSelectorResolver* createNew();

    const std::string& getCallbackName() const { return _callbackName; }
    // The owner is held rooted: the proxy may outlive every script reference to it.
    void setOwner(JS::HandleValue owner);
    JS::Value getOwner() const { return _owner.get(JSBHeldValues::THIS); }

private:
    void callOwner();

    std::string _callbackName;
    JSBHeldValues _owner;
    // Expires with the proxy: the callbacks it handed out check it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The loader of records whose class name is empty: script-owned layers.
class JSLayerLoader : public talvikbuilder::LayerLoader {
public:
    static JSLayerLoader* create();

protected:
    Node* createNode(Node* parent, talvikbuilder::ZQBReader* reader) override;
};

// Carries a script function as an animation manager's completion callback.
class JSZQBAnimationWrapper : public JSCallbackWrapper {
public:
    explicit JSZQBAnimationWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}
    void animationCompleteCallback();
};

void js_talvik2dx_builder_register_manual(JSContext* cx, JS::HandleObject global);

} // namespace talvik2d
