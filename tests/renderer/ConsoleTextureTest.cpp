// The console's texture command against the director's real texture cache.
#include <gtest/gtest.h>

#include <string>

#include "device/Image.h"
#include "kit/ConsoleClient.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "director/Console.h"
#include "runtime/Director.h"

namespace {

using namespace talvik2d;

class ConsoleTextureTest : public rendertest::DirectorGLTest {
protected:
    void SetUp() override {
        rendertest::DirectorGLTest::SetUp();
        if (HasFatalFailure()) return;
        director->startAnimation();
        ASSERT_TRUE(socket.connected());
    }
    Texture2D* addTexture(const std::string& key) {
        const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels, sizeof pixels, 2, 2, 8));
        Texture2D* texture = director->getTextureCache()->addImage(image, key);
        image->release();
        return texture;
    }

    testkit::ConsoleClient socket;
};

TEST_F(ConsoleTextureTest, ReportThenFlushEveryTextureEvenOnesInUse) {
    TextureCache* cache = director->getTextureCache();
    Texture2D* inUse = addTexture("in-use");
    ASSERT_NE(inUse, nullptr);
    inUse->retain();
    ASSERT_NE(addTexture("cache-only"), nullptr);
    ASSERT_EQ(cache->getTextureCount(), 2u);

    Console* console = director->getConsole();
    ASSERT_TRUE(console->runCommand("texture", socket.client, ""));
    EXPECT_EQ(socket.received(), "");
    // Taken before the frame: the frame's end drains the autorelease pool, which the counts include.
    const std::string expected = cache->getCachedTextureInfo() + "> ";
    director->mainLoop(1.0f / 60);
    const std::string report = socket.received();
    EXPECT_EQ(report, expected);
    EXPECT_NE(report.find("\"in-use\""), std::string::npos) << report;
    EXPECT_NE(report.find("2 textures"), std::string::npos) << report;

    ASSERT_TRUE(console->runCommand("texture", socket.client, "flush"));
    EXPECT_EQ(cache->getTextureCount(), 2u) << "flushed on the main thread";
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(cache->getTextureForKey("in-use"), nullptr);
    EXPECT_EQ(inUse->getReferenceCount(), 1u) << "the user's reference is all that is left";
    EXPECT_EQ(inUse->getPixelsWide(), 2);
    inUse->release();
    EXPECT_EQ(socket.received(), "");
}

} // namespace
