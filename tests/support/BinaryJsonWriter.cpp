#include "support/BinaryJsonWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace binaryjson {

using talvik2d::JsonValue;

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (at > bytes.size() || bytes.size() - at < 4) return;
    const uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::memcpy(bytes.data() + at, le, 4);
}

uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    return v;
}

namespace {

struct Node {
    int16_t objectIndex = -1;
    int16_t attributeIndex = -1;
    uint8_t childCount = 0;
    uint32_t valueOffset = 0;
    uint32_t childrenOffset = 0;
};

class Flattener {
public:
    std::vector<uint8_t> objects, attributes, strings;
    std::vector<Node> nodes;

    uint32_t text(const std::string& s) {
        const uint32_t at = static_cast<uint32_t>(strings.size());
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
        return at;
    }

    static char code(const JsonValue& v) {
        switch (v.type()) {
        case JsonValue::Type::NUL:
            return 'N';
        case JsonValue::Type::BOOL:
            return v.asBool() ? 'P' : 'O';
        case JsonValue::Type::OBJECT:
            return 'Q';
        case JsonValue::Type::ARRAY:
            return 'R';
        case JsonValue::Type::STRING:
            return 'S';
        case JsonValue::Type::NUMBER:
            return 'T';
        }
        return 'N';
    }
    static int typeNumber(const JsonValue& v) { return code(v) == 'P' ? 2 : code(v) == 'O' ? 1 : code(v) - 'N'; }

    std::string scalarText(const JsonValue& v) {
        if (v.isString()) return v.asString();
        if (v.isBool()) return v.asBool() ? "1" : "0";
        if (v.isNull()) return "null";
        if (v.isInteger()) return std::to_string(v.asInt64());
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.9g", v.asDouble());
        return buffer;
    }

    // An object's descriptor and its attributes: one per object met.
    int16_t describe(const JsonValue& object) {
        const int16_t index = static_cast<int16_t>(objects.size() / 12);
        const uint32_t first = static_cast<uint32_t>(attributes.size());
        objects.resize(objects.size() + 12);
        const uint32_t name = text("");
        std::memcpy(objects.data() + index * 12 + 4, &name, 4);
        std::memcpy(objects.data() + index * 12 + 8, &first, 4);
        for (const auto& member : object.members()) {
            const size_t at = attributes.size();
            attributes.resize(at + 8);
            attributes[at] = static_cast<uint8_t>(code(member.second));
            const uint32_t name = text(member.first);
            std::memcpy(attributes.data() + at + 4, &name, 4);
        }
        return index;
    }

    // Fills record `self` for a value whose own record fields (object and attribute index) are set.
    void fill(size_t self, const JsonValue& value) {
        if (value.isObject() || value.isArray()) {
            const auto count = value.size();
            const size_t first = nodes.size();
            nodes.resize(first + count);
            nodes[self].childCount = static_cast<uint8_t>(count);
            nodes[self].childrenOffset = static_cast<uint32_t>(first * 16);
            if (value.isObject()) {
                const int16_t descriptor = describe(value);
                for (size_t i = 0; i < count; ++i) {
                    nodes[first + i].objectIndex = descriptor;
                    nodes[first + i].attributeIndex = static_cast<int16_t>(i);
                    fill(first + i, value.members()[i].second);
                }
            } else {
                for (size_t i = 0; i < count; ++i) {
                    const JsonValue& element = value.items()[i];
                    if (element.isObject()) {
                        nodes[first + i].objectIndex = describe(element);
                        nodes[first + i].attributeIndex = -1;
                        fillChildrenOfObject(first + i, element);
                    } else if (element.isArray()) {
                        fill(first + i, element);
                    } else {
                        nodes[first + i].attributeIndex = 0;
                        nodes[first + i].childCount = static_cast<uint8_t>(typeNumber(element));
                        nodes[first + i].valueOffset = text(scalarText(element));
                        nodes[first + i].childrenOffset = text("");
                    }
                }
            }
            nodes[self].valueOffset = text("");
        } else {
            nodes[self].valueOffset = text(scalarText(value));
        }
    }

    // An object that already has its own descriptor (the root, array elements): its members as children.
    void fillChildrenOfObject(size_t self, const JsonValue& object) {
        const int16_t descriptor = nodes[self].objectIndex;
        const size_t count = object.size();
        const size_t first = nodes.size();
        nodes.resize(first + count);
        nodes[self].childCount = static_cast<uint8_t>(count);
        nodes[self].childrenOffset = static_cast<uint32_t>(first * 16);
        nodes[self].valueOffset = text("");
        for (size_t i = 0; i < count; ++i) {
            nodes[first + i].objectIndex = descriptor;
            nodes[first + i].attributeIndex = static_cast<int16_t>(i);
            fill(first + i, object.members()[i].second);
        }
    }
};

} // namespace

std::vector<uint8_t> write(const JsonValue& root, bool compress) {
    Flattener f;
    f.nodes.resize(1);
    if (root.isObject()) {
        f.nodes[0].objectIndex = f.describe(root);
        f.fillChildrenOfObject(0, root);
    } else {
        f.fill(0, root);
    }
    std::vector<uint8_t> body = f.objects;
    const uint32_t attributePool = static_cast<uint32_t>(body.size());
    body.insert(body.end(), f.attributes.begin(), f.attributes.end());
    const uint32_t nodePool = static_cast<uint32_t>(body.size());
    for (const Node& n : f.nodes) {
        uint8_t record[16] = {};
        std::memcpy(record, &n.objectIndex, 2);
        std::memcpy(record + 2, &n.attributeIndex, 2);
        record[4] = n.childCount;
        std::memcpy(record + 8, &n.valueOffset, 4);
        std::memcpy(record + 12, &n.childrenOffset, 4);
        body.insert(body.end(), record, record + 16);
    }
    const uint32_t stringPool = static_cast<uint32_t>(body.size());
    body.insert(body.end(), f.strings.begin(), f.strings.end());

    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), "binary json container, written by the test kit", 47);
    put32(out, kBodySizeAt, static_cast<uint32_t>(body.size()));
    put32(out, kAttributePoolAt, attributePool);
    put32(out, kNodePoolAt, nodePool);
    put32(out, kStringPoolAt, stringPool);
    if (compress) {
        uLongf size = compressBound(body.size());
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, body.data(), body.size(), 9);
        packed.resize(size);
        put32(out, kCompressedSizeAt, static_cast<uint32_t>(size));
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace binaryjson
