#pragma once

#include <cstdint>

#include "device/FontDefinition.h"
#include "runtime/Data.h"

namespace talvik2d {

// Device services for the engine and the scripts: screen density, accelerometer, vibration, keeping the screen
// awake, and text drawn with the system's fonts into RGBA bitmaps. Class-wide operations only; main thread.
class Device {
public:
    // Placement of a text in its bitmap: high nibble vertical (1 top, 2 bottom, 3 centre), low nibble
    // horizontal (1 left, 2 right, 3 centre).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // The base density of the phone kind of device, which the application reports: 163 dots per inch at
    // scale 1.
    static constexpr int DEFAULT_DPI = 163;

    // Screen density in dots per inch: the main screen's scale (ZQEAGLView::getMainScreenScale) times the
    // base density, truncated, worked out on the first call and kept.
    static int getDPI();
    // Replaces the density, for a display whose density is known; a value of 0 or less works it out again.
    static void setDPI(int dpi);

    // Samples flow to acceleration listeners between enabling and disabling (ZQAccelerometerDispatcher).
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // No idle timer or vibrator to drive on a desktop: both do nothing.
    static void setKeepScreenOn(bool keepScreenOn);
    static void vibrate(float duration);

    // Draws the UTF-8 text into an RGBA bitmap, premultiplied, 4 bytes per pixel with rows top first. The text
    // wraps inside the definition's bounding size (0 leaves a direction free) and the bitmap takes that size
    // where the text is smaller, plus the stroke size rounded up on every side when the stroke is on. Empty
    // Data with the outputs untouched when there is no text, no font or no memory for the bitmap.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

private:
    static int s_dpi;
};

} // namespace talvik2d
