#include "runtime/EventFocus.h"

namespace talvik2d {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetLoseFocus(widgetLoseFocus), _widgetGetFocus(widgetGetFocus) {}

EventFocus::~EventFocus() = default;

} // namespace talvik2d
