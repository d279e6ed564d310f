// Libraries opened at run time: what a missing library or symbol gives, and the message that ends a process
// that cannot go on without it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <zlib.h>

#include "device/linux/SharedLibrary.h"

namespace {

using talvik2d::SharedLibrary::findModule;
using talvik2d::SharedLibrary::open;
using talvik2d::SharedLibrary::programFolder;
using talvik2d::SharedLibrary::require;
using talvik2d::SharedLibrary::requireSymbol;
using talvik2d::SharedLibrary::symbol;

constexpr const char* kPresent = "libz.so.1"; // linked by the engine, so always there
constexpr const char* kMissing = "libtalvik-no-such-library.so.7";

TEST(SharedLibraryTest, MissingLibrariesAndSymbolsGiveTheLoadersReason) {
    std::string error;
    EXPECT_EQ(open(kMissing, &error), nullptr);
    EXPECT_NE(error.find(kMissing), std::string::npos) << error;

    error.clear();
    void* zlib = open(kPresent, &error);
    ASSERT_NE(zlib, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(open(kPresent, nullptr), zlib); // opened once; the same library again

    struct SymbolCase {
        const char* name;
        bool found;
    } cases[] = {{"zlibVersion", true}, {"crc32", true}, {"talvik_no_such_symbol", false}, {"", false}};
    for (const SymbolCase& c : cases) {
        error.clear();
        void* address = symbol(zlib, c.name, &error);
        EXPECT_EQ(address != nullptr, c.found) << c.name;
        EXPECT_EQ(error.empty(), c.found) << c.name << ": " << error;
    }
    error.clear();
    EXPECT_EQ(symbol(nullptr, "zlibVersion", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // A found symbol is the library's own function, the one the process links.
    using Version = const char* (*)();
    auto version = reinterpret_cast<Version>(requireSymbol(require(kPresent), kPresent, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), zlibVersion());
}

TEST(SharedLibraryTest, ModulesAreFoundBesideTheProgramBeforeTheBuildPath) {
    std::string root = "/tmp/talvik-modules-XXXXXX";
    ASSERT_NE(mkdtemp(&root[0]), nullptr);
    const std::string bin = root + "/bin/";
    for (const std::string& dir : {bin, bin + "lib", root + "/lib"}) ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    const std::string module = "libtalvik_webview.so";
    const std::string built = "/build/tree/" + module;
    const auto place = [](const std::string& path) { std::ofstream(path) << "module"; };

    // Nowhere beside the program: the build's path.
    EXPECT_EQ(findModule(module, built, bin), built);
    // A folder of the module's name is no module.
    ASSERT_EQ(mkdir((bin + module).c_str(), 0755), 0);
    EXPECT_EQ(findModule(module, built, bin), built);
    ASSERT_EQ(rmdir((bin + module).c_str()), 0);
    // An installed tree: bin/ and lib/ side by side.
    place(root + "/lib/" + module);
    EXPECT_EQ(findModule(module, built, bin), bin + "../lib/" + module);
    // A lib folder beside the program comes before.
    place(bin + "lib/" + module);
    EXPECT_EQ(findModule(module, built, root + "/bin"), bin + "lib/" + module);
    // And the program's own folder first.
    place(bin + module);
    EXPECT_EQ(findModule(module, built, bin), bin + module);
    // Only a bare file name is looked up; without a program folder the build's path stands.
    EXPECT_EQ(findModule("sub/" + module, built, bin), built);
    EXPECT_EQ(findModule(module, built, ""), built);

    // The running program's folder, where the test binary itself lies.
    const std::string own = programFolder();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back(), '/');
    struct stat info;
    EXPECT_EQ(stat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    std::filesystem::remove_all(root);
}

TEST(SharedLibraryDeathTest, WhatIsRequiredAndMissingEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(require(kMissing), std::string("talvik: cannot load ") + kMissing);
    EXPECT_DEATH(requireSymbol(require(kPresent), kPresent, "talvik_no_such_symbol"),
                 std::string("talvik: cannot load ") + kPresent + ": .*talvik_no_such_symbol");
}

} // namespace
