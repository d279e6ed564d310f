// RenderTexture.saveToFile: a format told from a flag by whether it converts, and a script function called
// once the file is written, which no overload form says.
#include "core_places.hpp"

#include <string>
#include <typeinfo>

#include <js/Conversions.h>

#include "core_auto.hpp"
#include "scene/extras/RenderTexture.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace {

constexpr const char* kRenderTextureSaveName = "js_talvik2dx_RenderTexture_saveToFile";

using RenderTextureSaveCallback = jsb::Arg<jsb::Fn<void(RenderTexture*, std::string)>>;

// The script function, called with the render texture's script object and the written path; any other value
// gives no callback.
RenderTexture::SaveCallback renderTextureSaveCallback(jsb::Call& c, JS::HandleValue value) {
    RenderTextureSaveCallback callback;
    callback.from(c.cx(), value);
    callback.adopt(c, c.thisv());
    return callback.get();
}

} // namespace

// By hand: the second argument is a format whenever it converts to an integer, else the flag of the next form.
bool js_talvik2dx_RenderTexture_saveToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, kRenderTextureSaveName, js_talvik2dx_log_source);
    auto* self = c.self<RenderTexture>(__LINE__);
    if (!self) return false;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    jsb::Arg<std::string> name;
    if (argc < 1 || argc > 4 || name.from(cx, args[0]) != jsb::Converted::Ok) return c.wrongCount();
    // The second argument is a format whenever it converts to an integer (a boolean does).
    jsb::Arg<int> format;
    const bool hasFormat = argc >= 2 && format.from(cx, args[1]) == jsb::Converted::Ok;
    if (JS_IsExceptionPending(cx)) return false;
    const auto imageFormat = static_cast<RenderTexture::ImageFormat>(format.get());
    bool saved = false;
    switch (argc) {
    case 1:
        saved = self->saveToFile(name.get(), true);
        break;
    case 2:
        saved = hasFormat ? self->saveToFile(name.get(), imageFormat, true)
                          : self->saveToFile(name.get(), JS::ToBoolean(args[1]));
        break;
    case 3:
        saved = hasFormat ? self->saveToFile(name.get(), imageFormat, JS::ToBoolean(args[2]))
                          : self->saveToFile(name.get(), JS::ToBoolean(args[1]), renderTextureSaveCallback(c, args[2]));
        break;
    default:
        if (!hasFormat) return c.wrongCount();
        saved =
            self->saveToFile(name.get(), imageFormat, JS::ToBoolean(args[2]), renderTextureSaveCallback(c, args[3]));
        break;
    }
    return c.ret(saved);
}

} // namespace talvik2d
