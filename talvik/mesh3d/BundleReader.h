#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvik2d {

// A cursor over bytes it does not own, for reading binary model bundles. Values arrive in the
// machine's byte order. Reads count whole elements only: a torn last element is consumed but not
// counted, so a short read always shows as a short count.
// No Ref: a bundle and its reader are made and freed on the model loader's worker too, where a Ref's end would
// reach the script host's tables.
class BundleReader {
public:

    void init(const char* buffer, int64_t length);

    // Copies up to count elements of size bytes and returns how many whole elements were copied; the
    // bytes of a partial last element are skipped (the position ends at the length). 0 at the end,
    // without a buffer, or when size x count overflows.
    int64_t read(void* destination, size_t size, size_t count);
    // A uint32 byte count then that many bytes; empty for a count of 0 or one beyond the bytes left
    // (then only the count is consumed).
    std::string readString();
    // 16 floats.
    bool readMatrix(float* matrix);
    // Origin 0: from the start, 1: from the position, 2: from the end. A target outside 0..length, an
    // unknown origin or no buffer gives false and leaves the position.
    bool seek(int64_t offset, int origin);

    // One fixed-width value; true only when it was read whole.
    template <class T> bool readValue(T* value) { return read(value, sizeof(T), 1) == 1; }

    int64_t tell() const { return _position; }
    int64_t length() const { return _length; }
    int64_t remaining() const { return _length > _position ? _length - _position : 0; }

private:
    int64_t _position = 0;
    int64_t _length = 0;
    const char* _buffer = nullptr;
};

} // namespace talvik2d
