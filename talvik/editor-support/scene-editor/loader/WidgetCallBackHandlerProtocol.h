#pragma once

#include <string>

#include "widgets/Widget.h"

namespace talvik2d {

// A node class that answers the editor's callback names of the widgets loaded below it. No engine class
// implements it; games' node classes do, and the loader binds to them.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual ui::Widget::ccWidgetTouchCallback touchCallbackFor(const std::string& name) = 0;
    virtual ui::Widget::ccWidgetClickCallback clickCallbackFor(const std::string& name) = 0;
    virtual ui::Widget::ccWidgetEventCallback eventCallbackFor(const std::string& name) = 0;
};

} // namespace talvik2d
