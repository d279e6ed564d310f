#pragma once

#include "runtime/PointerPoints.h"
#include "runtime/Ref.h"

namespace talvik2d {

// One finger on the screen, with its start, current and previous points (PointerPoints).
class Touch : public Ref, public PointerPoints {
public:
    Touch();
    ~Touch() override;

    // Forces are reset to 0.
    void setTouchInfo(int id, float x, float y);
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

    int getID() const { return _id; }
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int _id = 0;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

} // namespace talvik2d
