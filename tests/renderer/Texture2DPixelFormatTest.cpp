#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "renderer/Texture2D.h"

using talvik2d::Texture2D;
using PF = Texture2D::PixelFormat;

namespace {

// Scripts and files pass formats as numbers.
TEST(Texture2DPixelFormat, EnumeratorsKeepTheirNumbers) {
    EXPECT_EQ(int(PF::NONE), -1);
    EXPECT_EQ(int(PF::AUTO), 0);
    EXPECT_EQ(int(PF::RGBA8888), 2);
    EXPECT_EQ(int(PF::RGB5A1), 9);
    EXPECT_EQ(int(PF::ETC), 14);
    EXPECT_EQ(int(PF::ATC_INTERPOLATED_ALPHA), 20);
}

TEST(Texture2DPixelFormat, TableHoldsOnlyTheUploadableFormats) {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(table.size(), 13u);
    for (PF missing : {PF::NONE, PF::AUTO, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT3, PF::S3TC_DXT5, PF::ATC_RGB,
                       PF::ATC_EXPLICIT_ALPHA, PF::ATC_INTERPOLATED_ALPHA}) {
        EXPECT_EQ(table.count(missing), 0u) << int(missing);
        EXPECT_EQ(Texture2D::findPixelFormatTraits(missing), nullptr);
    }

    struct Row {
        PF format;
        uint32_t internalFormat, glFormat, type;
        int bpp;
        bool compressed, alpha;
    } rows[] = {
        {PF::BGRA8888, 0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::PVRTC2A, 0x8C03, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, true},
        {PF::PVRTC4, 0x8C00, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, false},
    };
    for (const Row& row : rows) {
        const auto* traits = Texture2D::findPixelFormatTraits(row.format);
        ASSERT_NE(traits, nullptr) << int(row.format);
        EXPECT_EQ(traits, &table.at(row.format));
        EXPECT_EQ(traits->internalFormat, row.internalFormat) << int(row.format);
        EXPECT_EQ(traits->format, row.glFormat) << int(row.format);
        EXPECT_EQ(traits->type, row.type) << int(row.format);
        EXPECT_EQ(traits->bpp, row.bpp) << int(row.format);
        EXPECT_EQ(traits->compressed, row.compressed) << int(row.format);
        EXPECT_EQ(traits->alpha, row.alpha) << int(row.format);
    }
}

// The director sets the default from its configuration when it is made, so within one test process the
// value depends on what ran before: only the setter's effect is checked, and the value put back.
TEST(Texture2DPixelFormat, DefaultAlphaFormatIsSettable) {
    const PF before = Texture2D::getDefaultAlphaPixelFormat();
    for (PF format : {PF::RGBA4444, PF::AUTO, PF::RGB5A1}) {
        Texture2D::setDefaultAlphaPixelFormat(format);
        EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), format);
    }
    Texture2D::setDefaultAlphaPixelFormat(before);
}

} // namespace
