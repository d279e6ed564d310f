// Libraries opened at run time: what a missing library or symbol gives, and the message that ends a process
// that cannot go on without it.
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "device/linux/SharedLibrary.h"

namespace {

using talvik2d::SharedLibrary::open;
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

TEST(SharedLibraryDeathTest, WhatIsRequiredAndMissingEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(require(kMissing), std::string("talvik: cannot load ") + kMissing);
    EXPECT_DEATH(requireSymbol(require(kPresent), kPresent, "talvik_no_such_symbol"),
                 std::string("talvik: cannot load ") + kPresent + ": .*talvik_no_such_symbol");
}

} // namespace
