#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "runtime/CompressionUtils.h"
#include "runtime/XXTEAUtil.h"

using talvik2d::CompressionUtils;
using Bytes = std::vector<unsigned char>;

namespace {

const std::string kText = "Talvik inflates this line; Talvik inflates this line; Talvik inflates this line; "
                          "Talvik inflates this line; Talvik inflates this line; Talvik inflates this line; end.\n";

// kText through Python's gzip.compress(text, compresslevel=9, mtime=0).
const Bytes kGzip = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x0b, 0x49, 0xcc, 0x29, 0xcb, 0xcc, 0x56, 0xc8, 0xcc,
    0x4b, 0xcb, 0x49, 0x2c, 0x49, 0x2d, 0x56, 0x28, 0xc9, 0xc8, 0x2c, 0x56, 0xc8, 0xc9, 0xcc, 0x4b, 0xb5, 0x56, 0x08,
    0x19, 0x1c, 0x52, 0xa9, 0x79, 0x29, 0x7a, 0x5c, 0x00, 0xb4, 0xdd, 0x36, 0x55, 0xa7, 0x00, 0x00, 0x00,
};

// kText through Python's zlib.compress(text, 9).
const Bytes kZlib = {
    0x78, 0xda, 0x0b, 0x49, 0xcc, 0x29, 0xcb, 0xcc, 0x56, 0xc8, 0xcc, 0x4b, 0xcb, 0x49, 0x2c,
    0x49, 0x2d, 0x56, 0x28, 0xc9, 0xc8, 0x2c, 0x56, 0xc8, 0xc9, 0xcc, 0x4b, 0xb5, 0x56, 0x08,
    0x19, 0x1c, 0x52, 0xa9, 0x79, 0x29, 0x7a, 0x5c, 0x00, 0x23, 0xa0, 0x3c, 0x98,
};

const uint32_t kTestKey[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

Bytes compressWithZlib(const Bytes& plain) {
    uLongf size = compressBound(plain.size());
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), plain.size(), 6), Z_OK);
    packed.resize(size);
    return packed;
}

// Text that compresses, but not to nothing, so the stream spans many deflate blocks.
Bytes patterned(size_t size) {
    Bytes out(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<unsigned char>('a' + (x >> 16) % 16);
    }
    return out;
}

// Result of one inflation, with the buffer copied out and freed.
struct Inflated {
    ssize_t length;
    bool hadBuffer;
    Bytes bytes;
};

Inflated inflateWithHint(const Bytes& in, ssize_t hint) {
    unsigned char* out = reinterpret_cast<unsigned char*>(&out); // not null, so clearing it is visible
    ssize_t length = CompressionUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &out, hint);
    Inflated r{length, out != nullptr, {}};
    if (out) {
        r.bytes.assign(out, out + (length > 0 ? length : 0));
        std::free(out);
    }
    return r;
}

Inflated unpack(const Bytes& container) {
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    ssize_t length = CompressionUtils::inflateZQZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out);
    Inflated r{length, out != nullptr, {}};
    if (out) {
        r.bytes.assign(out, out + (length > 0 ? length : 0));
        std::free(out);
    }
    return r;
}

// A container header (magic, halfword, version, reserved, declared length) followed by the stream.
Bytes container(const char* magic, uint16_t halfword, uint16_t version, uint32_t declared, const Bytes& stream) {
    Bytes c(magic, magic + 4);
    c.push_back(static_cast<unsigned char>(halfword >> 8));
    c.push_back(static_cast<unsigned char>(halfword));
    c.push_back(static_cast<unsigned char>(version >> 8));
    c.push_back(static_cast<unsigned char>(version));
    c.insert(c.end(), {0xde, 0xad, 0xbe, 0xef});
    for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<unsigned char>(declared >> shift));
    c.insert(c.end(), stream.begin(), stream.end());
    return c;
}

Bytes keyed(Bytes plainForm, const uint32_t key[4]) {
    std::memcpy(plainForm.data(), "ZQZp", 4);
    EXPECT_TRUE(talvik2d::XXTEAUtil::encipherBytes(plainForm.data() + 12, (plainForm.size() - 12) / 4, key));
    return plainForm;
}

// Every test leaves the process-wide settings as it found them.
class CompressionTest : public ::testing::Test {
protected:
    void TearDown() override {
        CompressionUtils::setMaxInflatedSize(CompressionUtils::kDefaultMaxInflatedSize);
        CompressionUtils::clearZQZKey();
    }
};

TEST(CompressionUtils, RecognisesHeadersOnlyWithEnoughBytes) {
    const unsigned char gz[] = {0x1f, 0x8b, 0x08};
    const unsigned char notGz[] = {0x1f, 0x8c};
    Bytes zqz = container("ZQZ!", 0, 0, 0, {});
    Bytes zqzp = container("ZQZp", 0, 0, 0, {});
    Bytes other = container("ZQZx", 0, 0, 0, {});
    EXPECT_FALSE(CompressionUtils::isGZipBuffer(gz, 1));
    EXPECT_TRUE(CompressionUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(CompressionUtils::isGZipBuffer(notGz, 2));
    EXPECT_FALSE(CompressionUtils::isGZipBuffer(nullptr, 2));
    EXPECT_TRUE(CompressionUtils::isZQZBuffer(zqz.data(), 16));
    EXPECT_TRUE(CompressionUtils::isZQZBuffer(zqzp.data(), 16));
    EXPECT_FALSE(CompressionUtils::isZQZBuffer(zqz.data(), 15));
    EXPECT_FALSE(CompressionUtils::isZQZBuffer(other.data(), 16));
    EXPECT_FALSE(CompressionUtils::isZQZBuffer(nullptr, 16));
}

TEST(CompressionUtils, InflatesGzipAndZlibThroughTheSameCallWithAnyHint) {
    const ssize_t hints[] = {CompressionUtils::kDefaultInflateHint, 1, 7, 166, 167, 168, 0, -5};
    for (const Bytes* stream : {&kGzip, &kZlib}) {
        for (ssize_t hint : hints) {
            SCOPED_TRACE(testing::Message() << (stream == &kGzip ? "gzip" : "zlib") << " hint " << hint);
            Inflated r = inflateWithHint(*stream, hint);
            ASSERT_EQ(r.length, static_cast<ssize_t>(kText.size()));
            EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), kText);
        }
    }
}

TEST(CompressionUtils, InflatesLargeStreamsAcrossBufferGrowth) {
    // 1 MB needs two doublings of the 256 KiB default; 1 MiB fills the last buffer exactly.
    for (size_t size : {size_t(1000000), size_t(1) << 20, size_t(3 * 262144 + 1)}) {
        SCOPED_TRACE(size);
        Bytes plain = patterned(size);
        Bytes packed = compressWithZlib(plain);
        unsigned char* out = nullptr;
        ssize_t length = CompressionUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), &out);
        ASSERT_EQ(length, static_cast<ssize_t>(size));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::memcmp(out, plain.data(), size), 0);
        std::free(out);
    }
}

TEST(CompressionUtils, TruncatedStreamsFailWithNoBuffer) {
    Bytes large = compressWithZlib(patterned(1000000));
    for (const Bytes* stream : {&kGzip, &kZlib, static_cast<const Bytes*>(&large)}) {
        size_t step = stream->size() > 1000 ? stream->size() / 40 : 1;
        for (size_t cut = 1; cut < stream->size(); cut += step) {
            SCOPED_TRACE(cut);
            Bytes truncated(stream->begin(), stream->begin() + static_cast<ptrdiff_t>(cut));
            Inflated r = inflateWithHint(truncated, 16);
            EXPECT_EQ(r.length, 0);
            EXPECT_FALSE(r.hadBuffer);
        }
    }
}

TEST(CompressionUtils, CorruptStreamsFailWithNoBuffer) {
    struct Case {
        const char* what;
        const Bytes* base;
        size_t offset;
        unsigned char value;
    } cases[] = {
        {"zlib header check bits", &kZlib, 1, 0xdb},
        {"zlib with preset dictionary", &kZlib, 1, 0xf9},
        {"zlib stored length garbage", &kZlib, 2, 0xff},
        {"zlib Adler-32", &kZlib, 42, 0x99},
        {"gzip method", &kGzip, 2, 0x07},
        {"gzip CRC-32", &kGzip, 47, 0xb5},
        {"gzip size trailer", &kGzip, 51, 0xa8},
        {"deflate data", &kGzip, 20, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes corrupt = *c.base;
        corrupt[c.offset] = c.value;
        Inflated r = inflateWithHint(corrupt, 0);
        EXPECT_EQ(r.length, 0);
        EXPECT_FALSE(r.hadBuffer);
    }
    Inflated empty = inflateWithHint(Bytes{}, 0);
    EXPECT_EQ(empty.length, 0);
    EXPECT_FALSE(empty.hadBuffer);
}

TEST_F(CompressionTest, OutputLimitStopsSmallInputsFromInflatingWithoutBound) {
    EXPECT_EQ(CompressionUtils::getMaxInflatedSize(), CompressionUtils::kDefaultMaxInflatedSize);

    // 64 MiB of zeros packs into about 64 KiB.
    Bytes bomb = compressWithZlib(Bytes(size_t(64) << 20, 0));
    ASSERT_LT(bomb.size(), size_t(100000));
    CompressionUtils::setMaxInflatedSize(size_t(1) << 20);
    for (ssize_t hint : {ssize_t(0), ssize_t(4096), ssize_t(1) << 30}) {
        Inflated r = inflateWithHint(bomb, hint);
        EXPECT_EQ(r.length, 0);
        EXPECT_FALSE(r.hadBuffer);
    }

    // Output of exactly the limit passes; one byte more does not.
    CompressionUtils::setMaxInflatedSize(kText.size());
    EXPECT_EQ(inflateWithHint(kGzip, 16).length, static_cast<ssize_t>(kText.size()));
    EXPECT_EQ(inflateWithHint(kGzip, 1 << 20).length, static_cast<ssize_t>(kText.size()));
    CompressionUtils::setMaxInflatedSize(kText.size() - 1);
    EXPECT_EQ(inflateWithHint(kGzip, 16).length, 0);
    EXPECT_EQ(unpack(container("ZQZ!", 0, 0, static_cast<uint32_t>(kText.size()), kZlib)).length, -1);
}

// A call's own limit (a remote image's bound) bounds that call only, and never raises the process-wide one.
TEST_F(CompressionTest, ACallsOwnLimitBoundsThatCallAlone) {
    const size_t size = kText.size();
    const Bytes packed = container("ZQZ!", 0, 0, static_cast<uint32_t>(size), kZlib);
    struct Case {
        const char* what;
        size_t global;
        size_t call;
        bool passes;
    };
    const Case cases[] = {
        {"no limit of its own", CompressionUtils::kDefaultMaxInflatedSize, 0, true},
        {"its own limit at the size", CompressionUtils::kDefaultMaxInflatedSize, size, true},
        {"its own limit one byte short", CompressionUtils::kDefaultMaxInflatedSize, size - 1, false},
        {"a larger own limit than the process's", size - 1, size_t(1) << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompressionUtils::setMaxInflatedSize(c.global);
        for (const Bytes* stream : {&kGzip, &kZlib}) {
            unsigned char* out = nullptr;
            const ssize_t length =
                CompressionUtils::inflateMemory(stream->data(), static_cast<ssize_t>(stream->size()), &out, c.call);
            EXPECT_EQ(length, c.passes ? static_cast<ssize_t>(size) : 0);
            EXPECT_EQ(out != nullptr, c.passes);
            std::free(out);
        }
        unsigned char* out = nullptr;
        const ssize_t length =
            CompressionUtils::inflateZQZBuffer(packed.data(), static_cast<ssize_t>(packed.size()), &out, c.call);
        EXPECT_EQ(length, c.passes ? static_cast<ssize_t>(size) : -1);
        std::free(out);
    }
    // A small body cannot become large under a small limit, whatever the process allows.
    CompressionUtils::setMaxInflatedSize(CompressionUtils::kDefaultMaxInflatedSize);
    const Bytes bomb = compressWithZlib(Bytes(size_t(64) << 20, 0));
    unsigned char* out = nullptr;
    EXPECT_EQ(CompressionUtils::inflateMemory(bomb.data(), static_cast<ssize_t>(bomb.size()), &out, size_t(1) << 20),
              0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CompressionTest, UnpacksPlainContainersOfEveryAcceptedVersion) {
    for (uint16_t version : {0, 1, 2}) {
        Inflated r = unpack(container("ZQZ!", 0, version, static_cast<uint32_t>(kText.size()), kZlib));
        ASSERT_EQ(r.length, static_cast<ssize_t>(kText.size())) << version;
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), kText);
    }
    Inflated empty = unpack(container("ZQZ!", 0, 0, 0, compressWithZlib({})));
    EXPECT_EQ(empty.length, 0);
    EXPECT_TRUE(empty.hadBuffer);
}

TEST_F(CompressionTest, RejectsMalformedContainers) {
    const uint32_t size = static_cast<uint32_t>(kText.size());
    Bytes truncatedStream(kZlib.begin(), kZlib.end() - 6);
    Bytes good = container("ZQZ!", 0, 0, size, kZlib);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"version 3", container("ZQZ!", 0, 3, size, kZlib)},
        {"halfword at offset 4", container("ZQZ!", 1, 0, size, kZlib)},
        {"keyed with halfword", keyed(container("ZQZ!", 0x100, 0, size, kZlib), kTestKey)},
        {"keyed with version", keyed(container("ZQZ!", 0, 1, size, kZlib), kTestKey)},
        {"stream shorter than declared", container("ZQZ!", 0, 0, size + 1, kZlib)},
        {"stream longer than declared", container("ZQZ!", 0, 0, size - 1, kZlib)},
        {"declared length over the limit", container("ZQZ!", 0, 0, 0xffffffffu, kZlib)},
        {"truncated stream", container("ZQZ!", 0, 0, size, truncatedStream)},
        {"header only", container("ZQZ!", 0, 0, size, {})},
        {"15 bytes", Bytes(good.begin(), good.begin() + 15)},
        {"other magic", container("ZQZ?", 0, 0, size, kZlib)},
    };
    CompressionUtils::setZQZKey(kTestKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inflated r = unpack(c.bytes);
        EXPECT_EQ(r.length, -1);
        EXPECT_FALSE(r.hadBuffer);
    }
}

TEST_F(CompressionTest, KeyedContainerNeedsTheKeyAndLeavesTheInputAlone) {
    const Bytes sealed = keyed(container("ZQZ!", 0, 0, static_cast<uint32_t>(kText.size()), kZlib), kTestKey);
    ASSERT_FALSE(CompressionUtils::hasZQZKey());

    testing::internal::CaptureStdout();
    Inflated refused = unpack(sealed);
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused.length, -1);
    EXPECT_FALSE(refused.hadBuffer);
    EXPECT_NE(logged.find("keyed ZQZp container refused: no key has been set"), std::string::npos) << logged;

    CompressionUtils::setZQZKey(kTestKey);
    ASSERT_TRUE(CompressionUtils::hasZQZKey());
    Bytes input = sealed;
    Inflated r = unpack(input);
    ASSERT_EQ(r.length, static_cast<ssize_t>(kText.size()));
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), kText);
    EXPECT_EQ(input, sealed);

    const uint32_t otherKey[4] = {kTestKey[0] ^ 1, kTestKey[1], kTestKey[2], kTestKey[3]};
    CompressionUtils::setZQZKey(otherKey);
    EXPECT_EQ(unpack(sealed).length, -1);
}

} // namespace
