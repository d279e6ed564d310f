#pragma once

// The widget operations scripts may call that the widgets keep protected for their subclasses: reached
// through a member pointer taken in a subclass, without changing the widgets' own interface.
#include "widgets/Widget.h"

namespace talvik2d {
namespace ui {

struct WidgetAccess : Widget {
    static void focusChange(Widget* widget, Widget* lost, Widget* got) {
        (widget->*(&WidgetAccess::onFocusChange))(lost, got);
    }
};

} // namespace ui
} // namespace talvik2d
