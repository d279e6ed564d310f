#include "runtime/ReadBudget.h"

#include <algorithm>
#include <utility>

#include "runtime/Log.h"

namespace talvik2d {

uint64_t ReadBudget::unitsFor(size_t fileSize) {
    const uint64_t size = fileSize;
    if (size >= (kCeiling - kFloor) / kPerByte) return kCeiling;
    return std::min(kCeiling, kFloor + size * kPerByte);
}

ReadBudget::ReadBudget(const char* reader, std::string fileName, size_t fileSize)
    : _reader(reader), _fileName(std::move(fileName)), _fileSize(fileSize), _limit(unitsFor(fileSize)), _left(_limit) {}

bool ReadBudget::take(uint64_t units) {
    if (_refused) return false;
    if (units <= _left) {
        _left -= units;
        return true;
    }
    refuse();
    return false;
}

void ReadBudget::refuse() {
    if (_refused) return;
    _refused = true;
    _left = 0;
    log("%s: %s refused: more than %llu records and visits for its %zu bytes", _reader,
        _fileName.empty() ? "a file read from memory" : _fileName.c_str(), static_cast<unsigned long long>(_limit),
        _fileSize);
}

} // namespace talvik2d
