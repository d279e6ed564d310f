#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ExtensionTestSupport.h"
#include "extensions/assets-manager/ZipUnpacker.h"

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

} // namespace
