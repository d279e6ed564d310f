#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Writes FlatBuffers tables by field index without the generated code: golden buffers for the loader's
// tests and the layouts other producers may choose (fields in another order, defaults written out, a
// table of another class where one is expected). Objects are laid out front to back, each reference
// patched to point forward at what follows it.
namespace rawslot {

class Table {
public:
    template <class T> Table& scalar(int slot, T value) {
        Field f{slot, Kind::Inline, sizeof(T), {}, {}, {}, {}};
        f.bytes.resize(sizeof(T));
        std::memcpy(f.bytes.data(), &value, sizeof(T));
        _fields.push_back(std::move(f));
        return *this;
    }
    Table& flag(int slot, bool value) { return scalar<uint8_t>(slot, value ? 1 : 0); }
    // A struct stored inline: its bytes and alignment.
    Table& inlineStruct(int slot, std::vector<uint8_t> bytes, size_t align) {
        _fields.push_back({slot, Kind::Inline, align, std::move(bytes), {}, {}, {}});
        return *this;
    }
    Table& vec2(int slot, float x, float y);
    Table& vec3(int slot, float x, float y, float z);
    Table& color(int slot, uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return inlineStruct(slot, {a, r, g, b}, 1); }
    Table& blend(int slot, int32_t src, int32_t dst);
    Table& string(int slot, const std::string& text) {
        _fields.push_back({slot, Kind::String, 4, {}, text, {}, {}});
        return *this;
    }
    Table& table(int slot, const Table& child) {
        _fields.push_back({slot, Kind::Table, 4, {}, {}, {std::make_shared<Table>(child)}, {}});
        return *this;
    }
    Table& tables(int slot, const std::vector<Table>& children) {
        Field f{slot, Kind::TableVector, 4, {}, {}, {}, {}};
        for (const Table& c : children) f.tables.push_back(std::make_shared<Table>(c));
        _fields.push_back(std::move(f));
        return *this;
    }
    Table& strings(int slot, const std::vector<std::string>& texts) {
        _fields.push_back({slot, Kind::StringVector, 4, {}, {}, {}, texts});
        return *this;
    }
    // A vector of structs: count elements of elementBytes.size() / count bytes each.
    Table& structs(int slot, std::vector<uint8_t> elementBytes, uint32_t count, size_t align) {
        Field f{slot, Kind::StructVector, align, std::move(elementBytes), {}, {}, {}};
        f.text = std::to_string(count);
        _fields.push_back(std::move(f));
        return *this;
    }

private:
    friend class Writer;
    enum class Kind { Inline, String, Table, TableVector, StringVector, StructVector };
    struct Field {
        int slot;
        Kind kind;
        size_t align;
        std::vector<uint8_t> bytes;
        std::string text;
        std::vector<std::shared_ptr<Table>> tables;
        std::vector<std::string> texts;
    };
    std::vector<Field> _fields;
};

// The finished buffer: the root offset (and a 4-byte file identifier when given), then the root table and
// everything it references.
std::vector<uint8_t> finish(const Table& root, const char* identifier = nullptr);

} // namespace rawslot
