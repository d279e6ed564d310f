#pragma once

namespace talvik2d {

class Acceleration;

// Turns accelerometer samples into acceleration events in the screen's orientation and dispatches them
// through the director's event dispatcher. A desktop has no motion sensor: the window, or a test, hands the
// samples in on the main thread with accelerometer(); they are dispatched only while updates are enabled.
class ZQAccelerometerDispatcher {
public:
    // The screen's orientation, with the platform's numbers.
    enum class Orientation : int {
        UNKNOWN = 0,
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };

    // One reading: x, y, z in units of gravity, timestamp in seconds.
    struct Sample {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        double timestamp = 0.0;
    };

    static constexpr float DEFAULT_INTERVAL = 0.02f;

    // Made on first use; null only when it cannot be allocated.
    static ZQAccelerometerDispatcher* sharedAccelerometerDispatcher();
    static void destroyInstance();

    void setAccelerometerEnabled(bool isEnabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    // Seconds between samples that the source is asked for.
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return _interval; }

    // Portrait until the window says otherwise.
    void setOrientation(Orientation orientation) { _orientation = orientation; }
    Orientation getOrientation() const { return _orientation; }

    // One sample from the source; ignored while updates are off.
    void accelerometer(const Sample& sample);

    ~ZQAccelerometerDispatcher();
    ZQAccelerometerDispatcher(const ZQAccelerometerDispatcher&) = delete;
    ZQAccelerometerDispatcher& operator=(const ZQAccelerometerDispatcher&) = delete;

private:
    ZQAccelerometerDispatcher() = default;
    bool init();

    Acceleration* _acceleration = nullptr;
    bool _enabled = false;
    float _interval = DEFAULT_INTERVAL;
    Orientation _orientation = Orientation::PORTRAIT;
};

} // namespace talvik2d
