#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ReadBudget.h"

namespace talvik2d {

class BinaryJsonLoader;

// One 16-byte node record inside a loaded container body. Records are read field by field (they need not
// be aligned), and every accessor checks the record, the descriptors and the string positions it uses
// against the body: a bad one gives "" or null, never a read outside the body.
struct BinaryJsonNode {
    enum Type { kNull = 0, kFalse = 1, kTrue = 2, kObject = 3, kArray = 4, kString = 5, kNumber = 6 };
    static constexpr size_t kRecordSize = 16;

    static int getType(const BinaryJsonNode* node, const BinaryJsonLoader* loader);
    static const char* getName(const BinaryJsonNode* node, BinaryJsonLoader* loader);
    static const char* getValue(const BinaryJsonNode* node, BinaryJsonLoader* loader);
    static int getChildCount(const BinaryJsonNode* node, const BinaryJsonLoader* loader);
    // The first child; null when the node's children do not all lie inside the body.
    static const BinaryJsonNode* getChildren(const BinaryJsonNode* node, const BinaryJsonLoader* loader);
    // Each child handed out takes a unit of the loader's read budget; null once the file is refused.
    static const BinaryJsonNode* getChild(const BinaryJsonNode* node, int index, const BinaryJsonLoader* loader);
};

// The editor's binary JSON container: an 88-byte header and a body, stored or zlib-compressed, holding
// object and attribute descriptors, node records and a string pool.
class BinaryJsonLoader {
public:
    static constexpr size_t kHeaderSize = 88;
    static constexpr uint32_t kMaxBodySize = 64u << 20;

    // Checks the header, inflates or copies the body (which must be exactly bodySize bytes) and keeps a
    // copy of both. A second call keeps the first body and returns true. False leaves the loader empty.
    // Records are found by offset, so readers visit children through a budget of the bytes as stored (a
    // compressed body of zeros buys nothing by inflating); fileName names the file when it is refused.
    bool load(const uint8_t* bytes, size_t size, const std::string& fileName = std::string());
    bool isLoaded() const { return !_body.empty(); }
    const BinaryJsonNode* getRootNode() const;
    // Whether the readers visited more children than the stored size allows: what they made is to be dropped.
    bool refused() const { return _budget && _budget->refused(); }
    // Takes units for what a record costs beyond the unit its visit took; false once the file is refused.
    bool take(uint64_t units) const { return !_budget || _budget->take(units); }

private:
    friend struct BinaryJsonNode;

    struct Record {
        int16_t objectIndex;
        int16_t attributeIndex;
        uint8_t childCount;
        uint32_t valueOffset;
        uint32_t childrenOffset;
    };
    bool readRecord(const BinaryJsonNode* node, Record* record) const;
    // The NUL-terminated text at a string-pool offset; "" when the offset lies outside the body.
    const char* string(uint32_t poolOffset) const;
    char* mutableString(uint32_t poolOffset);
    // Type letter and name offset of an attribute of an object descriptor; false when either lies outside.
    bool attribute(int objectIndex, int attributeIndex, char* typeCode, uint32_t* nameOffset) const;
    bool objectName(int objectIndex, uint32_t* nameOffset) const;
    uint32_t header(size_t offset) const;
    size_t bodySize() const { return _body.empty() ? 0 : _body.size() - 1; }

    uint8_t _header[kHeaderSize] = {};
    std::vector<char> _body; // bodySize bytes and a closing NUL
    const BinaryJsonNode* _root = nullptr;
    std::unique_ptr<ReadBudget> _budget; // kept by const readers
};

} // namespace talvik2d
