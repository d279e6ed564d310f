#include "device/PlistBinary.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/PropertyList.h"
#include "runtime/StringUtils.h"

namespace talvik2d {

namespace {

constexpr char kHeader[] = "bplist00";
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 512;
// Objects may be shared, so a tiny file can name an exponential tree; decoding stops at this many objects.
constexpr size_t kMaxDecodedObjects = size_t(1) << 20;
// A shared string is copied for every reference to it, so the decoded text is capped in bytes as well.
constexpr uint64_t kMaxDecodedBytes = uint64_t(64) << 20;

enum class BinaryOutcome { Failed, Skipped, Read };

class Reader {
public:
    Reader(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool readTrailer() {
        if (_size < kHeaderSize + 1 + kTrailerSize) return false;
        const size_t trailer = _size - kTrailerSize;
        _offsetSize = _bytes[trailer + 6];
        _refSize = _bytes[trailer + 7];
        _objectCount = bigEndian(trailer + 8, 8);
        _top = bigEndian(trailer + 16, 8);
        _tableOffset = bigEndian(trailer + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) return false;
        if (_objectCount == 0 || _top >= _objectCount) return false;
        if (_tableOffset <= kHeaderSize || _tableOffset >= trailer) return false;
        if (_objectCount > (trailer - _tableOffset) / _offsetSize) return false;
        _active.assign(static_cast<size_t>(_objectCount), 0);
        return true;
    }

    BinaryOutcome readRoot(Value& out) { return readObject(_top, 0, out); }

private:
    uint64_t bigEndian(size_t offset, size_t width) const {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value = (value << 8) | _bytes[offset + i];
        return value;
    }

    bool charge(uint64_t bytes) {
        if (bytes > kMaxDecodedBytes - _decodedBytes) return false;
        _decodedBytes += bytes;
        return true;
    }

    // Whether n more bytes of object data follow pos (objects lie between the header and the offset table).
    bool fits(size_t pos, uint64_t n) const { return pos <= _tableOffset && n <= _tableOffset - pos; }

    bool readCount(size_t& pos, unsigned info, uint64_t& count) const {
        if (info != 0xF) {
            count = info;
            return true;
        }
        if (!fits(pos, 1)) return false;
        unsigned marker = _bytes[pos];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return false;
        size_t width = size_t(1) << (marker & 0xF);
        if (!fits(pos + 1, width)) return false;
        count = bigEndian(pos + 1, width);
        pos += 1 + width;
        return true;
    }

    BinaryOutcome readObject(uint64_t index, int depth, Value& out) {
        if (index >= _objectCount || depth > kMaxDepth || _active[index] || _decoded >= kMaxDecodedObjects)
            return BinaryOutcome::Failed;
        ++_decoded;
        const uint64_t offset = bigEndian(static_cast<size_t>(_tableOffset + index * _offsetSize), _offsetSize);
        if (offset < kHeaderSize || offset >= _tableOffset) return BinaryOutcome::Failed;
        size_t pos = static_cast<size_t>(offset);
        const unsigned marker = _bytes[pos++];
        const unsigned info = marker & 0xF;
        uint64_t count = 0;

        switch (marker >> 4) {
        case 0x0:
            if (info == 0x8 || info == 0x9) {
                out = Value(info == 0x9);
                return BinaryOutcome::Read;
            }
            return info == 0x0 || info == 0xF ? BinaryOutcome::Skipped : BinaryOutcome::Failed;
        case 0x1: {
            if (info > 4) return BinaryOutcome::Failed;
            size_t width = size_t(1) << info;
            if (!fits(pos, width)) return BinaryOutcome::Failed;
            // Only the low word survives the cut to 32 bits, whatever the width and sign.
            uint64_t low = bigEndian(pos + (width > 8 ? width - 8 : 0), width > 8 ? 8 : width);
            out = Value(static_cast<int>(static_cast<uint32_t>(low)));
            return BinaryOutcome::Read;
        }
        case 0x2:
            if (info == 2 && fits(pos, 4)) {
                uint32_t bits = static_cast<uint32_t>(bigEndian(pos, 4));
                float value;
                std::memcpy(&value, &bits, sizeof value);
                out = Value(value);
                return BinaryOutcome::Read;
            }
            if (info == 3 && fits(pos, 8)) {
                uint64_t bits = bigEndian(pos, 8);
                double value;
                std::memcpy(&value, &bits, sizeof value);
                out = Value(value);
                return BinaryOutcome::Read;
            }
            return BinaryOutcome::Failed;
        case 0x3: // date
            return info == 3 && fits(pos, 8) ? BinaryOutcome::Skipped : BinaryOutcome::Failed;
        case 0x4: // data
            return readCount(pos, info, count) && fits(pos, count) ? BinaryOutcome::Skipped : BinaryOutcome::Failed;
        case 0x5: {
            // Latin-1 bytes take up to two bytes of UTF-8 each.
            if (!readCount(pos, info, count) || !fits(pos, count) || !charge(count * 2)) return BinaryOutcome::Failed;
            // Meant to be ASCII; any high byte is taken as Latin-1 so that the text stays valid UTF-8.
            std::string text;
            for (size_t i = 0; i < count; ++i) StringUtils::appendUtf8(_bytes[pos + i], text);
            out = Value(text);
            return BinaryOutcome::Read;
        }
        case 0x6: {
            // A UTF-16 unit takes up to three bytes of UTF-8.
            if (!readCount(pos, info, count) || count > (_tableOffset - pos) / 2 || !charge(count * 3))
                return BinaryOutcome::Failed;
            out = Value(utf16ToUtf8(pos, static_cast<size_t>(count)));
            return BinaryOutcome::Read;
        }
        case 0x8: // UID
            return fits(pos, info + 1) ? BinaryOutcome::Skipped : BinaryOutcome::Failed;
        case 0xA:
            if (!readCount(pos, info, count) || count > (_tableOffset - pos) / _refSize) return BinaryOutcome::Failed;
            return readArray(index, pos, static_cast<size_t>(count), depth, out);
        case 0xB: // ordered set
        case 0xC: // set
            return readCount(pos, info, count) && count <= (_tableOffset - pos) / _refSize ? BinaryOutcome::Skipped
                                                                                           : BinaryOutcome::Failed;
        case 0xD:
            if (!readCount(pos, info, count) || count > (_tableOffset - pos) / _refSize / 2)
                return BinaryOutcome::Failed;
            return readDict(index, pos, static_cast<size_t>(count), depth, out);
        default:
            return BinaryOutcome::Failed;
        }
    }

    BinaryOutcome readArray(uint64_t index, size_t pos, size_t count, int depth, Value& out) {
        _active[index] = 1;
        ValueVector vector;
        for (size_t i = 0; i < count; ++i) {
            Value element;
            BinaryOutcome outcome = readObject(bigEndian(pos + i * _refSize, _refSize), depth + 1, element);
            if (outcome == BinaryOutcome::Failed) return BinaryOutcome::Failed;
            if (outcome == BinaryOutcome::Read) vector.push_back(std::move(element));
        }
        _active[index] = 0;
        out = Value(std::move(vector));
        return BinaryOutcome::Read;
    }

    BinaryOutcome readDict(uint64_t index, size_t pos, size_t count, int depth, Value& out) {
        _active[index] = 1;
        ValueMap map;
        for (size_t i = 0; i < count; ++i) {
            Value key, value;
            BinaryOutcome keyOutcome = readObject(bigEndian(pos + i * _refSize, _refSize), depth + 1, key);
            BinaryOutcome valueOutcome =
                keyOutcome == BinaryOutcome::Failed
                    ? BinaryOutcome::Failed
                    : readObject(bigEndian(pos + (count + i) * _refSize, _refSize), depth + 1, value);
            if (valueOutcome == BinaryOutcome::Failed) return BinaryOutcome::Failed;
            // Keys are texts; an entry whose key is anything else is left out like an unsupported value.
            if (keyOutcome == BinaryOutcome::Read && key.getType() == Value::Type::STRING &&
                valueOutcome == BinaryOutcome::Read)
                map[key.asString()] = std::move(value);
        }
        _active[index] = 0;
        out = Value(std::move(map));
        return BinaryOutcome::Read;
    }

    std::string utf16ToUtf8(size_t pos, size_t units) const {
        std::string text;
        for (size_t i = 0; i < units; ++i) {
            uint32_t unit = static_cast<uint32_t>(bigEndian(pos + 2 * i, 2));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
                uint32_t low = static_cast<uint32_t>(bigEndian(pos + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    StringUtils::appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), text);
                    ++i;
                    continue;
                }
            }
            StringUtils::appendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, text);
        }
        return text;
    }

    const unsigned char* _bytes;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objectCount = 0;
    uint64_t _top = 0;
    uint64_t _tableOffset = 0;
    std::vector<char> _active; // objects being decoded: a reference back to one is a cycle
    size_t _decoded = 0;
    uint64_t _decodedBytes = 0;
};

size_t widthFor(uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFFu) return 4;
    return 8;
}

void appendBigEndian(std::string& out, uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendUnsigned(std::string& out, uint64_t value) {
    size_t width = widthFor(value);
    out += static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3));
    appendBigEndian(out, value, width);
}

// A real of 4 or 8 bytes: marker 0x22 or 0x23, then its IEEE bits big-endian.
template <typename Bits, typename Real> void appendReal(std::string& out, Real number) {
    static_assert(sizeof(Bits) == sizeof(Real), "bits and real differ in size");
    Bits bits;
    std::memcpy(&bits, &number, sizeof bits);
    out += static_cast<char>(sizeof bits == 4 ? 0x22 : 0x23);
    appendBigEndian(out, bits, sizeof bits);
}

void appendMarker(std::string& out, unsigned type, uint64_t count) {
    if (count < 15) {
        out += static_cast<char>((type << 4) | count);
    } else {
        out += static_cast<char>((type << 4) | 0xF);
        appendUnsigned(out, count);
    }
}

class Writer {
public:
    void flatten(const Value& root) { add(&root, nullptr); }

    void emit(std::string& out) {
        const size_t refSize = widthFor(_items.size() - 1);
        out.assign(kHeader, kHeaderSize);
        std::vector<uint64_t> offsets;
        offsets.reserve(_items.size());
        for (const Item& item : _items) {
            offsets.push_back(out.size());
            if (item.key)
                appendString(out, *item.key);
            else
                appendValue(out, *item.value, item.refs, refSize);
        }
        const uint64_t tableOffset = out.size();
        const size_t offsetSize = widthFor(tableOffset);
        for (uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
        out.append(6, '\0'); // unused bytes and the sort version
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        appendBigEndian(out, _items.size(), 8);
        appendBigEndian(out, 0, 8); // the root is written first
        appendBigEndian(out, tableOffset, 8);
    }

private:
    struct Item {
        const Value* value;
        const std::string* key;
        std::vector<uint64_t> refs;
    };

    uint64_t add(const Value* value, const std::string* key) {
        const uint64_t index = _items.size();
        _items.push_back(Item{value, key, {}});
        if (key) return index;
        std::vector<uint64_t> refs;
        if (value->getType() == Value::Type::VECTOR) {
            for (const Value& element : value->asValueVector())
                if (PropertyList::isWritable(element)) refs.push_back(add(&element, nullptr));
        } else if (value->getType() == Value::Type::MAP) {
            std::vector<uint64_t> values;
            for (const auto& entry : value->asValueMap()) {
                if (!PropertyList::isWritableKey(entry.first) || !PropertyList::isWritable(entry.second)) continue;
                refs.push_back(add(nullptr, &entry.first));
                values.push_back(add(&entry.second, nullptr));
            }
            refs.insert(refs.end(), values.begin(), values.end());
        }
        _items[index].refs = std::move(refs);
        return index;
    }

    static void appendString(std::string& out, const std::string& text) {
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            appendMarker(out, 0x5, text.size());
            out += text;
            return;
        }
        std::u16string units;
        StringUtils::convertUtf8ToUtf16(text, units); // checked by isWritable
        appendMarker(out, 0x6, units.size());
        for (char16_t unit : units) appendBigEndian(out, unit, 2);
    }

    static void appendValue(std::string& out, const Value& value, const std::vector<uint64_t>& refs, size_t refSize) {
        switch (value.getType()) {
        case Value::Type::INTEGER: {
            int number = value.asInt();
            if (number >= 0) {
                appendUnsigned(out, static_cast<uint64_t>(number));
            } else {
                // Only the 8-byte form is signed.
                out += static_cast<char>(0x13);
                appendBigEndian(out, static_cast<uint64_t>(static_cast<int64_t>(number)), 8);
            }
            break;
        }
        case Value::Type::FLOAT:
            appendReal<uint32_t>(out, value.asFloat());
            break;
        case Value::Type::DOUBLE:
            appendReal<uint64_t>(out, value.asDouble());
            break;
        case Value::Type::BOOLEAN:
            out += static_cast<char>(value.asBool() ? 0x09 : 0x08);
            break;
        case Value::Type::STRING:
            appendString(out, value.asString());
            break;
        case Value::Type::VECTOR:
        case Value::Type::MAP: {
            const bool isMap = value.getType() == Value::Type::MAP;
            appendMarker(out, isMap ? 0xD : 0xA, isMap ? refs.size() / 2 : refs.size());
            for (uint64_t ref : refs) appendBigEndian(out, ref, refSize);
            break;
        }
        default:
            break;
        }
    }

    std::vector<Item> _items;
};

} // namespace

bool PlistBinary::hasHeader(const unsigned char* bytes, size_t size) {
    return bytes && size >= kHeaderSize && std::memcmp(bytes, kHeader, kHeaderSize) == 0;
}

bool PlistBinary::read(const unsigned char* bytes, size_t size, Value& root) {
    if (!hasHeader(bytes, size)) return false;
    Reader reader(bytes, size);
    if (!reader.readTrailer()) return false;
    Value value;
    if (reader.readRoot(value) == BinaryOutcome::Failed) return false;
    root = std::move(value);
    return true;
}

bool PlistBinary::write(const Value& root, std::string& out) {
    Writer writer;
    writer.flatten(root);
    writer.emit(out);
    return true;
}

} // namespace talvik2d
