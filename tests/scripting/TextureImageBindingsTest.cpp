// The generated texture and image bindings on real images (textures need the shared offscreen GL context):
// formats, the image and text initialisers, and the forms that have no script value and never apply.
#include <gtest/gtest.h>

#include <string>

#include "CoreModuleFixture.h"
#include "kit/GLTestContext.h"
#include "renderer/Texture2D.h"
#include "runtime/Configuration.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

class TextureImageBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        talvik2d::Configuration::getInstance()->gatherGPUInfo();
        _format = talvik2d::Texture2D::getDefaultAlphaPixelFormat();
        GeneratedBindings::SetUp();
        const std::string image = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/sheet.png";
        ASSERT_TRUE(core()->evalString(("var img = new zq.Image(); var loaded = img.initWithImageFile('" + image +
                                        "'); var tex = new zq.Texture2D();")
                                           .c_str()));
    }
    void TearDown() override {
        GeneratedBindings::TearDown();
        talvik2d::Texture2D::setDefaultAlphaPixelFormat(_format);
    }

    talvik2d::Texture2D::PixelFormat _format = talvik2d::Texture2D::PixelFormat::AUTO;
};

TEST_F(TextureImageBindings, FormatsAndInitialisers) {
    EXPECT_EQ(evalToString("[loaded, tex.getPixelFormat(), tex.getStringForFormat(), tex.getBitsPerPixelForFormat(),"
                           " tex.getName(), tex.getShaderProgram(), img.getData(), img.getMipmaps()].join()"),
              "true,0,,0,0,,,");
    EXPECT_EQ(evalToString("var ok = tex.initWithImage(img, 2); var own = tex.getBitsPerPixelForFormat();"
                           "[ok, tex.getStringForFormat(), own, own === tex.getBitsPerPixelForFormat(2),"
                           " tex.getBitsPerPixelForFormat(0), tex.getBitsPerPixelForFormat(-1), tex.getName() > 0,"
                           " JSON.stringify(tex.getContentSize()) === JSON.stringify({width: img.getWidth(),"
                           " height: img.getHeight()})].join()"),
              "true,RGBA8888,32,true,0,0,true,true");
    // The class-wide default: a format the engine lists goes in and comes back.
    EXPECT_EQ(
        evalToString("zq.Texture2D.setDefaultAlphaPixelFormat(8); var d = zq.Texture2D.getDefaultAlphaPixelFormat();"
                     "var t2 = new zq.Texture2D(); [d, t2.initWithImage(img), t2.getStringForFormat()].join()"),
        "8,true,RGBA4444");
    EXPECT_EQ(evalToString("var words = new zq.Texture2D(); [words.initWithString('hi', 'Arial', 16),"
                           " words.getPixelsWide() > 0, new zq.Texture2D().initWithString('hi', {fontName: 'Arial',"
                           " fontSize: 12})].join()"),
              "true,true,true");
}

TEST_F(TextureImageBindings, FormsWithoutAScriptValueNeverApply) {
    const FailureCase cases[] = {
        {"tex.initWithMipmaps(null, 1, 2, 3, 4)", "js_talvik2dx_Texture2D_initWithMipmaps : Error processing arguments",
         true},
        {"tex.initWithMipmaps(null, 1)",
         "js_talvik2dx_Texture2D_initWithMipmaps : wrong number of arguments: 2, was expecting 5", false},
        // The definition's converter reports null itself before the forms run out.
        {"tex.initWithString('hi', null)", "Not a valid JS object", true},
        {"tex.initWithString('hi', 'Arial', 16, {width: 0, height: 0}, 7)",
         "js_talvik2dx_Texture2D_initWithString : wrong number of arguments", false},
        {"tex.initWithImage(img, 99)", "js_talvik2dx_Texture2D_initWithImage : wrong number of arguments", false},
        {"tex.initWithImage({})", "Invalid Native Object", true},
        {"zq.Texture2D.setDefaultAlphaPixelFormat(21)",
         "js_talvik2dx_Texture2D_setDefaultAlphaPixelFormat : Error processing arguments", true},
        {"img.initWithRawData(null, 4, 1, 1, 8)", "js_talvik2dx_Image_initWithRawData : Error processing arguments",
         true},
        {"img.initWithRawData(null, 4, 1, 1)",
         "js_talvik2dx_Image_initWithRawData : wrong number of arguments: 4, was expecting 5", false},
    };
    expectFailures(cases);
    EXPECT_EQ(
        evalToString("zq.Texture2D.getDefaultAlphaPixelFormat() === " + std::to_string(static_cast<int>(_format))),
        "true");
}

} // namespace
