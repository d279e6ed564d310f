#include "runtime/ReadBudget.h"

#include <algorithm>
#include <atomic>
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

namespace talvik2d {

namespace {
thread_local LoadBudget* t_load = nullptr;
std::atomic<unsigned> s_fileLimit{LoadBudget::kMaxFiles};
std::atomic<uint64_t> s_unitLimit{LoadBudget::kMaxUnits};
std::atomic<uint64_t> s_textureByteLimit{LoadBudget::kMaxTextureBytes};
} // namespace

void LoadBudget::setTextureByteLimit(uint64_t bytes) { s_textureByteLimit = bytes ? bytes : kMaxTextureBytes; }
uint64_t LoadBudget::textureByteLimit() { return s_textureByteLimit; }

void LoadBudget::setLimits(unsigned files, uint64_t units) {
    s_fileLimit = files ? files : kMaxFiles;
    s_unitLimit = units ? units : kMaxUnits;
}

unsigned LoadBudget::fileLimit() { return s_fileLimit; }
uint64_t LoadBudget::unitLimit() { return s_unitLimit; }

LoadBudget::Scope::Scope() {
    if (t_load) return;
    _owned = new LoadBudget();
    _owned->_filesLeft = fileLimit();
    _owned->_unitsLeft = unitLimit();
    _owned->_textureBytesLeft = textureByteLimit();
    t_load = _owned;
}

LoadBudget::Scope::~Scope() {
    if (!_owned) return;
    t_load = nullptr;
    delete _owned;
}

bool LoadBudget::openFile(const char* reader, const std::string& fileName) {
    LoadBudget* load = t_load;
    // A reader called outside any load opens one file and owes nothing further.
    if (!load) return true;
    if (load->_refused) return false;
    if (load->_filesLeft > 0) {
        --load->_filesLeft;
        return true;
    }
    load->_refused = true;
    log("%s: %s refused: the load opens more than %u files", reader,
        fileName.empty() ? "a file read from memory" : fileName.c_str(), fileLimit());
    return false;
}

namespace {
// Takes amount from one of the running load's counters: 0 when it fits, 1 when the load was already refused,
// 2 when this refuses it (the caller logs why).
int spend(uint64_t& left, uint64_t amount, bool& refused) {
    if (refused) return 1;
    if (amount <= left) {
        left -= amount;
        return 0;
    }
    refused = true;
    return 2;
}
} // namespace

bool LoadBudget::take(const char* reader, uint64_t units) {
    LoadBudget* load = t_load;
    const int spent = load ? spend(load->_unitsLeft, units, load->_refused) : 0;
    if (spent == 2)
        log("%s: refused: the load makes more than %llu units of nodes and records", reader,
            static_cast<unsigned long long>(unitLimit()));
    return spent == 0;
}

bool LoadBudget::takeTextureBytes(const char* reader, const std::string& fileName, uint64_t bytes) {
    LoadBudget* load = t_load;
    const int spent = load ? spend(load->_textureBytesLeft, bytes, load->_refused) : 0;
    if (spent == 2)
        log("%s: %s refused: the load's textures take more than %llu bytes", reader, fileName.c_str(),
            static_cast<unsigned long long>(textureByteLimit()));
    return spent == 0;
}

bool LoadBudget::refused() { return t_load && t_load->_refused; }

} // namespace talvik2d
