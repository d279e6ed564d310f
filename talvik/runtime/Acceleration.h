#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

// One accelerometer sample.
class Acceleration : public Ref {
public:
    Acceleration();
    Acceleration(const Acceleration& other);
    Acceleration& operator=(const Acceleration& other);
    ~Acceleration() override;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

} // namespace talvik2d
