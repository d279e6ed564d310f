#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <string>

#include "runtime/StringUtils.h"

using namespace talvik2d;
using StringUtils::Utf8CharString;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    long characters;      // 0 means invalid (or empty)
    std::u16string units; // expected conversion when valid
};

const Utf8Case kUtf8Cases[] = {
    {"ascii", "abc", 3, u"abc"},
    {"two byte", "\xC3\xA9", 1, u"\u00E9"},
    {"three byte cjk", "\xE4\xB8\xAD", 1, u"\u4E2D"},
    {"last before surrogates", "\xED\x9F\xBF", 1, u"\uD7FF"},
    {"last of the bmp", "\xEF\xBF\xBF", 1, u"\uFFFF"},
    {"four byte to pair", "\xF0\x9F\x98\x80", 1, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
    {"largest code point", "\xF4\x8F\xBF\xBF", 1, std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
    {"mixed", "a\xC3\xA9\xE4\xB8\xAD", 3, u"a\u00E9\u4E2D"},
    {"lone continuation after char", "\xC3\xA9\x80", 0, u""},
    {"overlong two byte", "\xC0\x80", 0, u""},
    {"overlong three byte", "\xE0\x80\x80", 0, u""},
    {"encoded surrogate", "\xED\xA0\x80", 0, u""},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 0, u""},
    {"lead F5", "\xF5\x80\x80\x80", 0, u""},
    {"ascii where continuation due", "\xED\x41\x80", 0, u""},
    {"sequence cut by end", "\xE0\xA0", 0, u""},
    {"five byte form", "\xF8\x88\x80\x80\x80", 0, u""},
    {"six byte form", "\xFC\x84\x80\x80\x80\x80", 0, u""},
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, CountAndConversionAgree) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(c.bytes), c.characters);

    std::u16string out = u"untouched";
    const bool ok = StringUtils::convertUtf8ToUtf16(c.bytes, out);
    EXPECT_EQ(ok, c.characters != 0);
    EXPECT_EQ(out, ok ? c.units : std::u16string(u"untouched"));

    int length = -1;
    char16_t* units = zq_utf8_to_utf16(c.bytes.c_str(), &length);
    if (c.characters == 0) {
        EXPECT_EQ(units, nullptr);
        EXPECT_EQ(length, -1);
    } else {
        ASSERT_NE(units, nullptr);
        ASSERT_EQ(length, static_cast<int>(c.units.size()));
        EXPECT_EQ(std::u16string(units, static_cast<size_t>(length)), c.units);
        EXPECT_EQ(units[length], 0);
    }
    delete[] units;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Validity, ::testing::ValuesIn(kUtf8Cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(Utf8Conversion, EmptyAndNullInputs) {
    std::u16string out = u"old";
    EXPECT_TRUE(StringUtils::convertUtf8ToUtf16("", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(""), 0);

    EXPECT_EQ(zq_utf8_to_utf16(nullptr), nullptr);
    int length = -1;
    char16_t* units = zq_utf8_to_utf16("", &length);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(units[0], 0);
    delete[] units;
}

TEST(Utf8Conversion, EmbeddedNulConvertsButEndsTheCount) {
    const std::string text("a\0b", 3);
    std::u16string out;
    ASSERT_TRUE(StringUtils::convertUtf8ToUtf16(text, out));
    EXPECT_EQ(out, std::u16string(u"a\0b", 3));
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(text), 1);
}

TEST(UnicodeClasses, SpaceAndCjkRangeBounds) {
    struct Case {
        char16_t ch;
        bool space;
        bool cjk;
    };
    const Case cases[] = {
        {0x0008, false, false}, {0x0009, true, false},  {0x000D, true, false},  {0x000E, false, false},
        {0x0020, true, false},  {0x0085, true, false},  {0x00A0, true, false},  {0x1680, true, false},
        {0x2000, true, false},  {0x200A, true, false},  {0x200B, false, false}, {0x2028, true, false},
        {0x2029, true, false},  {0x202F, true, false},  {0x205F, true, false},  {0x3000, true, true},
        {0x0041, false, false}, {0x2E7F, false, false}, {0x2E80, false, true},  {0x2FDF, false, true},
        {0x2FE0, false, false}, {0x2FEF, false, false}, {0x2FF0, false, true},  {0x3042, false, true},
        {0x9FBF, false, true},  {0x9FC0, false, false}, {0xAC00, false, true},  {0xD7AF, false, true},
        {0xD7B0, false, false}, {0xF8FF, false, false}, {0xF900, false, true},  {0xFAFF, false, true},
        {0xFB00, false, false}, {0xFE2F, false, false}, {0xFE30, false, true},  {0xFE4F, false, true},
        {0xFE50, false, false}, {0xFF01, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space) << std::hex << c.ch;
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk) << std::hex << c.ch;
    }
}

TEST(Utf8CharString, SplitsIntoCharactersAndJoinsBack) {
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    Utf8CharString s(text);
    ASSERT_EQ(s.length(), 4u);
    EXPECT_EQ(s.getChars()[1], "\xC3\xA9");
    EXPECT_EQ(s.getChars()[3], "\xF0\x9F\x98\x80");
    EXPECT_EQ(s.getAsCharSequence(), text);

    s.replace("\xC3\xA9\x80");
    EXPECT_EQ(s.length(), 0u);
    s.replace("xy");
    s.replace("");
    EXPECT_EQ(s.length(), 0u);
}

TEST(Utf8CharString, InsertAndDeleteByCharacterPosition) {
    Utf8CharString s("\xE4\xB8\xAD"
                     "b");
    EXPECT_TRUE(s.insert(1, "\xC3\xA9z"));
    EXPECT_EQ(s.getAsCharSequence(), "\xE4\xB8\xAD\xC3\xA9zb");
    EXPECT_TRUE(s.insert(s.length(), "!"));
    EXPECT_EQ(s.getAsCharSequence(), "\xE4\xB8\xAD\xC3\xA9zb!");

    EXPECT_FALSE(s.insert(s.length() + 1, "q"));
    EXPECT_TRUE(s.insert(0, "\xC0\x80")); // invalid: nothing inserted, still success
    EXPECT_EQ(s.getAsCharSequence(), "\xE4\xB8\xAD\xC3\xA9zb!");

    EXPECT_TRUE(s.deleteChar(1));
    EXPECT_EQ(s.getAsCharSequence(), "\xE4\xB8\xADzb!");
    EXPECT_FALSE(s.deleteChar(s.length()));
    EXPECT_TRUE(s.deleteChar(0));
    EXPECT_EQ(s.getAsCharSequence(), "zb!");
    EXPECT_EQ(s.length(), 3u);
}

TEST(Format, FormatsAndCutsLongOutput) {
    EXPECT_EQ(StringUtils::format("%s-%03d-%.2f", "id", 7, 1.5), "id-007-1.50");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    // Around the end of the short-text buffer: the whole text, from either buffer.
    for (size_t length : {254, 255, 256, 257, 4096}) {
        const std::string text(length, 'y');
        EXPECT_EQ(StringUtils::format("%s%d", text.c_str(), 5), text + "5") << length;
    }

    std::string big(200000, 'x');
    big[0] = 'a';
    big[102398] = 'b';
    const std::string out = StringUtils::format("%s", big.c_str());
    ASSERT_EQ(out.size(), 102399u);
    EXPECT_EQ(out, big.substr(0, 102399));
}

TEST(NextPowerOfTwo, TableOfValues) {
    const std::pair<int, int> cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {1025, 2048},
        {-5, 0},
        {-1, 0},
        {1 << 30, 1 << 30},
        {(1 << 30) + 1, INT_MIN},
        {INT_MAX, INT_MIN},
        {INT_MIN, INT_MIN},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(utils::nextPowerOfTwo(in), expected) << in;
}

TEST(StringToFloat, CutsAfterSevenDecimalCharacters) {
    const std::string zeros247(247, '0');
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"3.14159265358", 3.1415926},
        {"1.23456789e5", 1.2345678}, // the cut takes the exponent away
        {"1.5e3", 1500.0},
        {"", 0.0},
        {"  -42.5abc", -42.5},
        {"abc", 0.0},
        {zeros247 + ".123456789", 0.1234567}, // point at 247: still cut
        {std::string(255, '0') + "7", 7.0},
        {std::string(256, '0') + "7", 0.0}, // past the 256 characters read
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(utils::stringToFloat(c.text.c_str()), c.expected) << c.text;
    EXPECT_EQ(utils::stringToFloat(nullptr), 0.0);
}

TEST(CurrentTime, MatchesSystemClock) {
    using namespace std::chrono;
    const double before = duration<double>(system_clock::now().time_since_epoch()).count();
    const double seconds = utils::currentTimeSeconds();
    const int64_t millis = utils::currentTimeMillis();
    const double after = duration<double>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(seconds, before - 0.001);
    EXPECT_LE(seconds, after + 0.001);
    EXPECT_GE(static_cast<double>(millis), std::floor(seconds * 1000.0) - 1.0);
    EXPECT_LE(static_cast<double>(millis), after * 1000.0 + 1.0);
}

} // namespace
