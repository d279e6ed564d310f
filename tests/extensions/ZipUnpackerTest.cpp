#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "extensions/assets-manager/ZipUnpacker.h"

using talvik2d::extension::readZipDirectory;
using talvik2d::extension::unzipArchive;
using talvik2d::extension::UnzipLimits;

namespace {

// Nothing but the target directory may change: every file written lies under it.
bool onlyUnder(const std::string& root, const std::string& target) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (path.compare(0, target.size(), target) != 0 && path + "/" != target) return false;
    }
    return true;
}

TEST(ZipUnpackerTest, UnpacksDirectoriesAndFiles) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    const std::string target = exttest::freshDir("unzip-good");
    std::string error;
    ASSERT_TRUE(unzipArchive(fixtures + "good.zip", target, "", UnzipLimits(), &error)) << error;
    EXPECT_EQ(exttest::readFile(target + "dir/a.txt"), "unpacked a\n");
    EXPECT_EQ(exttest::readFile(target + "dir/sub/b.txt"), "unpacked b\n");
    EXPECT_EQ(exttest::readFile(target + "top.txt"), "top\n");
}

TEST(ZipUnpackerTest, RefusesHostileArchives) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    UnzipLimits tight;
    tight.maxBytes = 1 << 20;
    tight.maxEntries = 100;
    struct Row {
        const char* archive;
        const char* relativeDir;
        const char* why;
    } rows[] = {{"no-dir-entry.zip", "", "no directory"},
                {"traversal.zip", "", "unsafe entry"},
                {"traversal-back.zip", "", "unsafe entry"},
                {"absolute.zip", "", "unsafe entry"},
                {"drive.zip", "", "unsafe entry"},
                {"own-name.zip", "", "unsafe entry"},
                {"link.zip", "", "link entry"},
                {"bad-crc.zip", "", "corrupt"},
                {"long-name.zip", "", "too long"},
                {"bomb.zip", "", "too many bytes"},
                {"many.zip", "", "too many entries"},
                {"not-a-zip.zip", "", "cannot open"},
                {"good.zip", "../", "unsafe entry"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        const std::string root = exttest::freshDir("unzip-hostile");
        const std::string target = root + "target/";
        std::filesystem::create_directories(target);
        std::string error;
        EXPECT_FALSE(unzipArchive(fixtures + row.archive, target, row.relativeDir, tight, &error));
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
        EXPECT_TRUE(onlyUnder(root, target));
        EXPECT_FALSE(exttest::exists(root + "escaped.txt"));
        // A refused archive leaves nothing behind: no partial entry, no directory it made.
        EXPECT_TRUE(std::filesystem::is_empty(target));
    }
    // Within the limits the large archives unpack.
    const std::string target = exttest::freshDir("unzip-limits");
    std::string error;
    EXPECT_TRUE(unzipArchive(fixtures + "many.zip", target, "", UnzipLimits(), &error)) << error;
    EXPECT_TRUE(unzipArchive(fixtures + "bomb.zip", target, "", UnzipLimits(), &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(target + "bomb.bin"), 4u << 20);
}

TEST(ZipUnpackerTest, NeverWritesThroughALink) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    const std::string root = exttest::freshDir("unzip-links");
    const std::string target = root + "target/";
    std::filesystem::create_directories(target + "elsewhere");
    exttest::writeFile(root + "outside.txt", "keep");
    // A link where a file goes, and a link where a directory goes.
    ASSERT_EQ(::symlink((root + "outside.txt").c_str(), (target + "top.txt").c_str()), 0);
    ASSERT_EQ(::symlink((target + "elsewhere").c_str(), (target + "dir").c_str()), 0);
    std::string error;
    EXPECT_FALSE(unzipArchive(fixtures + "good.zip", target, "", UnzipLimits(), &error));
    EXPECT_EQ(exttest::readFile(root + "outside.txt"), "keep");
    EXPECT_FALSE(exttest::exists(target + "elsewhere/a.txt"));
    std::filesystem::remove(target + "dir");
    EXPECT_FALSE(unzipArchive(fixtures + "good.zip", target, "", UnzipLimits(), &error));
    EXPECT_EQ(exttest::readFile(root + "outside.txt"), "keep");
}

// An archive whose end record disagrees with its central directory is refused and leaves nothing: minizip walks
// the directory by the end record's count, so one that says it holds no entries unpacked as empty and passed.
TEST(ZipUnpackerTest, RefusesArchivesThatContradictThemselves) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    const std::string good = exttest::readFile(fixtures + "good.zip");
    const size_t end = good.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    // good.zip with fields of its end record moved by the deltas (offset in the record, delta).
    auto patched = [&](std::vector<std::pair<size_t, int>> changes) {
        std::string bytes = good;
        for (const auto& change : changes) {
            auto* field = reinterpret_cast<unsigned char*>(&bytes[end + change.first]);
            const int value = (field[0] | field[1] << 8) + change.second;
            field[0] = static_cast<unsigned char>(value & 0xff);
            field[1] = static_cast<unsigned char>(value >> 8 & 0xff);
        }
        return bytes;
    };
    struct Row {
        const char* what;
        std::string bytes;
        const char* why;
    } rows[] = {
        {"the reproducer: no entries at the end, two in the directory",
         exttest::readFile(TALVIK_FIXTURES_DIR "/fuzz/assets_unzip/T6-update_zip-1.bin"),
         "end record gives 0 entries, its directory lists 2"},
        {"fewer entries", patched({{8, -2}, {10, -2}}), "end record gives 3 entries, its directory lists 5"},
        {"more entries", patched({{8, 1}, {10, 1}}), "end record gives 6 entries, its directory lists 5"},
        {"fewer entries on this disk", patched({{8, -1}}), "cannot open"},
        {"a directory one byte short", patched({{12, -1}}), "other than its records"},
        {"a directory one byte long", patched({{12, 1}}), "cannot open"},
        {"a directory offset past it", patched({{16, 1}}), "cannot open"},
        {"a directory offset before it", patched({{16, -1}}), "cannot open entry"},
        {"a zip64 end record of no entries", exttest::readFile(fixtures + "zip64-no-entries.zip"),
         "end record gives 0 entries, its directory lists 5"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string root = exttest::freshDir("unzip-contradicting");
        const std::string archive = root + "archive" + std::to_string(n++) + ".zip";
        exttest::writeFile(archive, row.bytes);
        const std::string target = root + "target/";
        std::filesystem::create_directories(target);
        std::string error;
        EXPECT_FALSE(unzipArchive(archive, target, "res/", UnzipLimits(), &error));
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_empty(target));
    }
    // The archive as written lists what unpacks, bytes before it included.
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(readZipDirectory(fixtures + "good.zip", UnzipLimits(), &names, &error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"dir/", "dir/a.txt", "dir/sub/", "dir/sub/b.txt", "top.txt"}));
    const std::string root = exttest::freshDir("unzip-shifted");
    exttest::writeFile(root + "shifted.zip", "stub" + good);
    std::filesystem::create_directories(root + "target");
    EXPECT_TRUE(unzipArchive(root + "shifted.zip", root + "target/", "", UnzipLimits(), &error)) << error;
    EXPECT_EQ(exttest::readFile(root + "target/top.txt"), "top\n");
    // The zip64 end record, where the archive has one, is the one that counts.
    names.clear();
    ASSERT_TRUE(readZipDirectory(fixtures + "zip64.zip", UnzipLimits(), &names, &error)) << error;
    EXPECT_EQ(names.size(), 5u);
    std::filesystem::create_directories(root + "zip64");
    EXPECT_TRUE(unzipArchive(fixtures + "zip64.zip", root + "zip64/", "", UnzipLimits(), &error)) << error;
    EXPECT_EQ(exttest::readFile(root + "zip64/dir/sub/b.txt"), "unpacked b\n");
}

// An entry whose stream ends before the size its directory gives is refused: minizip compares the CRC only
// once that size was read, so the short bytes would pass.
TEST(ZipUnpackerTest, RefusesAnEntryShorterThanListed) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    std::string bytes = exttest::readFile(fixtures + "short-entry.zip");
    ASSERT_FALSE(bytes.empty());
    const std::string root = exttest::freshDir("unzip-short");
    exttest::writeFile(root + "short.zip", bytes);
    std::filesystem::create_directories(root + "target");
    std::string error;
    EXPECT_FALSE(unzipArchive(root + "short.zip", root + "target/", "", UnzipLimits(), &error));
    EXPECT_NE(error.find("not the size listed"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(root + "target"));
}

} // namespace
