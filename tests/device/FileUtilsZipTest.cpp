#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zip.h>

#include "FileTestSupport.h"

using namespace filetest;
using talvik2d::FileUtils;

namespace {

struct Member {
    std::string name;
    std::string content;
    bool deflate;
};

bool makeZip(const std::string& path, const std::vector<Member>& members) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const Member& m : members) {
        zip_fileinfo info{};
        ok =
            ok && zipOpenNewFileInZip64(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        m.deflate ? Z_DEFLATED : 0, m.deflate ? Z_DEFAULT_COMPRESSION : 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, m.content.data(), static_cast<unsigned>(m.content.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Header fields that can be made to lie; the offsets are those of the local and the central header.
enum class Field { Crc, CompressedSize, UncompressedSize };

void putLE32At(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t getLE16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Rewrites a field of the named member in its local header, its central header, or both.
void patch(std::string& bytes, const std::string& name, Field field, uint32_t value, bool local, bool central) {
    const size_t fieldAt = field == Field::Crc ? 0 : field == Field::CompressedSize ? 4 : 8;
    struct Header {
        const char* signature;
        size_t fieldsAt, nameLengthAt, nameAt;
        bool wanted;
    } headers[] = {{"PK\x03\x04", 14, 26, 30, local}, {"PK\x01\x02", 16, 28, 46, central}};
    for (const Header& h : headers) {
        if (!h.wanted) continue;
        for (size_t at = bytes.find(h.signature); at != std::string::npos; at = bytes.find(h.signature, at + 1)) {
            if (bytes.compare(at + h.nameAt, name.size(), name) == 0 &&
                getLE16(bytes, at + h.nameLengthAt) == name.size())
                putLE32At(bytes, at + h.fieldsAt + fieldAt, value);
        }
    }
}

std::string pseudoRandomText(size_t size) {
    std::string out(size, ' ');
    uint32_t state = 12345;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('a' + (state >> 16) % 26);
    }
    return out;
}

struct Read {
    bool ok;
    std::string bytes;
};

Read readMember(const std::string& zip, const std::string& name) {
    ssize_t size = -7;
    unsigned char* bytes = FileUtils::getInstance()->getFileDataFromZip(zip, name, &size);
    Read r{bytes != nullptr, bytes ? std::string(reinterpret_cast<char*>(bytes), size) : std::string()};
    if (!bytes) {
        EXPECT_EQ(size, 0) << name;
    }
    std::free(bytes);
    return r;
}

class FileUtilsZipTest : public FileRulesTest {
protected:
    void SetUp() override {
        FileRulesTest::SetUp();
        FileUtils::getInstance();
    }
    TempDir dir;
};

TEST_F(FileUtilsZipTest, MembersByExactName) {
    const std::string big = pseudoRandomText(300 * 1024); // several growth steps of the read buffer
    const std::string longA = std::string(300, 'n') + "/a.txt";
    const std::string longB = std::string(300, 'n') + "/b.txt";
    const std::string zip = dir / "pack.zip";
    ASSERT_TRUE(makeZip(zip, {{"a.txt", "deflated member", true},
                              {"dir/b.txt", "stored member", false},
                              {"big.bin", big, true},
                              {"empty.txt", "", true},
                              {longA, "long a", true},
                              {longB, "long b", false}}));

    struct Case {
        std::string name;
        bool ok;
        std::string content;
    } cases[] = {
        {"a.txt", true, "deflated member"},
        {"dir/b.txt", true, "stored member"},
        {"big.bin", true, big},
        {longA, true, "long a"},
        {longB, true, "long b"},
        {"A.TXT", false, ""},
        {"dir", false, ""},
        {"b.txt", false, ""},
        {"empty.txt", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        Read r = readMember(zip, c.name);
        EXPECT_EQ(r.ok, c.ok) << c.name.substr(0, 40);
        EXPECT_EQ(r.bytes == c.content, true) << c.name.substr(0, 40);
    }

    // The archive path is taken as given: no search, no decryption.
    EXPECT_FALSE(readMember("", "a.txt").ok);
    EXPECT_FALSE(readMember(dir / "missing.zip", "a.txt").ok);
    writeAll(dir / "not.zip", "this is not an archive");
    EXPECT_FALSE(readMember(dir / "not.zip", "a.txt").ok);
    EXPECT_FALSE(readMember(dir.path(), "a.txt").ok) << "a directory is no archive";
}

TEST_F(FileUtilsZipTest, NamesThatStepOutsideAreRefused) {
    const std::string zip = dir / "evil.zip";
    ASSERT_TRUE(makeZip(zip, {{"../evil.txt", "up", true},
                              {"/abs.txt", "absolute", false},
                              {"dir/../a.txt", "dotted", true},
                              {"..\\win.txt", "backslash", true},
                              {"a.txt", "inside", true}}));
    for (const char* name : {"../evil.txt", "/abs.txt", "dir/../a.txt", "..\\win.txt", "..", "x/.."})
        EXPECT_FALSE(readMember(zip, name).ok) << name;
    EXPECT_EQ(readMember(zip, "a.txt").bytes, "inside");
    EXPECT_FALSE(readMember(zip, "./a.txt").ok) << "names are never normalised";
}

TEST_F(FileUtilsZipTest, LyingOrDamagedHeadersAreRefused) {
    const std::string content = pseudoRandomText(5000);
    const std::string good = dir / "good.zip";
    ASSERT_TRUE(makeZip(good, {{"d.txt", content, true}, {"s.txt", content, false}}));
    const std::string pristine = readAll(good);
    ASSERT_EQ(readMember(good, "d.txt").bytes, content);
    ASSERT_EQ(readMember(good, "s.txt").bytes, content);

    struct Case {
        const char* what;
        const char* member;
        Field field;
        uint32_t value;
        bool local;
    } cases[] = {
        // Far more than the stream holds: the buffer grows only with real data and the read fails at its end.
        {"claims 200 MB", "d.txt", Field::UncompressedSize, 200u << 20, true},
        {"claims 4 GB", "d.txt", Field::UncompressedSize, 0xFFFFFFF0u, true},
        {"claims less than it holds", "d.txt", Field::UncompressedSize, 100, true},
        {"stored, sizes disagree", "s.txt", Field::UncompressedSize, 4000, true},
        {"compressed size beyond the archive", "d.txt", Field::CompressedSize, 0x7FFFFFF0u, true},
        {"wrong CRC", "d.txt", Field::Crc, 0xDEADBEEFu, true},
        {"central header only", "d.txt", Field::UncompressedSize, 6000, false},
    };
    for (const Case& c : cases) {
        std::string bytes = pristine;
        patch(bytes, c.member, c.field, c.value, c.local, true);
        const std::string path = dir / "bad.zip";
        writeAll(path, bytes);
        EXPECT_FALSE(readMember(path, c.member).ok) << c.what;
    }

    // A cut archive has no central directory any more.
    writeAll(dir / "cut.zip", pristine.substr(0, pristine.size() * 3 / 5));
    EXPECT_FALSE(readMember(dir / "cut.zip", "d.txt").ok);
    // A member whose data runs into the end of the file.
    std::string shortened = pristine;
    shortened.erase(40, 1000);
    writeAll(dir / "short.zip", shortened);
    EXPECT_FALSE(readMember(dir / "short.zip", "d.txt").ok);
}

} // namespace
