#include "mesh3d/BundleReader.h"

#include <cstring>
#include <limits>

namespace talvik2d {

void BundleReader::init(const char* buffer, int64_t length) {
    _buffer = buffer;
    _length = length > 0 ? length : 0;
    _position = 0;
}

int64_t BundleReader::read(void* destination, size_t size, size_t count) {
    if (!_buffer) return 0;
    const int64_t available = _length - _position;
    if (available <= 0) return 0;
    if (size == 0) return static_cast<int64_t>(count);
    if (count > std::numeric_limits<size_t>::max() / size) return 0;
    const size_t needed = size * count;
    if (static_cast<uint64_t>(available) >= needed) {
        std::memcpy(destination, _buffer + _position, needed);
        _position += static_cast<int64_t>(needed);
        return static_cast<int64_t>(count);
    }
    const size_t whole = static_cast<size_t>(available) / size;
    if (whole > 0) std::memcpy(destination, _buffer + _position, whole * size);
    _position = _length;
    return static_cast<int64_t>(whole);
}

std::string BundleReader::readString() {
    uint32_t count = 0;
    if (!readValue(&count)) return std::string();
    if (count == 0 || static_cast<int64_t>(count) > remaining()) return std::string();
    std::string text(count, '\0');
    if (read(&text[0], 1, count) != static_cast<int64_t>(count)) return std::string();
    return text;
}

bool BundleReader::readMatrix(float* matrix) { return read(matrix, sizeof(float), 16) == 16; }

bool BundleReader::seek(int64_t offset, int origin) {
    if (!_buffer) return false;
    int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = _position;
        break;
    case 2:
        base = _length;
        break;
    default:
        return false;
    }
    // Both operands lie within 0..length, so a target outside it is refused before it can overflow.
    if (offset > _length - base || offset < -base) return false;
    _position = base + offset;
    return true;
}

} // namespace talvik2d
