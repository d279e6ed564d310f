// RenderTexture.saveToFile: a format told from a flag by whether it converts, and a script function called
// once the file is written, which no overload form says; and the formats create takes, by name.
#include "core_places.hpp"

#include <string>
#include <typeinfo>

#include <js/Conversions.h>

#include "core_auto.hpp"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "renderer/GLDispatch.h"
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

void jsb_define_render_texture_formats(JSContext* cx, JS::HandleObject zq) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, zq, "RenderTexture", &value) || !value.isObject()) return;
    JS::RootedObject constructor(cx, &value.toObject());
    // The one format that reads back (newImage, saveToFile), and the buffers a stencil clip needs.
    const struct {
        const char* name;
        int value;
    } names[] = {
        {"RGBA8888", static_cast<int>(Texture2D::PixelFormat::RGBA8888)},
        {"NO_DEPTH_STENCIL", 0},
        {"DEPTH24_STENCIL8", GL_DEPTH24_STENCIL8_OES},
    };
    for (const auto& entry : names)
        if (!JS_DefineProperty(cx, constructor, entry.name, entry.value,
                               JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
            return;
}

} // namespace talvik2d
