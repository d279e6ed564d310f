#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/XXTEAUtil.h"

using talvik2d::XXTEAUtil;
using Bytes = std::vector<unsigned char>;

namespace {

const std::string kKey = "talvik-test-key!"; // 16 bytes
const std::string kSign = "TVSIGN";

// Written once by an independent Python implementation of the Corrected Block TEA, checked against the
// published all-zero vector (053704ab 575d8c80).
const Bytes kHelloCipher = {0x60, 0x62, 0xdc, 0xcd, 0xfe, 0xc5, 0xed, 0xb4, 0x47, 0x98, 0xda, 0xb1,
                            0xef, 0xf8, 0xd5, 0x6c, 0xde, 0x53, 0x0b, 0x0e, 0x09, 0xeb, 0x78, 0x9c};
const std::string kHelloPlain = "Hello, signed world!";
const Bytes kDigitsCipher = {0x76, 0xb9, 0x12, 0x74, 0x78, 0xe4, 0xe1, 0x9d, 0x64, 0xef, 0xc8, 0xe8};
const std::string kDigitsPlain = "12345";
const Bytes kShortKeyCipher = {0xd1, 0xff, 0x5d, 0xc9, 0x10, 0x61, 0x80, 0xf4}; // "A" under key "abc"

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Decrypts from an exactly sized heap copy, so that the sanitizer build catches any read past the end.
struct Plain {
    bool ok;
    std::string bytes;
    bool terminated;
};

Plain decryptCipher(const Bytes& cipher, const std::string& key) {
    auto* copy = static_cast<unsigned char*>(std::malloc(cipher.size()));
    std::memcpy(copy, cipher.data(), cipher.size());
    uint32_t length = 1234;
    unsigned char* plain = XXTEAUtil::xxtea_decrypt(copy, static_cast<uint32_t>(cipher.size()), u8(key),
                                                    static_cast<uint32_t>(key.size()), &length);
    std::free(copy);
    Plain p{plain != nullptr, {}, false};
    if (plain) {
        p.bytes.assign(reinterpret_cast<char*>(plain), length);
        p.terminated = plain[length] == '\0';
        std::free(plain);
    } else {
        EXPECT_EQ(length, 0u);
    }
    return p;
}

Bytes encrypt(const std::string& plain, const std::string& key) {
    uint32_t length = 0;
    unsigned char* cipher = XXTEAUtil::xxtea_encrypt(u8(plain), static_cast<uint32_t>(plain.size()), u8(key),
                                                     static_cast<uint32_t>(key.size()), &length);
    Bytes out;
    if (cipher) out.assign(cipher, cipher + length);
    std::free(cipher);
    return out;
}

Bytes signedFile(const Bytes& cipher) {
    Bytes file(kSign.begin(), kSign.end());
    file.insert(file.end(), cipher.begin(), cipher.end());
    return file;
}

// Cipher words chosen directly, so the length word can be set to any value.
Bytes encipherWords(std::vector<uint32_t> words, const std::string& key) {
    Bytes bytes(words.size() * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    unsigned char padded[16] = {};
    std::memcpy(padded, key.data(), std::min<size_t>(key.size(), 16));
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) {
        k[i] = uint32_t(padded[4 * i]) | uint32_t(padded[4 * i + 1]) << 8 | uint32_t(padded[4 * i + 2]) << 16 |
               uint32_t(padded[4 * i + 3]) << 24;
    }
    EXPECT_TRUE(XXTEAUtil::encipherBytes(bytes.data(), words.size(), k));
    return bytes;
}

// The singleton is process-wide: every test installs what it needs and leaves it empty.
class XXTEAUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        util = XXTEAUtil::getInstance();
        util->setKeyAndSign(kKey.data(), static_cast<uint32_t>(kKey.size()), kSign.data(),
                            static_cast<uint32_t>(kSign.size()));
    }
    void TearDown() override { util->setKeyAndSign(nullptr, 0, nullptr, 0); }

    Plain decryptFile(const Bytes& file) const {
        auto* copy = static_cast<unsigned char*>(std::malloc(file.size()));
        if (!file.empty()) std::memcpy(copy, file.data(), file.size());
        ssize_t length = 1234;
        unsigned char* plain = util->decrypt(copy, static_cast<ssize_t>(file.size()), &length);
        std::free(copy);
        Plain p{plain != nullptr, {}, false};
        if (plain) {
            p.bytes.assign(reinterpret_cast<char*>(plain), static_cast<size_t>(length));
            p.terminated = plain[length] == '\0';
            std::free(plain);
        } else {
            EXPECT_EQ(length, 0);
        }
        return p;
    }

    bool isEncrypted(const Bytes& file) const {
        auto* copy = static_cast<unsigned char*>(std::malloc(file.size()));
        if (!file.empty()) std::memcpy(copy, file.data(), file.size());
        bool result = util->isEncrypted(copy, static_cast<ssize_t>(file.size()));
        std::free(copy);
        return result;
    }

    XXTEAUtil* util = nullptr;
};

TEST(XXTEA, DecryptsIndependentlyComputedVectors) {
    struct Case {
        const Bytes* cipher;
        std::string key;
        std::string plain;
    } cases[] = {
        {&kHelloCipher, kKey, kHelloPlain},
        {&kDigitsCipher, kKey, kDigitsPlain},
        {&kShortKeyCipher, "abc", "A"},
        {&kShortKeyCipher, std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), "A"}, // short key = zero-padded
        {&kHelloCipher, kKey + "and more key bytes", kHelloPlain},                 // only 16 bytes count
    };
    for (const Case& c : cases) {
        Plain p = decryptCipher(*c.cipher, c.key);
        ASSERT_TRUE(p.ok) << c.plain;
        EXPECT_EQ(p.bytes, c.plain);
        EXPECT_TRUE(p.terminated);
    }
    EXPECT_EQ(encrypt(kHelloPlain, kKey), kHelloCipher);
    EXPECT_EQ(encrypt("A", "abc"), kShortKeyCipher);
}

TEST(XXTEA, RoundTripsEveryShortLength) {
    for (size_t length = 1; length <= 70; ++length) {
        std::string plain(length, '\0');
        for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 37 + length);
        Bytes cipher = encrypt(plain, kKey);
        ASSERT_EQ(cipher.size(), 4 * ((length + 3) / 4 + 1)) << length;
        Plain p = decryptCipher(cipher, kKey);
        ASSERT_TRUE(p.ok) << length;
        EXPECT_EQ(p.bytes, plain) << length;
    }
    EXPECT_EQ(encrypt("A", kKey).size(), 8u);
    EXPECT_EQ(encrypt("ABCD", kKey).size(), 8u);
    EXPECT_EQ(encrypt("ABCDE", kKey).size(), 12u);
    EXPECT_TRUE(encrypt("", kKey).empty());
}

TEST_F(XXTEAUtilTest, DecryptsSignedFilesAndLeavesOthersAlone) {
    Bytes file = signedFile(kHelloCipher);
    const Bytes original = file;
    EXPECT_TRUE(isEncrypted(file));
    Plain p = decryptFile(file);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.bytes, kHelloPlain);
    EXPECT_EQ(file, original);

    Bytes unsignedFile(kHelloPlain.begin(), kHelloPlain.end());
    EXPECT_FALSE(isEncrypted(unsignedFile));
    Bytes nearlySigned = file;
    nearlySigned[kSign.size() - 1] ^= 1;
    EXPECT_FALSE(isEncrypted(nearlySigned));
    EXPECT_FALSE(util->isEncrypted(nullptr, 100));
}

TEST_F(XXTEAUtilTest, IncompleteKeyOrSignEnablesNothing) {
    struct Case {
        const char* key;
        uint32_t keyLength;
        const char* sign;
        uint32_t signLength;
    } cases[] = {
        {nullptr, 16, kSign.data(), 6},
        {kKey.data(), 0, kSign.data(), 6},
        {kKey.data(), 16, nullptr, 6},
        {kKey.data(), 16, kSign.data(), 0},
    };
    const Bytes file = signedFile(kHelloCipher);
    for (const Case& c : cases) {
        util->setKeyAndSign(c.key, c.keyLength, c.sign, c.signLength);
        EXPECT_FALSE(util->isEnabled());
        EXPECT_FALSE(isEncrypted(file));
        EXPECT_FALSE(decryptFile(file).ok);
    }
    // Installing again replaces both.
    util->setKeyAndSign("abc", 3, "S", 1);
    Bytes other = {'S'};
    other.insert(other.end(), kShortKeyCipher.begin(), kShortKeyCipher.end());
    EXPECT_TRUE(isEncrypted(other));
    EXPECT_FALSE(isEncrypted(file));
    EXPECT_EQ(decryptFile(other).bytes, "A");
}

TEST_F(XXTEAUtilTest, MalformedInputsGiveNothingAndNeverReadPastTheBuffer) {
    const Bytes good = signedFile(kHelloCipher);
    auto prefix = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)); };
    // Six words: valid length words lie in 17..20.
    auto withLengthWord = [&](uint32_t m) { return signedFile(encipherWords({1, 2, 3, 4, 5, m}, kKey)); };

    struct Case {
        std::string what;
        Bytes file;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"exactly the sign", prefix(kSign.size())},
        {"one word after the sign", signedFile(Bytes(kHelloCipher.begin(), kHelloCipher.begin() + 4))},
        {"wrong key", signedFile(encrypt(kHelloPlain, "another key"))},
        {"length word 0", withLengthWord(0)},
        {"length word 16", withLengthWord(16)},
        {"length word 21", withLengthWord(21)},
        {"length word 24", withLengthWord(24)},
        {"length word 0x7fffffff", withLengthWord(0x7fffffffu)},
        {"length word 0xffffffff", withLengthWord(0xffffffffu)},
        {"length word 0xfffffffd", withLengthWord(0xfffffffdu)},
    };
    for (size_t n = 1; n < kSign.size(); ++n)
        cases.push_back({"shorter than the sign: " + std::to_string(n), prefix(n)});
    for (size_t n = kSign.size() + 1; n < good.size(); ++n) {
        cases.push_back({"cut cipher text: " + std::to_string(n - kSign.size()), prefix(n)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plain p = decryptFile(c.file);
        EXPECT_FALSE(p.ok);
    }
    for (size_t n = 0; n < kSign.size(); ++n) EXPECT_FALSE(isEncrypted(prefix(n))) << n;

    // The edges of the accepted range decrypt to that many bytes.
    for (uint32_t m : {17u, 20u}) {
        Plain p = decryptFile(withLengthWord(m));
        ASSERT_TRUE(p.ok) << m;
        EXPECT_EQ(p.bytes.size(), m);
    }
}

TEST(XXTEA, RawRoutineRejectsDegenerateArguments) {
    uint32_t length = 77;
    EXPECT_EQ(XXTEAUtil::xxtea_decrypt(nullptr, 8, u8(kKey), 16, &length), nullptr);
    EXPECT_EQ(length, 0u);
    length = 77;
    EXPECT_EQ(XXTEAUtil::xxtea_decrypt(kShortKeyCipher.data(), 8, u8(kKey), 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    for (uint32_t n = 0; n < 5; ++n) {
        length = 77;
        EXPECT_EQ(XXTEAUtil::xxtea_decrypt(kShortKeyCipher.data(), n, u8("abc"), 3, &length), nullptr) << n;
        EXPECT_EQ(length, 0u);
    }
}

} // namespace
