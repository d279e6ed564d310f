#pragma once

#include <string>

#include "device/LoadReport.h"
#include "widgets/Widget.h"

namespace talvik2d {

class Sprite;

namespace ui {

class Scale9Sprite;

// The load report of a widget's call, named by the widget's class: a call that loads several images (a button's
// three) logs the first that failed once, under the class the script called.
class WidgetLoadReport {
public:
    explicit WidgetLoadReport(const Widget* owner) : _loader(owner->getDescription()), _report(_loader.c_str()) {}

private:
    std::string _loader; // before the report, which keeps a pointer to it
    LoadReport _report;
};

// Loads a file (LOCAL) or a sprite frame (PLIST) into a widget's renderer. A file that cannot be loaded is
// named under the widget's own class ("Button: cannot load ..."), the class the script called, not under the
// sprite or the texture cache beneath.
void loadRendererTexture(const Widget* owner, Scale9Sprite* renderer, const std::string& name,
                         Widget::TextureResType texType);
void loadSpriteTexture(const Widget* owner, Sprite* sprite, const std::string& name, Widget::TextureResType texType);

} // namespace ui
} // namespace talvik2d
