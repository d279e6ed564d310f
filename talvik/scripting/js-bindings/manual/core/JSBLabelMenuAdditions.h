#pragma once

// Hand-written functions of the label, menu, clipping-node and grid-node classes: labels from a TrueType
// configuration object, menus and toggles made from their items, the menu's row and column layouts, the
// clipping node's init and the grid node's setGrid. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines them on the generated constructors and prototypes found on `zq`.
void jsb_register_label_menu_additions(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
