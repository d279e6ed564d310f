#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/Application.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

class GLView;

// The game's application: boots the engine and the script host at launch and tells the scripts when the
// application leaves and re-enters the foreground.
class AppDelegate : public Application {
public:
    // Makes the view installed when the director has none at boot (name, width, height).
    using ViewFactory = std::function<GLView*(const std::string& name, float width, float height)>;

    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // RGBA8 with 24-bit depth and 8-bit stencil.
    void initGLContextAttrs() override;

    // The modules registered with the script host at boot; the engine's own list by default.
    void setRegistrationTable(const std::vector<RegistrationCallback>& table) { _registrations = table; }
    const std::vector<RegistrationCallback>& getRegistrationTable() const { return _registrations; }

    void setFallbackViewFactory(const ViewFactory& factory) { _viewFactory = factory; }
    // What the scripts' "close" does after ending the director.
    void setExitHandler(const std::function<void(int)>& handler) { _exitHandler = handler; }
    // Whether the last boot's main.js was found, read and compiled (the boot goes on either way; a host
    // tells its user that there is no game to run).
    bool mainScriptCompiled() const { return _mainScriptCompiled; }
    // Whether a boot's main.js (or a script it required at its top level) threw while it was evaluated: the
    // game did not start. A main.js that called close(), or that the watch on long calls ended (CallWatchdog),
    // is not counted.
    bool mainScriptFailed() const { return _mainScriptFailed; }

private:
    void installScriptHooks();

    std::vector<RegistrationCallback> _registrations;
    ViewFactory _viewFactory;
    std::function<void(int)> _exitHandler;
    bool _mainScriptCompiled = false;
    bool _mainScriptFailed = false;
    bool _closed = false; // a script called close()
};

} // namespace talvik2d
