#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <utility>

namespace talvik2d {

namespace {

constexpr size_t kBodySizeAt = 64, kCompressedSizeAt = 68, kAttributePoolAt = 76, kNodePoolAt = 80, kStringPoolAt = 84;
constexpr size_t kObjectDescriptorSize = 12, kAttributeDescriptorSize = 8;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool fits(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

} // namespace

uint32_t BinaryJsonLoader::header(size_t offset) const { return readU32(_header + offset); }

bool BinaryJsonLoader::load(const uint8_t* bytes, size_t size, const std::string& fileName) {
    if (isLoaded()) return true;
    if (!bytes || size < kHeaderSize) return false;
    const uint32_t body = readU32(bytes + kBodySizeAt);
    const uint32_t compressed = readU32(bytes + kCompressedSizeAt);
    if (body > kMaxBodySize) return false;
    const uint64_t stored = compressed ? compressed : body;
    if (!fits(kHeaderSize, stored, size)) return false;
    // Deflate packs at most about 1032 bytes into one: a larger claim is refused before anything is allocated.
    if (compressed && uint64_t(body) > uint64_t(compressed) * 1032 + 64) return false;
    // The root record and the pools' starts must lie inside the body.
    const uint32_t nodePool = readU32(bytes + kNodePoolAt);
    if (!fits(nodePool, BinaryJsonNode::kRecordSize, body) || readU32(bytes + kAttributePoolAt) > body ||
        readU32(bytes + kStringPoolAt) > body)
        return false;

    std::vector<char> copy;
    std::unique_ptr<ReadBudget> budget;
    try {
        copy.resize(size_t(body) + 1);
        budget.reset(new ReadBudget("BinaryJsonLoader", fileName, size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (compressed) {
        uLongf produced = body;
        if (uncompress(reinterpret_cast<Bytef*>(copy.data()), &produced, bytes + kHeaderSize, compressed) != Z_OK ||
            produced != body)
            return false;
    } else {
        std::memcpy(copy.data(), bytes + kHeaderSize, body);
    }
    copy[body] = '\0';
    std::memcpy(_header, bytes, kHeaderSize);
    _body.swap(copy);
    _budget = std::move(budget);
    _root = reinterpret_cast<const BinaryJsonNode*>(_body.data() + nodePool);
    return true;
}

const BinaryJsonNode* BinaryJsonLoader::getRootNode() const { return _root; }

bool BinaryJsonLoader::readRecord(const BinaryJsonNode* node, Record* record) const {
    if (!node || _body.empty()) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(_body.data());
    const uintptr_t at = reinterpret_cast<uintptr_t>(node);
    if (at < start || !fits(at - start, BinaryJsonNode::kRecordSize, bodySize())) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(node);
    uint16_t objectIndex = uint16_t(p[0] | p[1] << 8), attributeIndex = uint16_t(p[2] | p[3] << 8);
    record->objectIndex = static_cast<int16_t>(objectIndex);
    record->attributeIndex = static_cast<int16_t>(attributeIndex);
    record->childCount = p[4];
    record->valueOffset = readU32(p + 8);
    record->childrenOffset = readU32(p + 12);
    return true;
}

const char* BinaryJsonLoader::string(uint32_t poolOffset) const {
    const uint64_t at = uint64_t(header(kStringPoolAt)) + poolOffset;
    if (_body.empty() || at >= bodySize()) return "";
    return _body.data() + at; // the closing NUL ends every string
}

char* BinaryJsonLoader::mutableString(uint32_t poolOffset) {
    const uint64_t at = uint64_t(header(kStringPoolAt)) + poolOffset;
    if (_body.empty() || at >= bodySize()) return nullptr;
    return _body.data() + at;
}

bool BinaryJsonLoader::objectName(int objectIndex, uint32_t* nameOffset) const {
    const uint64_t at = uint64_t(objectIndex) * kObjectDescriptorSize;
    if (objectIndex < 0 || !fits(at, kObjectDescriptorSize, bodySize())) return false;
    *nameOffset = readU32(reinterpret_cast<const uint8_t*>(_body.data()) + at + 4);
    return true;
}

bool BinaryJsonLoader::attribute(int objectIndex, int attributeIndex, char* typeCode, uint32_t* nameOffset) const {
    const uint64_t object = uint64_t(objectIndex) * kObjectDescriptorSize;
    if (objectIndex < 0 || attributeIndex < 0 || !fits(object, kObjectDescriptorSize, bodySize())) return false;
    const auto* body = reinterpret_cast<const uint8_t*>(_body.data());
    const uint64_t at = uint64_t(header(kAttributePoolAt)) + readU32(body + object + 8) +
                        uint64_t(attributeIndex) * kAttributeDescriptorSize;
    if (!fits(at, kAttributeDescriptorSize, bodySize())) return false;
    *typeCode = static_cast<char>(body[at]);
    *nameOffset = readU32(body + at + 4);
    return true;
}

int BinaryJsonNode::getType(const BinaryJsonNode* node, const BinaryJsonLoader* loader) {
    BinaryJsonLoader::Record r;
    if (!loader || !loader->readRecord(node, &r)) return kNull;
    auto byValue = [&] { return loader->string(r.valueOffset)[0] == '0' ? kFalse : kTrue; };
    if (r.objectIndex >= 0 && r.attributeIndex < 0) return kObject;
    if (r.objectIndex >= 0) {
        char code = 0;
        uint32_t name = 0;
        if (!loader->attribute(r.objectIndex, r.attributeIndex, &code, &name)) return kNull;
        if (code == 'O' || code == 'P') return byValue();
        return code - 'N';
    }
    if (r.attributeIndex < 0) return kArray;
    if (r.childCount == kFalse || r.childCount == kTrue) return byValue();
    return r.childCount;
}

const char* BinaryJsonNode::getValue(const BinaryJsonNode* node, BinaryJsonLoader* loader) {
    BinaryJsonLoader::Record r;
    if (!loader || !loader->readRecord(node, &r)) return "";
    char* value = loader->mutableString(r.valueOffset);
    if (!value) return "";
    // A string holding "null" reads as empty from now on; other types keep the text.
    if (std::strcmp(value, "null") == 0 && getType(node, loader) == kString) value[0] = '\0';
    return value;
}

const char* BinaryJsonNode::getName(const BinaryJsonNode* node, BinaryJsonLoader* loader) {
    BinaryJsonLoader::Record r;
    if (!loader || !loader->readRecord(node, &r)) return "";
    uint32_t nameOffset = 0;
    if (r.objectIndex >= 0 && r.attributeIndex >= 0) {
        char code = 0;
        return loader->attribute(r.objectIndex, r.attributeIndex, &code, &nameOffset) ? loader->string(nameOffset) : "";
    }
    if (r.objectIndex >= 0) {
        const char* value = getValue(node, loader);
        if (value[0]) return value;
        return loader->objectName(r.objectIndex, &nameOffset) ? loader->string(nameOffset) : "";
    }
    if (r.attributeIndex >= 0) return loader->string(r.childrenOffset);
    return getValue(node, loader);
}

int BinaryJsonNode::getChildCount(const BinaryJsonNode* node, const BinaryJsonLoader* loader) {
    BinaryJsonLoader::Record r;
    return loader && loader->readRecord(node, &r) ? r.childCount : 0;
}

const BinaryJsonNode* BinaryJsonNode::getChildren(const BinaryJsonNode* node, const BinaryJsonLoader* loader) {
    BinaryJsonLoader::Record r;
    if (!loader || !loader->readRecord(node, &r)) return nullptr;
    const uint64_t at = uint64_t(loader->header(kNodePoolAt)) + r.childrenOffset;
    if (!fits(at, uint64_t(r.childCount) * kRecordSize, loader->bodySize()) || at >= loader->bodySize()) return nullptr;
    return reinterpret_cast<const BinaryJsonNode*>(loader->_body.data() + at);
}

const BinaryJsonNode* BinaryJsonNode::getChild(const BinaryJsonNode* node, int index, const BinaryJsonLoader* loader) {
    const BinaryJsonNode* first = getChildren(node, loader);
    if (!first || index < 0 || index >= getChildCount(node, loader) || !loader->_budget->take()) return nullptr;
    return reinterpret_cast<const BinaryJsonNode*>(reinterpret_cast<const char*>(first) + size_t(index) * kRecordSize);
}

} // namespace talvik2d
