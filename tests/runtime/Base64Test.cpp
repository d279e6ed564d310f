#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/Base64.h"

using talvik2d::base64Decode;

namespace {

struct Decoded {
    int length;
    bool hadBuffer;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    unsigned char* out = reinterpret_cast<unsigned char*>(&out); // not null, so clearing it is visible
    int length =
        base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()), &out);
    Decoded d{length, out != nullptr, {}};
    if (out) {
        d.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length));
        std::free(out);
    }
    return d;
}

TEST(Base64, DecodesTheStandardTestVectors) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        Decoded d = decode(encoded);
        EXPECT_EQ(d.length, static_cast<int>(std::string(plain).size())) << encoded;
        EXPECT_EQ(d.bytes, plain) << encoded;
    }

    // Every byte value, encoded by Python's base64.b64encode(bytes(range(256))).
    Decoded all = decode("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
                         "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
                         "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
                         "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==");
    ASSERT_EQ(all.length, 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(all.bytes[i]), i);
}

TEST(Base64, GroupSizesAtTheEnd) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Zm9v", "foo"},   // four characters, three bytes
        {"Zm8=", "fo"},    // three and an equals sign
        {"Zg=", "f"},      // two and an equals sign
        {"Zm9vYm", "foo"}, // six without an equals sign: the partial group is dropped
        {"Zm9vY", "foo"},
        {"Zm9v=Zm9v", "foo"}, // an equals sign ends the text
        {"Zm\n9v Ym\r\nFy", "foobar"},
        {std::string("Zm9v\0Ym\tFy", 10), "foobar"},
        {"Zm9v!*~YmFy", "foobar"},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.text);
        EXPECT_EQ(d.length, static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(d.bytes, c.expected) << c.text;
    }
}

TEST(Base64, IncompleteGroupFailsWithBothMessages) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Decoded d = decode("Zm9vY=");
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.length, 0);
    EXPECT_FALSE(d.hadBuffer);
    EXPECT_EQ(err, "base64Decode: encoding incomplete: at least 2 bits missing");
    EXPECT_EQ(out, "Base64Utils: error decoding");

    // The raw decoder reports the error and keeps the bytes decoded before it.
    const std::string text = "Zm9vY=";
    unsigned char buffer[8] = {};
    unsigned int written = 99;
    testing::internal::CaptureStderr();
    int result = talvik2d::_base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned int>(text.size()), buffer, &written);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "foo");
}

TEST(Base64, NothingDecodedGivesNoBuffer) {
    for (const char* text : {"", "=", "====", " \n", "Zm9"}) {
        Decoded d = decode(text);
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_FALSE(d.hadBuffer) << text;
    }
}

} // namespace
