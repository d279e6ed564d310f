#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <DetourNavMeshBuilder.h>

#include "physics3d-navigation/navmesh/FastLZ.h"
#include "physics3d-navigation/navmesh/NavMeshTileCacheServices.h"

using namespace talvik2d;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes compressed(const Bytes& input, int capacity = -1) {
    Bytes out(static_cast<size_t>(capacity < 0 ? input.size() * 2 + 64 : capacity));
    const int size =
        fastlz::compress(input.data(), static_cast<int>(input.size()), out.data(), static_cast<int>(out.size()));
    if (size < 0) return {};
    out.resize(static_cast<size_t>(size));
    return out;
}

int decoded(const Bytes& stream, Bytes& out, int capacity) {
    out.assign(static_cast<size_t>(capacity), 0xEE);
    return fastlz::decompress(stream.data(), static_cast<int>(stream.size()), out.data(), capacity);
}

TEST(FastLZTest, LevelOneRoundTripsEveryKindOfInput) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        Bytes input;
    };
    std::vector<Case> cases;
    cases.push_back({"one byte", {42}});
    cases.push_back({"short text", Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'd'}});
    Bytes zeros(5000, 0);
    cases.push_back({"a long run (matches past 264 bytes)", zeros});
    Bytes noise(3000);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    cases.push_back({"noise", noise});
    Bytes layers(48 * 48 * 3);
    for (size_t i = 0; i < layers.size(); ++i) layers[i] = static_cast<unsigned char>((i / 48) % 7 + (i % 5 == 0));
    cases.push_back({"a layer-like grid", layers});
    Bytes far(20000);
    for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<unsigned char>(random() % 4);
    cases.push_back({"small alphabet over 8 KiB windows", far});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = compressed(c.input);
        ASSERT_FALSE(stream.empty());
        EXPECT_LT(stream[0], 32) << "a level-one stream";
        Bytes out;
        ASSERT_EQ(decoded(stream, out, static_cast<int>(c.input.size())), static_cast<int>(c.input.size()));
        EXPECT_EQ(out, c.input);
    }
    EXPECT_LT(compressed(zeros).size(), zeros.size() / 20);
    EXPECT_EQ(fastlz::compress(zeros.data(), 0, nullptr, 0), 0);
}

TEST(FastLZTest, CompressionStaysInsideItsOutput) {
    Bytes noise(1000);
    std::mt19937 random(3);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    // Incompressible data needs a marker per 32 literals: 1000 + 32 bytes.
    Bytes out(1031 + 16, 0xAB);
    EXPECT_EQ(fastlz::compress(noise.data(), 1000, out.data(), 1031), -1);
    for (size_t i = 1031; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << "written past the end at " << i;
    EXPECT_EQ(fastlz::compress(noise.data(), 1000, out.data(), 1032), 1032);
}

// Streams assembled by hand: the first byte's top bits give the level.
TEST(FastLZTest, LevelTwoStreamsDecode) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    Bytes longRun(3 + 300, 'x');
    longRun[0] = 'a';
    longRun[1] = 'b';
    longRun[2] = 'x';
    Bytes farCopy(8300 + 4);
    for (size_t i = 0; i < 8300; ++i) farCopy[i] = static_cast<unsigned char>(i * 7);
    std::memcpy(&farCopy[8300], &farCopy[0], 4);
    Bytes farStream;
    // 8300 literals as runs of 32 (the first flagged level 2), then a 4-byte match 8300 back: the
    // 16-bit extension carries 8300 - 1 - 8191 = 108.
    for (size_t at = 0; at < 8300; at += 32) {
        const size_t run = std::min<size_t>(32, 8300 - at);
        farStream.push_back(static_cast<unsigned char>((run - 1) | (at == 0 ? 0x20 : 0)));
        farStream.insert(farStream.end(), farCopy.begin() + static_cast<long>(at),
                         farCopy.begin() + static_cast<long>(at + run));
    }
    farStream.insert(farStream.end(), {static_cast<unsigned char>((2 << 5) | 31), 255, 0, 108});
    const Case cases[] = {
        {"literals", {0x20 | 2, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
        {"short match", {0x20 | 1, 'a', 'b', (1 << 5) | 0, 1}, {'a', 'b', 'a', 'b', 'a'}},
        // Length 6 + 255 + 36 + 3 = 300 after 3 literals: two extension bytes, the first 255.
        {"long match with chained length bytes", {0x20 | 2, 'a', 'b', 'x', (7 << 5) | 0, 255, 36, 0}, longRun},
        {"a match from past the 13-bit window", farStream, farCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(decoded(c.stream, out, static_cast<int>(c.expected.size())), static_cast<int>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(FastLZTest, DamagedStreamsAreRefusedWithoutAReadOrWriteOutside) {
    struct Case {
        const char* name;
        Bytes stream;
        int capacity;
    };
    const Case cases[] = {
        {"unknown level", {0x40 | 1, 'a', 'b'}, 16},
        {"literal run past the input", {5, 'a', 'b'}, 16},
        {"literal run past the output", {5, 'a', 'b', 'c', 'd', 'e', 'f'}, 3},
        {"match before the start", {0, 'a', (1 << 5) | 0, 4}, 16},
        {"match past the output", {1, 'a', 'b', (6 << 5) | 0, 1}, 5},
        {"match without its distance byte", {1, 'a', 'b', (1 << 5)}, 16},
        {"long match without its length byte", {1, 'a', 'b', (7 << 5)}, 16},
        {"level-two far match cut short", {0x20 | 1, 'a', 'b', (1 << 5) | 31, 255, 1}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact-size copies: the sanitizer catches a read past either buffer.
        std::unique_ptr<unsigned char[]> in(new unsigned char[c.stream.size()]);
        std::memcpy(in.get(), c.stream.data(), c.stream.size());
        std::unique_ptr<unsigned char[]> out(new unsigned char[static_cast<size_t>(c.capacity)]);
        EXPECT_EQ(fastlz::decompress(in.get(), static_cast<int>(c.stream.size()), out.get(), c.capacity), -1);
    }
    unsigned char byte = 0;
    EXPECT_EQ(fastlz::decompress(&byte, 0, &byte, 1), 0);
    EXPECT_EQ(fastlz::decompress(&byte, -5, &byte, 1), 0);
}

// ---- the tile cache's services

TEST(TileCacheServicesTest, TheAllocatorHandsOutAlignedBlocksOfItsOneBuffer) {
    LinearAllocator allocator(32000);
    EXPECT_EQ(allocator.capacity(), 32000u);
    auto* first = static_cast<unsigned char*>(allocator.alloc(100));
    auto* second = static_cast<unsigned char*>(allocator.alloc(200));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % LinearAllocator::kAlignment, 0u);
    EXPECT_EQ(second - first, 112) << "the second block starts on the next boundary";
    EXPECT_EQ(allocator.top(), 312u);
    allocator.free(first); // nothing comes back before a reset
    EXPECT_EQ(allocator.top(), 312u);
    allocator.reset();
    EXPECT_EQ(allocator.top(), 0u);
    EXPECT_EQ(allocator.highWaterMark(), 312u);
    EXPECT_EQ(allocator.alloc(100), first);

    LinearAllocator fresh(32000);
    EXPECT_EQ(fresh.alloc(32001), nullptr);
    EXPECT_NE(fresh.alloc(32000), nullptr);
    EXPECT_EQ(fresh.alloc(1), nullptr);
}

TEST(TileCacheServicesTest, TheCompressorKeepsDetoursLimitsAndExactLayerSizes) {
    FastLZCompressor codec;
    EXPECT_EQ(codec.maxCompressedSize(1000), 1050);
    EXPECT_EQ(codec.maxCompressedSize(100), 104);

    // A layer of 10 x 10 cells: three planes stored, four planes of room when loading.
    Bytes planes(300);
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<unsigned char>(i % 13);
    Bytes stream(static_cast<size_t>(codec.maxCompressedSize(300)));
    int size = 0;
    ASSERT_TRUE(
        dtStatusSucceed(codec.compress(planes.data(), 300, stream.data(), static_cast<int>(stream.size()), &size)));
    Bytes room(400);
    int out = -1;
    EXPECT_TRUE(dtStatusSucceed(codec.decompress(stream.data(), size, room.data(), 400, &out)));
    EXPECT_EQ(out, 300);
    EXPECT_TRUE(std::equal(planes.begin(), planes.end(), room.begin()));
    // The same stream where a 12 x 12 layer is expected gives too little: refused.
    Bytes bigger(576);
    EXPECT_TRUE(dtStatusFailed(codec.decompress(stream.data(), size, bigger.data(), 576, &out)));
    // A damaged stream fails too.
    stream[0] = 0xFF;
    EXPECT_TRUE(dtStatusFailed(codec.decompress(stream.data(), size, room.data(), 400, &out)));
    // Noise that does not fit Detour's maximum is refused rather than written past it.
    // (10 bytes need 11; 1.05 x 10 gives 10.)
    const Bytes noise = {3, 141, 59, 26, 53, 58, 97, 93, 23, 84};
    Bytes small(static_cast<size_t>(codec.maxCompressedSize(10)));
    ASSERT_EQ(small.size(), 10u);
    EXPECT_TRUE(dtStatusFailed(codec.compress(noise.data(), 10, small.data(), static_cast<int>(small.size()), &size)));
}

TEST(TileCacheServicesTest, TheMeshProcessMarksWalkablePolygonsAndHandsOverTheLinks) {
    NavMeshGeometryData geometry;
    std::memset(&geometry, 0, sizeof(geometry));
    geometry.linkCount = 2;
    geometry.linkRadii[1] = 0.5f;
    MeshProcess process(&geometry);
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.polyCount = 3;
    unsigned char areas[3] = {63, 5, 0};
    unsigned short flags[3] = {0, 7, 0};
    process.process(&params, areas, flags);
    EXPECT_EQ(areas[0], 0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(areas[1], 5);
    EXPECT_EQ(flags[1], 7);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(params.offMeshConCount, 2);
    EXPECT_EQ(params.offMeshConRad, geometry.linkRadii);
    EXPECT_EQ(params.offMeshConVerts, geometry.linkVertices);
    EXPECT_EQ(params.offMeshConUserID, geometry.linkIds);
}

} // namespace
