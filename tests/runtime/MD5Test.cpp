#include <gtest/gtest.h>

#include <string>

#include "runtime/MD5.h"

using talvik2d::MD5;
using talvik2d::md5HexLower;

namespace {

// 'a' to 'z' repeated, n bytes.
std::string alphabetRun(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(MD5, MatchesTheRfc1321TestSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) EXPECT_EQ(md5HexLower(text), digest) << text;
    EXPECT_EQ(md5HexLower(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
}

// Digests from Python's hashlib, at the lengths where the padded final block changes shape.
const std::pair<size_t, const char*> kRuns[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e"},    {55, "0d7ae056b2f015cd7dc67494efd658f1"},
    {56, "31fcfb5165169eb55898e7e4cf34d19a"},   {57, "fd62afaf3aa1e2a52882cb464f5ccc4d"},
    {63, "1b30c0670c15e7da3c2ba7bce77ebe99"},   {64, "a2eaf6295c32adc403865fd96a2f182b"},
    {65, "eba2cce0ca8df47e62414a736b3105a2"},   {119, "b05187e08da41fa3ef16bd56afaafd99"},
    {120, "62af9b597a9f55e16ab2b897387fc052"},  {200, "32cce8c4f2bf6f04dbb71b5cb9e37c30"},
    {1000, "303fb697b589019cb3edba04b794e575"},
};

TEST(MD5, PaddingBoundaries) {
    for (const auto& [length, digest] : kRuns) EXPECT_EQ(md5HexLower(alphabetRun(length).c_str()), digest) << length;
}

TEST(MD5, PiecewiseUpdatesMatchOneShot) {
    const std::string text = alphabetRun(1000);
    for (size_t piece : {size_t(1), size_t(3), size_t(55), size_t(63), size_t(64), size_t(65), size_t(999)}) {
        MD5 md5;
        for (size_t at = 0; at < text.size(); at += piece)
            md5.update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(md5.finishHex(), "303fb697b589019cb3edba04b794e575") << piece;
        // finish starts over: the same object serves the next digest.
        md5.update("abc", 3);
        EXPECT_EQ(md5.finishHex(), "900150983cd24fb0d6963f7d28e17f72") << piece;
    }

    MD5 million;
    const std::string block(1000, 'a');
    for (int i = 0; i < 1000; ++i) million.update(block.data(), block.size());
    EXPECT_EQ(million.finishHex(), "7707d6ae4e027c70eea2a935c2296f21");
}

} // namespace
