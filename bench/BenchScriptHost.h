#pragma once

#include "app/BindingModules.h"
#include "device/FileUtils.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace bench {

// The script host with the modules a game gets, started once per benchmark program.
inline talvik2d::ScriptingCore* scriptHost() {
    static talvik2d::ScriptingCore* core = [] {
        // The runtime's reference scripts (jsb_prepare.js and the like).
        talvik2d::FileUtils::setStartupSearchPaths({TALVIK_RUNTIME_SCRIPT_ROOT});
        auto* c = talvik2d::ScriptingCore::getInstance();
        for (talvik2d::RegistrationCallback callback : talvik2d::bindingModules()) c->addRegistrationCallback(callback);
        c->start();
        return c;
    }();
    return core;
}

} // namespace bench
