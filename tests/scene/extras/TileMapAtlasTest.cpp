// Tile grids read from TGA images: cell order, texture coordinates, edits and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/TextureAtlas.h"
#include "renderer/TexturedVertex.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/ExtrasTestSupport.h"
#include "scene/extras/TileMapAtlas.h"

using namespace talvik2d;
using namespace extrastest;

namespace {

// An uncompressed true-colour TGA; cells are given bottom row first as red values (green = 7 * red).
std::string tgaOf(int w, int h, const std::vector<int>& reds, int bits = 24) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(w);
    out[14] = static_cast<char>(h);
    out[16] = static_cast<char>(bits);
    for (int r : reds) {
        out += static_cast<char>(0);     // blue
        out += static_cast<char>(r * 7); // green
        out += static_cast<char>(r);     // red
        if (bits == 32) out += static_cast<char>(255);
    }
    return out;
}

class TileMapAtlasTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        writeBytes("tga/.keep", "");
        sheet = extrasPath("tga/items.png");
        testkit::RgbaImage image = tileSheetImage(128, 16);
        image.height = 64;
        image.pixels.resize(128 * 64 * 4);
        ASSERT_TRUE(testkit::writePng(sheet, image));
    }
    std::string sheet;
};

TEST_F(TileMapAtlasTest, CellsBecomeQuadsColumnByColumn) {
    const std::string map = writeBytes("tga/map.tga", tgaOf(4, 2, {1, 0, 2, 0, 0, 3, 0, 0}));
    TileMapAtlas* atlas = TileMapAtlas::create(sheet, map, 16, 16);
    ASSERT_NE(atlas, nullptr);
    TextureAtlas* quads = atlas->getTextureAtlas();
    ASSERT_EQ(quads->getTotalQuads(), 3);
    EXPECT_TRUE(atlas->getContentSize().equals(Size(64, 32)));
    const VertexQuad* q = quads->getQuads();
    // Cells (0, 0), (1, 1), (2, 0) in that order.
    EXPECT_FLOAT_EQ(q[0].bl.vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(q[1].bl.vertices.x, 16.0f);
    EXPECT_FLOAT_EQ(q[1].bl.vertices.y, 16.0f);
    EXPECT_FLOAT_EQ(q[2].bl.vertices.x, 32.0f);
    EXPECT_FLOAT_EQ(q[2].tr.vertices.y, 16.0f);
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 1)).g, 21);

    // Red 9 with 8 items per row: column 1, row 1.
    atlas->setTile(Rgb8Color(9, 0, 0), Vec2(2, 0));
    EXPECT_FLOAT_EQ(q[2].tl.texCoords.u, 0.125f);
    EXPECT_FLOAT_EQ(q[2].tr.texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(q[2].tl.texCoords.v, 0.25f);
    EXPECT_FLOAT_EQ(q[2].bl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(q[0].tr.texCoords.u, 0.25f) << "other cells untouched";
}

TEST_F(TileMapAtlasTest, EditsThatChangeNothing) {
    const std::string map = writeBytes("tga/edit.tga", tgaOf(2, 1, {1, 0}));
    TileMapAtlas* atlas = TileMapAtlas::create(sheet, map, 16, 16);
    ASSERT_NE(atlas, nullptr);
    const VertexQuad before = atlas->getTextureAtlas()->getQuads()[0];
    atlas->setTile(Rgb8Color(5, 0, 0), Vec2(1, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)).r, 0) << "empty cells cannot be filled";
    atlas->setTile(Rgb8Color(5, 0, 0), Vec2(7, 0));
    atlas->setTile(Rgb8Color(5, 0, 0), Vec2(-1, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(9, 9)).r, 0);
    EXPECT_FLOAT_EQ(atlas->getTextureAtlas()->getQuads()[0].tr.texCoords.u, before.tr.texCoords.u);
    // A non-whole position edits its whole cell.
    atlas->setTile(Rgb8Color(2, 0, 0), Vec2(0.5f, 0.25f));
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 2);
    EXPECT_FLOAT_EQ(atlas->getTextureAtlas()->getQuads()[0].tl.texCoords.u, 0.25f);
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 0);
    atlas->setTile(Rgb8Color(3, 0, 0), Vec2(0, 0));
}

TEST_F(TileMapAtlasTest, MapsThatAreRefused) {
    const std::string wide = writeBytes("tga/32bit.tga", tgaOf(2, 1, {1, 1}, 32));
    const std::string shortFile = writeBytes("tga/short.tga", tgaOf(4, 4, {1, 2}));
    EXPECT_EQ(TileMapAtlas::create(sheet, wide, 16, 16), nullptr);
    EXPECT_EQ(TileMapAtlas::create(sheet, shortFile, 16, 16), nullptr);
    EXPECT_EQ(TileMapAtlas::create(sheet, extrasPath("tga/none.tga"), 16, 16), nullptr);
    EXPECT_EQ(TileMapAtlas::create(extrasPath("tga/none.png"), writeBytes("tga/ok.tga", tgaOf(1, 1, {1})), 16, 16),
              nullptr);
}

} // namespace
