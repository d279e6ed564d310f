#pragma once

// RenderTexture.saveToFile: four argument counts, an optional format and a script function called once
// the file is written. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines saveToFile on the prototype of the generated zq.RenderTexture.
void jsb_register_render_texture_save(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
