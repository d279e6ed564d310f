// The request-body format: base64 with line breaks, the key-table shift, gzip; and the decoding's refusals.
#include "PublisherTestSupport.h"

#include <zlib.h>

#include "kit/LogCapture.h"
#include "publisher/channel/DecodeGzipBase64.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/zvnLFCGzipUtillity.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::PublisherTest;

namespace {

using Codec = DecodeGzipBase64;
using Gzip = zvnLFCGzipUtillity;

// The scrambled text a body holds.
std::string scrambledTextOf(const std::string& body) {
    std::string text;
    EXPECT_TRUE(Gzip::uncompressZippedData(body, &text));
    return text;
}

std::vector<long> numbersOf(const std::string& scrambled) {
    std::vector<long> numbers;
    std::string inner = scrambled.substr(1, scrambled.size() - 2);
    size_t at = 0;
    for (;;) {
        const size_t end = inner.find('_', at);
        numbers.push_back(std::stol(inner.substr(at, end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return numbers;
}

// A map whose JSON text is exactly n bytes: {"k":"vvv..."} is 8 bytes plus the value.
ValueMap mapWithJsonLength(size_t n) { return ValueMap{{"k", Value(std::string(n - 8, 'v'))}}; }

std::string gzipOf(const std::string& bytes) {
    std::string out;
    EXPECT_TRUE(Gzip::gzipData(bytes, &out));
    return out;
}

class CodecTest : public PublisherTest {};

TEST_F(CodecTest, FortyEightBytesGiveSixtyFourNumbersAndFortyNineAddALineBreak) {
    const std::string key = pubtest::testKeyTable();
    std::string body;
    ASSERT_TRUE(Codec::codingJSON(mapWithJsonLength(48), &body));
    std::string text = scrambledTextOf(body);
    EXPECT_EQ(text.front(), 'x');
    EXPECT_EQ(text.back(), 'y');
    EXPECT_EQ(numbersOf(text).size(), 64u);

    ASSERT_TRUE(Codec::codingJSON(mapWithJsonLength(49), &body));
    const std::vector<long> numbers = numbersOf(scrambledTextOf(body));
    ASSERT_EQ(numbers.size(), 70u);
    // The 65th and 66th numbers are CR and LF, shifted by key entries 0 and 1 (position 64 wraps to 0).
    EXPECT_EQ(numbers[64], '\r' + key[0]);
    EXPECT_EQ(numbers[65], '\n' + key[1]);
    // Position 0 and position 64 use the same entry.
    EXPECT_EQ(Codec::scramble(std::string(65, 'A'), key), Codec::scramble(std::string(65, 'A'), key));
    const std::vector<long> same = numbersOf(Codec::scramble(std::string(65, 'A'), key));
    EXPECT_EQ(same[0], same[64]);
    EXPECT_NE(same[0], same[1]);
}

TEST_F(CodecTest, EncodingRoundTripsThroughTheReverseSteps) {
    ValueMap map{
        {"z", Value("用户")}, {"b", Value(12)}, {"c", Value("a\"b\\c\n")}, {"long", Value(std::string(300, 'q'))}};
    std::string body;
    ASSERT_TRUE(Codec::codingJSON(map, &body));
    std::string base64;
    ASSERT_TRUE(Codec::unscramble(scrambledTextOf(body), pubtest::testKeyTable(), &base64));
    std::string bare;
    for (char c : base64)
        if (c != '\r' && c != '\n') bare += c;
    std::string json;
    ASSERT_TRUE(Codec::base64DecodeStrict(bare, &json));
    Value back;
    ASSERT_TRUE(parseJson(json, &back));
    EXPECT_EQ(back, Value(map));

    // The reply direction: a body without line breaks decodes to the map.
    const std::string reply = gzipOf(Codec::scramble(bare, pubtest::testKeyTable()));
    Value decoded;
    ASSERT_TRUE(Codec::decodingJSON(reply, &decoded));
    EXPECT_EQ(decoded, Value(map));
}

TEST_F(CodecTest, GzipOutputStartsWithTheMagicAndDeflateMethod) {
    const std::string out = gzipOf(std::string(10000, 'r'));
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x8B);
    EXPECT_EQ(static_cast<unsigned char>(out[2]), 8);
    // Incompressible input fits too: the buffer is sized by deflateBound.
    std::string noise;
    uint32_t state = 7;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    std::string packed, unpacked;
    ASSERT_TRUE(Gzip::gzipData(noise, &packed));
    ASSERT_TRUE(Gzip::uncompressZippedData(packed, &unpacked));
    EXPECT_EQ(unpacked, noise);

    std::string nothing;
    const std::string logged = testkit::capturedLog([&] { EXPECT_FALSE(Gzip::gzipData("", &nothing)); });
    EXPECT_NE(logged.find("Can't compress an empty or nil NSData object"), std::string::npos);
    std::string empty = "unchanged";
    EXPECT_TRUE(Gzip::uncompressZippedData("", &empty));
    EXPECT_EQ(empty, "");
}

TEST_F(CodecTest, InflationStopsAtSixteenMebibytes) {
    std::string out;
    EXPECT_FALSE(Gzip::uncompressZippedData(gzipOf(std::string(Gzip::kMaxInflatedSize + 1, '\0')), &out));
    EXPECT_TRUE(Gzip::uncompressZippedData(gzipOf(std::string(Gzip::kMaxInflatedSize, '\0')), &out));
    EXPECT_EQ(out.size(), Gzip::kMaxInflatedSize);
    // zlib-wrapped data is read as well.
    const std::string source = "zlib wrapped";
    uLongf size = compressBound(source.size());
    std::string zlibData(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&zlibData[0]), &size, reinterpret_cast<const Bytef*>(source.data()),
                       source.size()),
              Z_OK);
    zlibData.resize(size);
    ASSERT_TRUE(Gzip::uncompressZippedData(zlibData, &out));
    EXPECT_EQ(out, source);
}

TEST_F(CodecTest, RepliesOutOfTheFormatGiveNothing) {
    const std::string key = pubtest::testKeyTable();
    const std::string good = "eyJ6IjoxfQ=="; // {"z":1}
    const std::string whole = gzipOf(Codec::scramble(good, key));
    struct Case {
        const char* name;
        std::string body;
        bool logsParseError;
    } cases[] = {
        {"not gzip", "<html>error page</html>", false},
        {"truncated gzip", whole.substr(0, whole.size() / 2), false},
        {"base64 with a line break", gzipOf(Codec::scramble("eyJ6\r\nIjoxfQ==", key)), false},
        {"numbers out of range", gzipOf("x99999999999999999999_-5_7y"), false},
        {"fewer than two characters", gzipOf("x"), false},
        {"not UTF-8 after base64", gzipOf(Codec::scramble("eyJ6Ijoi//4ifQ==", key)), false},
        {"not JSON", gzipOf(Codec::scramble("bm90IGpzb24=", key)), true},
        {"a bare number", gzipOf(Codec::scramble("NDI=", key)), true},
        {"an over-long exponent", gzipOf(Codec::scramble("WzFlOTk5OTk5OTk5OTk5XQ==", key)), true},
    };
    for (const Case& c : cases) {
        Value reply(7);
        bool decoded = true;
        const std::string logged = testkit::capturedLog([&] { decoded = Codec::decodingJSON(c.body, &reply); });
        EXPECT_FALSE(decoded) << c.name;
        EXPECT_EQ(logged.find("JSON序列化失败") != std::string::npos, c.logsParseError) << c.name << ": " << logged;
        if (!c.logsParseError) {
            EXPECT_EQ(logged, "") << c.name;
        }
    }
    Value reply;
    EXPECT_TRUE(Codec::decodingJSON(whole, &reply));
    EXPECT_EQ(integerOf(member(reply, "z")), 1);
}

TEST_F(CodecTest, SplitsTextsAndKeepsTheKeyTableASetting) {
    EXPECT_EQ(Codec::getArrayFromStr("abc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Codec::getArrayFromStr("").empty());
    EXPECT_EQ(Codec::getArray().size(), 64u);
    PublisherSettings::getInstance()->set(PublisherSettings::kScrambleKey, "short");
    EXPECT_TRUE(Codec::getArray().empty());
    std::string body;
    EXPECT_FALSE(Codec::codingJSON(ValueMap{{"a", Value("b")}}, &body));
}

} // namespace
