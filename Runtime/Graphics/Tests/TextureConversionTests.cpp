// Texture conversion on the OpenGL device over llvmpipe: an RGBA32 texture converted into half
// floats (with the destination's mips generated on the device), a cube map converted face by face
// through a "Hidden/ConvertTexture" shader of the test's own, one cube face into one element of a
// cube-map array, and the refusals, each the first failed check, with nothing taken from the pool.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/TextureConversion.h"
#include "Runtime/Graphics/Tests/TextureConversionPixelFixture.h"
#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using namespace convtest;

TEST_F(TextureConversionTest, AnRGBA32TextureBecomesHalfFloatsWithItsMipsMadeOnTheDevice)
{
    MakeBlitShaders();
    Texture2D* source = MakeTexture(4, 4);
    ASSERT_NE(source, nullptr);
    Texture2D* destination = MakeDestination(4, kTexFormatRGBAHalf, kTextureCreateMipmaps);
    ASSERT_NE(destination, nullptr);
    ASSERT_EQ(destination->CountMipmaps(), 3);
    LogCapture log;
    ASSERT_TRUE(ConvertTextureFull(source, destination));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the temporary went back to the pool";
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the back buffer is bound again";

    const std::vector<float> level0 = ReadLevel<float>(*destination, 0, 64, GL_FLOAT);
    ASSERT_EQ(level0.size(), 64u);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const guitest::Pixel texel = Texel(x, y);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(level0[(y * 4 + x) * 4 + c], texel[c] / 255.0f, 1e-3f);
        }
    }
    // Level 1 is the device's 2 x 2 reduction: the mean of each 2 x 2 block of level 0.
    const std::vector<float> level1 = ReadLevel<float>(*destination, 1, 16, GL_FLOAT);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 2; ++x)
        {
            const float mean = (Texel(2 * x, 2 * y)[0] + Texel(2 * x + 1, 2 * y)[0] + Texel(2 * x, 2 * y + 1)[0] +
                                Texel(2 * x + 1, 2 * y + 1)[0]) /
                               (4.0f * 255.0f);
            EXPECT_NEAR(level1[(y * 2 + x) * 4], mean, 2e-3f) << x << ", " << y;
        }
    }
}

TEST_F(TextureConversionTest, ACubeIsDrawnFaceByFaceIntoACubeOfAnotherFormat)
{
    MakeBlitShaders();
    Cubemap* source = MakeSourceCube();
    ASSERT_NE(source, nullptr);
    Cubemap* destination = Produce<Cubemap>();
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(destination->InitTexture(4, 4, kTexFormatRGBAHalf, 0));
    destination->SetColorSpaceNoApply(0);
    destination->Apply(false, false);
    LogCapture log;
    ASSERT_TRUE(ConvertTextureFull(source, destination));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<float> texels =
            ReadLevel<float>(*destination, 0, 64, GL_FLOAT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        ASSERT_EQ(texels.size(), 64u);
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_NEAR(texels[i * 4 + 0], FaceRed(face) / 255.0f, 1e-3f) << "texel " << i;
            ASSERT_NEAR(texels[i * 4 + 1], FaceGreen(face) / 255.0f, 1e-3f) << "texel " << i;
        }
    }
}

TEST_F(TextureConversionTest, OneCubeFaceGoesIntoOneElementOfACubeArray)
{
    MakeBlitShaders();
    Cubemap* source = MakeSourceCube();
    ASSERT_NE(source, nullptr);
    CubemapArray* destination = Produce<CubemapArray>();
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(destination->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    destination->AwakeFromLoad(0);
    ASSERT_NE(NativeTextureMap::Find(destination->GetTextureID()), nullptr);
    LogCapture log;
    // Face 3 (-Y) of the cube into element 8: face 2 of the second cube of the array.
    ASSERT_TRUE(ConvertTextureElement(source, 3, destination, 8));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    const std::vector<std::uint8_t> layers =
        ReadLevel<std::uint8_t>(*destination, 0, 12 * 64, GL_UNSIGNED_BYTE);
    ASSERT_EQ(layers.size(), 12u * 64u);
    for (int element = 0; element < 12; ++element)
    {
        SCOPED_TRACE(element);
        const std::uint8_t* texel = layers.data() + element * 64;
        if (element == 8)
        {
            EXPECT_EQ(texel[0], FaceRed(3));
            EXPECT_EQ(texel[1], FaceGreen(3));
            EXPECT_EQ(texel[2], 60);
        }
        else
        {
            EXPECT_EQ(texel[0], 0xFF) << "the array's own pixels stay";
        }
    }
}

TEST_F(TextureConversionTest, RefusalsReportTheFirstFailedCheckAndTakeNothingFromThePool)
{
    Texture2D* plain = MakeTexture(4, 4);
    ASSERT_NE(plain, nullptr);
    Cubemap* cube = MakeSourceCube();
    ASSERT_NE(cube, nullptr);
    Texture2D* alpha = MakeDestination(4, kTexFormatAlpha8, 0);
    Texture2D* half = MakeDestination(4, kTexFormatRGBAHalf, 0);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(half, nullptr);
    auto* target = Produce<RenderTexture>();
    ASSERT_NE(target, nullptr);
    target->AwakeFromLoad(0);

    // Without the shaders: the cube cannot be drawn, nor can the default blit.
    {
        LogCapture log;
        EXPECT_FALSE(ConvertTextureFull(plain, half));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unable to use Blit. Shader is not yet initialized!"});
    }
    MakeBlitShaders();

    const std::string unsupported = " This is likely because the device does not support this format as a "
                                    "rendertarget format.";
    const struct
    {
        const char* what;
        bool full;
        Texture* source;
        int sourceElement;
        Texture* destination;
        int destinationElement;
        int copySupport;
        bool halfRenderable;
        std::string message;
    } cases[] = {
        {"no copies into textures", true, nullptr, 0, nullptr, 0, 15, true,
         "Graphics.ConvertTexture is not supported on the target device."},
        {"a render texture destination", false, plain, 0, target, 0, 31, true,
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
        {"no source", true, nullptr, 0, half, 0, 31, true, "Graphics.CopyTexture called with null source texture"},
        {"no destination", false, plain, 0, nullptr, 0, 31, true,
         "Graphics.CopyTexture called with null destination texture"},
        {"a cube into a 2-D texture", true, cube, 0, half, 0, 31, true,
         "Graphics.ConvertTexture called with mismatched texture types (src=4 dst=2)"},
        {"a face into a 2-D texture", false, cube, 3, half, 0, 31, true,
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=4 dst=2)"},
        {"an element the source lacks", false, plain, 1, half, 0, 31, true,
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {"a format without a render format", true, plain, 0, alpha, 0, 31, true,
         "Unsupported destination format in Graphics.ConvertTexture (1)." + unsupported},
        {"a render format the device lacks", true, plain, 0, half, 0, 31, false,
         "Unsupported destination format in Graphics.ConvertTexture (17)." + unsupported},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps()->copyTextureSupport = c.copySupport;
        GetGraphicsCaps()->renderFormatTable[2] = c.halfRenderable;
        LogCapture log;
        const bool converted = c.full ? ConvertTextureFull(c.source, c.destination)
                                      : ConvertTextureElement(c.source, c.sourceElement, c.destination,
                                                              c.destinationElement);
        EXPECT_FALSE(converted);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    }
}
} // namespace
