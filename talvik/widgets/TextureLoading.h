#pragma once

#include <string>

#include "widgets/Widget.h"

namespace talvik2d {

class Sprite;

namespace ui {

class Scale9Sprite;

// Loads a file (LOCAL) or a sprite frame (PLIST) into a widget's renderer.
void loadRendererTexture(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType texType);
void loadSpriteTexture(Sprite* sprite, const std::string& name, Widget::TextureResType texType);

} // namespace ui
} // namespace talvik2d
