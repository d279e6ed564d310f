#pragma once

// A component whose behaviour is a script file: the runtime the generated bindings call, not a binding of its own:
// no table form describes it.
#include <memory>
#include <string>

#include <js/RootingAPI.h>
#include <jsapi.h>

#include "scene/graph/Component.h"

namespace talvik2d {

// A component whose behaviour is a script file: the file's completion value is a class, one object of which
// is made per component and receives "onEnter", "onExit" and "update" (and, through the base, "onAdd" and
// "onRemove").
class ComponentJS : public Component {
public:
    // Null only when allocation fails; a script that does not load gives a component that does nothing.
    static ComponentJS* create(const std::string& scriptFile);
    explicit ComponentJS(const std::string& scriptFile);
    ~ComponentJS() override;

    // The script object, or null when none was made.
    JSObject* getScriptObject() const;
    bool isLoaded() const { return _loaded; }

    void update(float delta) override;
    void onEnter() override;
    void onExit() override;

private:
    void callScript(const char* name, const JS::Value& argument);

    std::string _scriptFile;
    std::unique_ptr<JS::PersistentRootedObject> _scriptObject;
    bool _loaded = false;
};

// create, getScriptObject and ctor on the generated zq.ComponentJS.
void jsb_register_component_js(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
