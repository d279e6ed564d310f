#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Event.h"

namespace talvik2d {

class Touch;

// One phase of one or more touches. The touches are not retained: they belong to the GL view.
class EventTouch : public Event {
public:
    // The number of touches the GL view tracks at once; the list itself may hold more.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace talvik2d
