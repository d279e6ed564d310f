#include "support/RawSlotBuilder.h"

#include <algorithm>
#include <functional>

namespace rawslot {

namespace {
template <class T> std::vector<uint8_t> bytesOf(std::initializer_list<T> values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    size_t i = 0;
    for (T v : values) std::memcpy(out.data() + sizeof(T) * i++, &v, sizeof(T));
    return out;
}
} // namespace

Table& Table::vec2(int slot, float x, float y) { return inlineStruct(slot, bytesOf<float>({x, y}), 4); }
Table& Table::vec3(int slot, float x, float y, float z) { return inlineStruct(slot, bytesOf<float>({x, y, z}), 4); }
Table& Table::blend(int slot, int32_t src, int32_t dst) { return inlineStruct(slot, bytesOf<int32_t>({src, dst}), 4); }

class Writer {
public:
    std::vector<uint8_t> out;

    size_t align(size_t a) {
        while (out.size() % a) out.push_back(0);
        return out.size();
    }
    size_t put32(uint32_t v) {
        align(4);
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &v, 4);
        return at;
    }
    void patch(size_t at, size_t target) {
        const uint32_t v = static_cast<uint32_t>(target - at);
        std::memcpy(out.data() + at, &v, 4);
    }
    size_t writeString(const std::string& s) {
        const size_t at = put32(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
        return at;
    }

    // Writes the table (vtable first, then the table), then what it references, patching each reference.
    size_t writeTable(const Table& t) {
        int maxSlot = -1;
        for (const auto& f : t._fields) maxSlot = std::max(maxSlot, f.slot);
        const size_t vtableSize = 4 + 2 * size_t(maxSlot + 1);
        const size_t vtableAt = align(2);
        out.resize(out.size() + vtableSize);
        // The table's start is 4-aligned; fields go after the soffset in the order given.
        while ((out.size() % 4) != 0) out.push_back(0);
        const size_t tableAt = out.size();
        out.resize(out.size() + 4);
        std::vector<std::pair<size_t, const Table::Field*>> references;
        std::vector<uint16_t> slots(maxSlot + 1, 0);
        for (const auto& f : t._fields) {
            const size_t a = f.kind == Table::Kind::Inline ? std::max<size_t>(f.align, 1) : 4;
            align(a);
            const size_t at = out.size();
            slots[f.slot] = static_cast<uint16_t>(at - tableAt);
            if (f.kind == Table::Kind::Inline) {
                out.insert(out.end(), f.bytes.begin(), f.bytes.end());
            } else {
                out.resize(at + 4);
                references.emplace_back(at, &f);
            }
        }
        const size_t tableSize = out.size() - tableAt;
        auto put16 = [&](size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
        put16(vtableAt, static_cast<uint16_t>(vtableSize));
        put16(vtableAt + 2, static_cast<uint16_t>(tableSize));
        for (int i = 0; i <= maxSlot; ++i) put16(vtableAt + 4 + 2 * i, slots[i]);
        const int32_t soffset = static_cast<int32_t>(tableAt - vtableAt);
        std::memcpy(out.data() + tableAt, &soffset, 4);

        for (const auto& [at, f] : references) {
            switch (f->kind) {
            case Table::Kind::String:
                patch(at, writeString(f->text));
                break;
            case Table::Kind::Table:
                patch(at, writeTable(*f->tables[0]));
                break;
            case Table::Kind::StringVector: {
                const size_t vec = put32(static_cast<uint32_t>(f->texts.size()));
                out.resize(out.size() + 4 * f->texts.size());
                for (size_t i = 0; i < f->texts.size(); ++i) patch(vec + 4 + 4 * i, writeString(f->texts[i]));
                patch(at, vec);
                break;
            }
            case Table::Kind::TableVector: {
                const size_t vec = put32(static_cast<uint32_t>(f->tables.size()));
                out.resize(out.size() + 4 * f->tables.size());
                for (size_t i = 0; i < f->tables.size(); ++i) patch(vec + 4 + 4 * i, writeTable(*f->tables[i]));
                patch(at, vec);
                break;
            }
            case Table::Kind::StructVector: {
                // The count sits just before the first element, which keeps its own alignment.
                const size_t a = std::max<size_t>(f->align, 4);
                while ((out.size() + 4) % a) out.push_back(0);
                const size_t vec = put32(static_cast<uint32_t>(std::stoul(f->text)));
                out.insert(out.end(), f->bytes.begin(), f->bytes.end());
                patch(at, vec);
                break;
            }
            case Table::Kind::Inline:
                break;
            }
        }
        return tableAt;
    }
};

std::vector<uint8_t> finish(const Table& root, const char* identifier) {
    Writer w;
    w.put32(0);
    if (identifier) w.out.insert(w.out.end(), identifier, identifier + 4);
    w.patch(0, w.writeTable(root));
    w.align(4);
    return w.out;
}

} // namespace rawslot
