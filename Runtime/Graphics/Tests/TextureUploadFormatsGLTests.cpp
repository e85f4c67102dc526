// Texture pixels uploaded through the texture layer reach OpenGL (llvmpipe, SDL2's offscreen driver)
// in the device format of their texture format and colour space: their texels sample as RGBA
// (stored bytes through the texture's swizzle, as sampling sees them), and only colour space 1
// makes an sRGB texture.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"

namespace
{
constexpr int kSize = 4;

class TextureUploadFormatsGLTest : public GLDeviceTargetsTest
{
protected:
    void SetUp() override
    {
        GLDeviceTargetsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(SDL_GL_GetProcAddress("glGetTexImage"));
        m_GetTexLevelParameteriv =
            reinterpret_cast<PFNGLGETTEXLEVELPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetTexLevelParameteriv"));
        m_BindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
        m_GetTexParameteriv =
            reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
        ASSERT_NE(m_GetTexImage, nullptr);
        ASSERT_NE(m_GetTexParameteriv, nullptr);
        ASSERT_NE(m_GetTexLevelParameteriv, nullptr);
        ASSERT_NE(m_BindTexture, nullptr);
    }

    // Uploads kSize x kSize copies of one pixel's bytes; the texture's id.
    TextureID Upload(TextureFormat format, const std::vector<std::uint8_t>& pixel, int colorSpace)
    {
        m_Pixels.clear();
        for (int i = 0; i < kSize * kSize; ++i)
            m_Pixels.insert(m_Pixels.end(), pixel.begin(), pixel.end());
        TextureUploadData request;
        request.textureID = m_Device->CreateTextureID();
        request.data = m_Pixels.data();
        request.dataSize = m_Pixels.size();
        request.width = kSize;
        request.height = kSize;
        request.format = format;
        request.colorSpace = colorSpace;
        request.device = m_Device;
        EXPECT_TRUE(UploadTexture2DData(request));
        return request.textureID;
    }

    // The first texel of level 0 as a sampler reads it, in RGBA bytes, and the GL internal format.
    std::array<std::uint8_t, 4> FirstTexel(TextureID texture, GLint& internalFormat)
    {
        const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        std::vector<std::uint8_t> bytes(kSize * kSize * 4, 0xCD);
        internalFormat = 0;
        if (record == nullptr)
            return {0xCD, 0xCD, 0xCD, 0xCD};
        m_BindTexture(GL_TEXTURE_2D, record->name);
        m_GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        m_GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        GLint swizzle[4] = {};
        m_GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        m_BindTexture(GL_TEXTURE_2D, 0);
        m_Device->InvalidateState();
        std::array<std::uint8_t, 4> sampled{};
        for (int channel = 0; channel < 4; ++channel)
            sampled[channel] = Swizzled(bytes.data(), swizzle[channel]);
        return sampled;
    }

    static std::uint8_t Swizzled(const std::uint8_t* texel, GLint source)
    {
        switch (source)
        {
        case GL_RED:
            return texel[0];
        case GL_GREEN:
            return texel[1];
        case GL_BLUE:
            return texel[2];
        case GL_ALPHA:
            return texel[3];
        case GL_ONE:
            return 255;
        default:
            return 0;
        }
    }

    std::vector<std::uint8_t> m_Pixels;
    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
    PFNGLGETTEXLEVELPARAMETERIVPROC m_GetTexLevelParameteriv = nullptr;
    PFNGLBINDTEXTUREPROC m_BindTexture = nullptr;
    PFNGLGETTEXPARAMETERIVPROC m_GetTexParameteriv = nullptr;
};

struct UploadCase
{
    const char* name;
    TextureFormat format;
    std::vector<std::uint8_t> pixel;
    int colorSpace;
    GLint internalFormat;
};

TEST_F(TextureUploadFormatsGLTest, ColourSpacesReachGLAsTheirDeviceFormats)
{
    const std::array<std::uint8_t, 4> expected = {10, 20, 30, 40};
    const UploadCase cases[] = {
        {"RGBA32 linear", kTexFormatRGBA32, {10, 20, 30, 40}, 0, GL_RGBA8},
        {"RGBA32 sRGB", kTexFormatRGBA32, {10, 20, 30, 40}, 1, GL_SRGB8_ALPHA8},
    };
    for (const UploadCase& test : cases)
    {
        GLint internalFormat = 0;
        const TextureID texture = Upload(test.format, test.pixel, test.colorSpace);
        EXPECT_EQ(FirstTexel(texture, internalFormat), expected) << test.name;
        EXPECT_EQ(internalFormat, test.internalFormat) << test.name;
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(TextureUploadFormatsGLTest, RGB24GetsAnOpaqueAlphaAndAFormatWithoutSRGBVariantStaysLinear)
{
    GLint internalFormat = 0;
    const TextureID rgb = Upload(kTexFormatRGB24, {10, 20, 30}, 0);
    EXPECT_EQ(FirstTexel(rgb, internalFormat), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(internalFormat, GL_RGB8);
    m_Device->DeleteTexture(rgb);

    // Half floats have no sRGB form: colour space 1 uploads them as they are.
    const TextureID half = Upload(kTexFormatRGBAHalf, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}, 1);
    FirstTexel(half, internalFormat);
    EXPECT_EQ(internalFormat, GL_RGBA16F);
    m_Device->DeleteTexture(half);
}
} // namespace
