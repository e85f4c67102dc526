// Textures whose format the OpenGL context cannot sample (alpha first, sRGB with alpha first and
// float alpha first) go to GL in their fallback format, their pixels converted by the texture
// layer's converter: a shader on llvmpipe reads each texel's own red, green, blue and alpha.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLPixelConversion.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTexelSampling.h"
#include "Runtime/Graphics/Textures/DeviceUploadConversion.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"

namespace
{
class TextureChannelOrdersGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        SetGLPixelConversion(&ConvertPixelsForGLUpload);
    }
    void TearDown() override
    {
        SetGLPixelConversion(nullptr);
        GLDeviceTest::TearDown();
    }

    int RecordedFormat(TextureID texture)
    {
        const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        return record != nullptr ? record->format : -1;
    }
};

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST_F(TextureChannelOrdersGLTest, FormatsTheContextCannotSampleAreConvertedToTheirFallback)
{
    struct Case
    {
        const char* name;
        int format;
        std::vector<std::uint8_t> texel;
        std::vector<std::uint8_t> sampled;
        int uploadedAs;
    };
    const Case cases[] = {
        // Alpha first in sRGB: GL decodes the first three stored channels, so no swizzle reads it.
        {"A8R8G8B8 sRGB", 80, {0x40, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x40}, 4},
        {"A8R8G8B8", 81, {0x40, 0xFF, 0x80, 0x10}, {0xFF, 0x80, 0x10, 0x40}, 8},
        {"A32R32G32B32 float", 82, FloatBytes({0.25f, 1.0f, 0.0f, 1.0f}), {0xFF, 0x00, 0xFF, 0x40}, 52},
    };
    TexelFetchProgram sampler(*m_Device);
    ASSERT_TRUE(sampler.IsSupported());
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, test.texel.data(), test.texel.size(), 1, 1, test.format,
                                  1, 0, 0);
        EXPECT_EQ(RecordedFormat(texture), test.uploadedAs);
        EXPECT_EQ(sampler.Sample(texture), test.sampled);
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(TextureChannelOrdersGLTest, SubImagesAndMipLevelsAreConvertedLikeTheWholeImage)
{
    // A 2 x 2 ARGB texture with a 1 x 1 second level; the sub-image then replaces texel (0, 0).
    const std::vector<std::uint8_t> levels = {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0x12, 0x22,
                                              0x32, 0x42, 0x13, 0x23, 0x33, 0x43, 0x80, 0x90, 0xA0, 0xB0};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, levels.data(), levels.size(), 2, 2, 81, 2, 0, 0);
    TexelFetchProgram sampler(*m_Device);
    ASSERT_TRUE(sampler.IsSupported());
    EXPECT_EQ(sampler.Sample(texture), (std::vector<std::uint8_t>{0x20, 0x30, 0x40, 0x10}));

    const std::vector<std::uint8_t> patch = {0xFF, 0x00, 0x80, 0xFF};
    m_Device->UploadTextureSubData2D(texture, patch.data(), patch.size(), 0, 0, 0, 1, 1, 81);
    EXPECT_EQ(sampler.Sample(texture), (std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(RecordedFormat(texture), 8);
    m_Device->DeleteTexture(texture);
}

TEST_F(TextureChannelOrdersGLTest, AnARGB32TextureInTheLinearColourSpaceSamplesItsOwnColour)
{
    // The texture layer hands the device graphics format 80 for ARGB32 data in colour space 1.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {0x40, 0x00, 0xFF, 0x00});
    TextureUploadData request;
    request.textureID = m_Device->CreateTextureID();
    request.data = pixels.data();
    request.dataSize = pixels.size();
    request.width = 2;
    request.height = 2;
    request.format = kTexFormatARGB32;
    request.colorSpace = 1;
    request.device = m_Device;
    ASSERT_TRUE(UploadTexture2DData(request));
    TexelFetchProgram sampler(*m_Device);
    ASSERT_TRUE(sampler.IsSupported());
    EXPECT_EQ(sampler.Sample(request.textureID), (std::vector<std::uint8_t>{0x00, 0xFF, 0x00, 0x40}));
    m_Device->DeleteTexture(request.textureID);
}
} // namespace
