#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvik2d {

// What reading one file of an offset-based format may cost. Such a file finds its parts by offset, so a few
// bytes can name one list from many places and expand into millions of records; an honest file visits each
// of its parts a few times at most. Each record made and each element visited takes one unit; the units grow
// with the file's size up to a fixed ceiling. Past them the file is refused: the first refusal logs
// "<reader>: <file> refused: more than <units> records and visits for its <size> bytes".
class ReadBudget {
public:
    static constexpr uint64_t kFloor = 4096;
    static constexpr uint64_t kPerByte = 1;
    static constexpr uint64_t kCeiling = uint64_t(1) << 21;

    static uint64_t unitsFor(size_t fileSize);

    // reader names the log line's source; an empty file name is logged as a file read from memory.
    ReadBudget(const char* reader, std::string fileName, size_t fileSize);

    // False once fewer units are left than asked (then the file is refused and stays so).
    bool take(uint64_t units = 1);
    // Refuses the file as if its units had run out (for a reader whose own count ran past limit()).
    void refuse();
    bool refused() const { return _refused; }
    uint64_t limit() const { return _limit; }

private:
    const char* _reader;
    std::string _fileName;
    size_t _fileSize;
    uint64_t _limit;
    uint64_t _left;
    bool _refused = false;
};

} // namespace talvik2d

namespace talvik2d {

// What one load may make together with every file it opens (nested projects, sub-graphs, builder files,
// armatures, sprite sheets an export names): a file naming the next one several times would otherwise open
// k^d files. The outermost scope on a thread opens the budget and the scopes inside it share it. Each file
// opened takes one of fileLimit(), each node or record made takes what it costs to build from unitLimit(). Past
// either the load is refused (its loader gives null); the first refusal logs
// "<reader>: <file> refused: the load opens more than <n> files",
// "<reader>: refused: the load makes more than <n> units of nodes and records" or
// "<reader>: <file> refused: the load's textures take more than <n> bytes".
class LoadBudget {
public:
    static constexpr unsigned kMaxFiles = 4096;
    static constexpr uint64_t kMaxUnits = uint64_t(1) << 17;
    // The decoded bytes of the textures a load makes from files (each image alone is held to the pixel limit).
    static constexpr uint64_t kMaxTextureBytes = uint64_t(512) << 20;

    // What loads begun from now on may open and make (a game with larger scenes may raise them); zeros
    // restore the defaults above.
    static void setLimits(unsigned files, uint64_t units);
    static unsigned fileLimit();
    static uint64_t unitLimit();
    // Zero restores the default.
    static void setTextureByteLimit(uint64_t bytes);
    static uint64_t textureByteLimit();

    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool outermost() const { return _owned != nullptr; }

    private:
        LoadBudget* _owned = nullptr;
    };

    // False (and the load refused) when the load has opened its share of files; fileName names the log line.
    static bool openFile(const char* reader, const std::string& fileName);
    // False (and the load refused) when fewer units are left than asked.
    static bool take(const char* reader, uint64_t units = 1);
    // False (and the load refused) when a new texture of that many bytes would pass the load's texture bytes.
    static bool takeTextureBytes(const char* reader, const std::string& fileName, uint64_t bytes);
    // Whether the load under way on this thread was refused; false outside a load.
    static bool refused();

private:
    unsigned _filesLeft;
    uint64_t _unitsLeft;
    uint64_t _textureBytesLeft;
    bool _refused = false;
};

} // namespace talvik2d
