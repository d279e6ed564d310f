#pragma once

#include <cmath>

namespace talvik2d {

// A four-dimensional vector (homogeneous points, colours, plane equations); (0, 0, 0, 0) by default.
class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Vec4(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    // From a packed 0xRRGGBBAA colour, each channel divided by 255.
    static Vec4 fromColor(unsigned int color) {
        return Vec4(static_cast<float>((color >> 24) & 0xFF) / 255.0f,
                    static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(color & 0xFF) / 255.0f);
    }

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }

    void add(const Vec4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
    }
    void subtract(const Vec4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }
    // Each component is raised to min first, then lowered to max, so a min above max yields max.
    void clamp(const Vec4& min, const Vec4& max) {
        x = clampComponent(x, min.x, max.x);
        y = clampComponent(y, min.y, max.y);
        z = clampComponent(z, min.z, max.z);
        w = clampComponent(w, min.w, max.w);
    }

    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4& operator+=(const Vec4& v) {
        add(v);
        return *this;
    }
    Vec4& operator-=(const Vec4& v) {
        subtract(v);
        return *this;
    }
    Vec4& operator*=(float s) {
        scale(s);
        return *this;
    }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

private:
    static float clampComponent(float value, float lo, float hi) {
        if (value < lo) value = lo;
        if (value > hi) value = hi;
        return value;
    }
};

inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

} // namespace talvik2d
