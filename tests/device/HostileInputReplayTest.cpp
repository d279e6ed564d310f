// Inputs found by fuzzing the image and property-list readers, replayed: each must be refused cleanly
// (no over-read, no huge allocation, no file that does not read back).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/PropertyList.h"
#include "runtime/Value.h"

using talvik2d::Image;
using talvik2d::PropertyList;
using talvik2d::Value;

namespace {

std::vector<unsigned char> readFuzzFixture(const std::string& name) {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image findings of the first round carry a leading selector byte of the harness that found them; the
// image itself follows it.
std::vector<unsigned char> imageFixture(const std::string& name) {
    std::vector<unsigned char> bytes = readFuzzFixture(name);
    if (!bytes.empty() && bytes[0] == 0x00) bytes.erase(bytes.begin());
    return bytes;
}

std::string scratchPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("talvik-replay-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

TEST(HostileInputReplay, ImagesAreRefused) {
    // A PVRTC grid that is not a power of two; JPEG and TIFF headers claiming gigabytes; a JPEG whose data ends
    // at once behind a large claim; progressive JPEGs of a few hundred bytes claiming 34824 x 32776 and x 65288; a
    // baseline JPEG of 551 bytes claiming 4096 x 63731, within the pixel limit; a WebP of 20 bytes whose container
    // claims 65 KB and whose header claims a gigabyte of pixels.
    const char* const files[] = {"image/image-1.bin", "image/image-2.bin", "image/image-3.bin", "image/image-4.bin",
                                 "image/image-5.bin", "image/image-6.bin", "image/image-7.bin", "image/image-8.bin"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        for (const std::vector<unsigned char>& bytes : {readFuzzFixture(name), imageFixture(name)}) {
            ASSERT_FALSE(bytes.empty());
            Image* image = new Image();
            EXPECT_FALSE(image->initWithImageData(bytes.data(), ssize_t(bytes.size())));
            image->release();
        }
    }
    const std::vector<unsigned char> pvr = readFuzzFixture("image_containers/image_containers-1.bin");
    Image* image = new Image();
    EXPECT_FALSE(image->initWithPVRData(pvr.data(), ssize_t(pvr.size())));
    image->release();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

// Bytes allocated and not freed since the hooks went in, and the most of that seen while tracking.
std::atomic<long long> s_liveBytes{0};
std::atomic<bool> s_trackingPeak{false};
std::atomic<long long> s_peakBytes{0};

void notePeak(const volatile void*, size_t size) {
    const long long now = s_liveBytes += static_cast<long long>(size);
    if (!s_trackingPeak.load(std::memory_order_relaxed)) return;
    long long seen = s_peakBytes.load(std::memory_order_relaxed);
    while (now > seen && !s_peakBytes.compare_exchange_weak(seen, now)) {
    }
}

void noteFree(const volatile void* pointer) {
    s_liveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
}

// The most the heap grew while the image was decoded.
size_t peakGrowthWhileDecoding(const std::vector<unsigned char>& bytes) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(notePeak, noteFree) != 0;
    EXPECT_TRUE(installed);
    const long long before = s_liveBytes.load();
    s_peakBytes = before;
    s_trackingPeak = true;
    Image* image = new Image();
    EXPECT_FALSE(image->initWithImageData(bytes.data(), ssize_t(bytes.size())));
    image->release();
    s_trackingPeak = false;
    return size_t(std::max(0LL, s_peakBytes.load() - before));
}

TEST(HostileInputReplay, NoHeaderClaimReachesTheAllocator) {
    // The decoders check a header's size before the format libraries size their buffers from it, and keep only
    // the rows the data reaches. (image-3 claims a size within the limit; it is refused once its data ends.)
    for (const char* name : {"image/image-2.bin", "image/image-4.bin", "image/image-5.bin", "image/image-6.bin",
                             "image/image-7.bin", "image/image-8.bin"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = imageFixture(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_LT(peakGrowthWhileDecoding(bytes), size_t(64) << 20);
    }
}
#endif

TEST(HostileInputReplay, PixelLimitIsASetting) {
    // A real 64 x 48 JPEG passes the default limit and is refused below its own pixel count.
    std::vector<unsigned char> rgba(64 * 48 * 4, 0x80);
    Image* source = new Image();
    ASSERT_TRUE(source->initWithRawData(rgba.data(), ssize_t(rgba.size()), 64, 48, 8, false));
    const std::string path = scratchPath("limit.jpg");
    ASSERT_TRUE(source->saveToFile(path));
    source->release();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_FALSE(jpeg.empty());

    const uint64_t defaultLimit = Image::getMaxPixelCount();
    EXPECT_EQ(defaultLimit, uint64_t(16384) * 16384);
    struct Case {
        uint64_t limit;
        bool accepted;
    } cases[] = {{defaultLimit, true}, {64 * 48, true}, {64 * 48 - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Image::setMaxPixelCount(c.limit);
        Image* image = new Image();
        EXPECT_EQ(image->initWithImageData(jpeg.data(), ssize_t(jpeg.size())), c.accepted);
        image->release();
    }
    Image::setMaxPixelCount(defaultLimit);
}

TEST(HostileInputReplay, SharedStringsInABinaryPlistAreCappedInBytes) {
    // 700 x 700 references to one 2000-byte string: far past the decoded-size cap.
    const std::vector<unsigned char> bytes = readFuzzFixture("plist/plist-1.bin");
    Value root;
    EXPECT_FALSE(PropertyList::parse(bytes.data(), bytes.size(), root));
}

TEST(HostileInputReplay, ATextWithNulIsNeverWrittenAsXml) {
    const std::vector<unsigned char> bytes = readFuzzFixture("plist_roundtrip/plist_roundtrip-1.bin");
    Value root;
    ASSERT_TRUE(PropertyList::parse(bytes.data(), bytes.size(), root));
    ASSERT_EQ(root.getType(), Value::Type::MAP);

    std::string xml = "untouched";
    EXPECT_FALSE(PropertyList::serialize(root, PropertyList::Format::XML, xml));
    // The binary form carries the NUL and reads back whole.
    std::string binary;
    ASSERT_TRUE(PropertyList::serialize(root, PropertyList::Format::Binary, binary));
    Value back;
    ASSERT_TRUE(PropertyList::parse(reinterpret_cast<const unsigned char*>(binary.data()), binary.size(), back));
    EXPECT_EQ(back, root);

    // Saving through the file utilities fails and leaves no file behind.
    talvik2d::FileUtils* files = talvik2d::FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    const std::string path = scratchPath("nul.plist");
    EXPECT_FALSE(files->writeValueMapToFile(root.asValueMap(), path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
