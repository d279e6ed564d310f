#include "scene/text/DistanceField.h"
#include "runtime/SaturatedInt.h"

#include <cmath>
#include <new>
#include <vector>

namespace talvik2d {

namespace {

// The anti-aliased Euclidean distance transform of Gustavson and Strand: distances to the nearest edge,
// refined inside edge pixels from the coverage value and the local gradient.
class EdtaaTransform {
public:
    EdtaaTransform(const std::vector<double>& image, int width, int height)
        : _img(image), _w(width), _h(height), _gx(image.size(), 0.0), _gy(image.size(), 0.0), _distX(image.size(), 0),
          _distY(image.size(), 0), _dist(image.size(), 0.0) {}

    const std::vector<double>& run() {
        computeGradient();
        initialDistances();
        sweep();
        return _dist;
    }

private:
    static constexpr double kSqrt2 = 1.4142136;
    static constexpr double kFar = 1000000.0;
    static constexpr double kEpsilon = 1e-3;

    void computeGradient() {
        for (int y = 1; y < _h - 1; ++y) {
            for (int x = 1; x < _w - 1; ++x) {
                const int k = y * _w + x;
                if (!(_img[k] > 0.0 && _img[k] < 1.0)) continue;
                const double* p = _img.data();
                double gx = -p[k - _w - 1] - kSqrt2 * p[k - 1] - p[k + _w - 1] + p[k - _w + 1] + kSqrt2 * p[k + 1] +
                            p[k + _w + 1];
                double gy = -p[k - _w - 1] - kSqrt2 * p[k - _w] - p[k - _w + 1] + p[k + _w - 1] + kSqrt2 * p[k + _w] +
                            p[k + _w + 1];
                const double length = std::sqrt(gx * gx + gy * gy);
                if (length > 0.0) {
                    gx /= length;
                    gy /= length;
                }
                _gx[k] = gx;
                _gy[k] = gy;
            }
        }
    }

    // Distance from the centre of an edge pixel of coverage a to the edge, along the gradient (gx, gy).
    static double edgeDistance(double gx, double gy, double a) {
        if (gx == 0.0 || gy == 0.0) return 0.5 - a;
        const double length = std::sqrt(gx * gx + gy * gy);
        gx = std::fabs(gx / length);
        gy = std::fabs(gy / length);
        if (gx < gy) std::swap(gx, gy);
        const double a1 = 0.5 * gy / gx;
        if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
        if (a < 1.0 - a1) return (0.5 - a) * gx;
        return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
    }

    void initialDistances() {
        for (size_t i = 0; i < _img.size(); ++i) {
            if (_img[i] <= 0.0)
                _dist[i] = kFar;
            else if (_img[i] < 1.0)
                _dist[i] = edgeDistance(_gx[i], _gy[i], _img[i]);
            else
                _dist[i] = 0.0;
        }
    }

    // The distance of pixel i through the nearest edge pixel its neighbour c knows, offset (dx, dy) = i - c.
    double candidate(int c, int dx, int dy, int& outX, int& outY) const {
        outX = _distX[c] + dx;
        outY = _distY[c] + dy;
        const int closest = c - _distX[c] - _distY[c] * _w;
        if (closest < 0 || closest >= static_cast<int>(_img.size())) return kFar;
        double a = _img[closest];
        if (a > 1.0) a = 1.0;
        if (a <= 0.0) return kFar;
        const double d = std::sqrt(static_cast<double>(outX) * outX + static_cast<double>(outY) * outY);
        const double edge = d == 0.0 ? edgeDistance(_gx[closest], _gy[closest], a) : edgeDistance(outX, outY, a);
        return d + edge;
    }

    // Takes the neighbour at offset (-dx, -dy) from i when it gives a shorter distance.
    void relax(int i, int dx, int dy, bool& changed) {
        if (_dist[i] <= 0.0) return;
        const int c = i - dx - dy * _w;
        int nx = 0, ny = 0;
        const double d = candidate(c, dx, dy, nx, ny);
        if (d < _dist[i] - kEpsilon) {
            _distX[i] = nx;
            _distY[i] = ny;
            _dist[i] = d;
            changed = true;
        }
    }

    void sweep() {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int y = 1; y < _h; ++y) {
                for (int x = 0; x < _w; ++x) {
                    const int i = y * _w + x;
                    if (x > 0) relax(i, 1, 0, changed);
                    if (x > 0) relax(i, 1, 1, changed);
                    relax(i, 0, 1, changed);
                    if (x < _w - 1) relax(i, -1, 1, changed);
                }
                for (int x = _w - 2; x >= 0; --x) relax(y * _w + x, -1, 0, changed);
            }
            for (int y = _h - 2; y >= 0; --y) {
                for (int x = _w - 1; x >= 0; --x) {
                    const int i = y * _w + x;
                    if (x < _w - 1) relax(i, -1, 0, changed);
                    if (x < _w - 1) relax(i, -1, -1, changed);
                    relax(i, 0, -1, changed);
                    if (x > 0) relax(i, 1, -1, changed);
                }
                for (int x = 1; x < _w; ++x) relax(y * _w + x, 1, 0, changed);
            }
        }
    }

    const std::vector<double>& _img;
    int _w, _h;
    std::vector<double> _gx, _gy;
    std::vector<int> _distX, _distY;
    std::vector<double> _dist;
};

} // namespace

unsigned char* makeDistanceField(const unsigned char* image, int width, int height) {
    const int spread = 3;
    const int w = width + 2 * spread, h = height + 2 * spread;
    std::vector<double> data(static_cast<size_t>(w) * h, 0.0);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            data[static_cast<size_t>(row) * w + spread + col] = image[static_cast<size_t>(row) * width + col] / 255.0;

    std::vector<double> outside = EdtaaTransform(data, w, h).run();
    for (double& v : data) v = 1.0 - v;
    std::vector<double> inside = EdtaaTransform(data, w, h).run();

    auto* out = new (std::nothrow) unsigned char[data.size()];
    if (!out) return nullptr;
    for (size_t i = 0; i < data.size(); ++i) {
        const double o = outside[i] < 0.0 ? 0.0 : outside[i];
        const double in = inside[i] < 0.0 ? 0.0 : inside[i];
        double value = 128.0 - 16.0 * (o - in);
        if (value < 0.0) value = 0.0;
        if (value > 255.0) value = 255.0;
        out[i] = saturatedByte(value);
    }
    return out;
}

} // namespace talvik2d
