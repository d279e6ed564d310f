#pragma once

#include "runtime/Event.h"

namespace talvik2d {

namespace ui {
class Widget;
}

// A change of keyboard focus between two widgets; either may be null. Neither is retained.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }
    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }

private:
    ui::Widget* _widgetLoseFocus;
    ui::Widget* _widgetGetFocus;
};

} // namespace talvik2d
