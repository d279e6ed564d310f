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

#include "ImageFixtures.h"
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
    // claims 65 KB and whose header claims a gigabyte of pixels; progressive JPEGs of 269 bytes saying
    // 16392 x 14416 and 16384 x 16384; a complete WebP of 354 bytes whose frame says 16383 x 16383.
    const char* const files[] = {"image/image-1.bin", "image/image-2.bin",  "image/image-3.bin",
                                 "image/image-4.bin", "image/image-5.bin",  "image/image-6.bin",
                                 "image/image-7.bin", "image/image-8.bin",  "image/image-9.bin",
                                 "image/image-10.bin", "image/image-11.bin"};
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

// A progressive RGB JPEG of a smooth picture with some grain, as a camera or a paint program writes one.
std::vector<unsigned char> progressiveJpeg(int width, int height) {
    imagefixtures::Bytes pixels(size_t(width) * height * 3);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const unsigned noise = (grain >> 16) & 15;
            unsigned char* pixel = pixels.data() + (size_t(y) * width + x) * 3;
            pixel[0] = static_cast<unsigned char>((x * 255 / width + noise) & 255);
            pixel[1] = static_cast<unsigned char>((y * 255 / height + noise) & 255);
            pixel[2] = static_cast<unsigned char>(((x ^ y) >> 4) & 255);
        }
    }
    return imagefixtures::encodeJpeg(width, height, 3, pixels, 85, true);
}

// A flat 1024 x 1024 picture as a progressive 4:4:4 JPEG whose scans each take one component: its DC and AC
// of every component in scans of their own.
std::vector<unsigned char> scanPerComponentJpeg() {
    const int side = 1024;
    const imagefixtures::Bytes pixels(size_t(side) * side * 3, 0x80);
    return imagefixtures::encodeJpeg(side, side, 3, pixels, 75, false, [](jpeg_compress_struct& cinfo) {
        cinfo.optimize_coding = TRUE;
        for (int i = 0; i < 3; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
        static jpeg_scan_info scans[6];
        for (int i = 0; i < 6; ++i) {
            scans[i].comps_in_scan = 1;
            scans[i].component_index[0] = i % 3;
            scans[i].Ss = i < 3 ? 0 : 1;
            scans[i].Se = i < 3 ? 0 : 63;
            scans[i].Ah = scans[i].Al = 0;
        }
        cinfo.scan_info = scans;
        cinfo.num_scans = 6;
    });
}

// The JPEG without the scans of its second and third components (their segments and entropy-coded data).
std::vector<unsigned char> withFirstComponentScansOnly(const std::vector<unsigned char>& jpeg) {
    std::vector<unsigned char> kept(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const unsigned char marker = jpeg[at + 1];
        if (marker == 0xD9) break;
        size_t end = at + 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
        bool keep = true;
        if (marker == 0xDA) {
            // The entropy-coded data runs to the next marker that is neither a stuffed byte nor a restart.
            while (end + 1 < jpeg.size() &&
                   !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
                ++end;
            keep = jpeg[at + 5] == 1; // the first component's id
        }
        if (keep) kept.insert(kept.end(), jpeg.begin() + at, jpeg.begin() + end);
        at = end;
    }
    kept.insert(kept.end(), {0xFF, 0xD9});
    return kept;
}

// A progressive JPEG keeps every block of every component as coefficients from its first scan on, whatever its
// scans hold. A file of under 3 KB within the pixel limit whose scans leave two of its three components out
// (the library decodes it, those two grey) would take 6 MB of coefficients: more than one byte of the file can
// stand for (eight blocks), so it is refused before they are taken. The same file with all its scans loads.
TEST(HostileInputReplay, AProgressiveJpegWhoseCoefficientsPassWhatItsBytesCanHoldIsRefused) {
    const std::vector<unsigned char> whole = scanPerComponentJpeg();
    const std::vector<unsigned char> firstOnly = withFirstComponentScansOnly(whole);
    const size_t coefficients = size_t(3) * 128 * 128 * 64 * 2;
    ASSERT_GE(whole.size(), coefficients / 1024);
    ASSERT_LT(firstOnly.size(), coefficients / 1024);
    for (const auto& c : {std::make_pair(whole, true), std::make_pair(firstOnly, false)}) {
        SCOPED_TRACE(c.first.size());
        Image* image = new Image();
        EXPECT_EQ(image->initWithImageData(c.first.data(), ssize_t(c.first.size())), c.second);
        image->release();
    }
}

TEST(HostileInputReplay, AnHonestLargeImageStillLoads) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int width;
        int height;
    };
    const Case cases[] = {
        {"progressive 4096 x 4096", progressiveJpeg(4096, 4096), 4096, 4096},
        {"progressive 8192 x 64, as wide as the limit allows square", progressiveJpeg(8192, 64), 8192, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageData(c.bytes.data(), ssize_t(c.bytes.size())));
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        EXPECT_EQ(image->getDataLen(), ssize_t(c.width) * c.height * 3);
        image->release();
    }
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

// The frame header of a JPEG says another size; the rest of the file stays as it is.
std::vector<unsigned char> withJpegSize(std::vector<unsigned char> bytes, unsigned width, unsigned height) {
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<unsigned char>(height >> 8);
            bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8);
            bytes[i + 8] = static_cast<unsigned char>(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// The most the heap grew while the image was decoded.
size_t peakGrowthWhileDecoding(const std::vector<unsigned char>& bytes, bool loads = false) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(notePeak, noteFree) != 0;
    EXPECT_TRUE(installed);
    const long long before = s_liveBytes.load();
    s_peakBytes = before;
    s_trackingPeak = true;
    Image* image = new Image();
    EXPECT_EQ(image->initWithImageData(bytes.data(), ssize_t(bytes.size())), loads);
    image->release();
    s_trackingPeak = false;
    return size_t(std::max(0LL, s_peakBytes.load() - before));
}

TEST(HostileInputReplay, NoHeaderClaimReachesTheAllocator) {
    // The decoders check a header's size before the format libraries size their buffers from it, and keep only
    // the rows the data reaches. (image-3 claims a size within the limit; it is refused once its data ends.)
    for (const char* name : {"image/image-2.bin", "image/image-4.bin", "image/image-5.bin", "image/image-6.bin",
                             "image/image-7.bin", "image/image-8.bin", "image/image-9.bin", "image/image-10.bin",
                             "image/image-11.bin"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = imageFixture(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_LT(peakGrowthWhileDecoding(bytes), size_t(64) << 20);
    }
}

TEST(HostileInputReplay, AProgressiveJpegTakesNoMoreThanItsFileCanStandFor) {
    // 269 bytes saying 8000 x 8000, within the pixel limit: the coefficients of every block (192 MB at 4:2:0)
    // would be taken before the first scan.
    const std::vector<unsigned char> claim = withJpegSize(imageFixture("image/image-9.bin"), 8000, 8000);
    EXPECT_LT(peakGrowthWhileDecoding(claim), size_t(64) << 20);
    // An honest file of that kind loads within the budget of one image.
    const std::vector<unsigned char> honest = progressiveJpeg(4096, 4096);
    EXPECT_LT(peakGrowthWhileDecoding(honest, true), size_t(512) << 20);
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
    // 256 MiB as RGBA: with its decoder's own memory one image stays within half a gigabyte.
    EXPECT_EQ(defaultLimit, uint64_t(8192) * 8192);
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
    const std::vector<unsigned char> bytes = readFuzzFixture("plist/plist-roundtrip-1.bin");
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
