#pragma once

#include "runtime/Acceleration.h"
#include "runtime/Event.h"

namespace talvik2d {

// Carries its own copy of the sample it was built from.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

    const Acceleration& getAcceleration() const { return _acc; }
    Acceleration& getAcceleration() { return _acc; }

private:
    Acceleration _acc;
};

} // namespace talvik2d
