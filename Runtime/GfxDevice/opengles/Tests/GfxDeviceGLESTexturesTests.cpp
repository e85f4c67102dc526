// Textures of the OpenGL device on llvmpipe: every dimension uploads its whole mip chain and GL
// gives the same bytes back (glGetTexImage), sampler state reaches the texture object, deletion
// frees the units that held it, and copies check their formats.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTexelSampling.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr int kRGBA8 = 8;
constexpr int kDXT1 = 90; // GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8 bytes a block

// Bytes of a mip chain of RGBA8 levels, each byte distinct from its neighbours.
std::vector<std::uint8_t> Pattern(std::size_t size, int seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 31 + 1);
    return bytes;
}

std::size_t ChainSize(int width, int height, int depth, int mips)
{
    std::size_t size = 0;
    for (int mip = 0; mip < mips; ++mip)
        size += static_cast<std::size_t>(std::max(width >> mip, 1)) * std::max(height >> mip, 1) *
                std::max(depth >> mip, 1) * 4;
    return size;
}

class GfxDeviceGLESTexturesTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        m_GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(SDL_GL_GetProcAddress("glGetTexImage"));
        m_BindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
        m_GetTexParameteriv =
            reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
        m_IsTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(SDL_GL_GetProcAddress("glIsTexture"));
    }

    const TextureInfoGLES* Record(TextureID texture)
    {
        return static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
    }

    // Level mip of the texture (of one face for cube maps) as GL holds it; the device's cached
    // bindings are forgotten afterwards.
    std::vector<std::uint8_t> ReadLevel(TextureID texture, GLenum imageTarget, int mip, std::size_t size)
    {
        const TextureInfoGLES* info = Record(texture);
        std::vector<std::uint8_t> bytes(size, 0xCD);
        if (info == nullptr)
            return {};
        m_BindTexture(info->target, info->name);
        m_GetTexImage(imageTarget, mip, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return bytes;
    }

    GLint Parameter(TextureID texture, GLenum name)
    {
        const TextureInfoGLES* info = Record(texture);
        GLint value = -1;
        m_BindTexture(info->target, info->name);
        m_GetTexParameteriv(info->target, name, &value);
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return value;
    }

    PFNGLGETTEXIMAGEPROC m_GetTexImage = nullptr;
    PFNGLBINDTEXTUREPROC m_BindTexture = nullptr;
    PFNGLGETTEXPARAMETERIVPROC m_GetTexParameteriv = nullptr;
    PFNGLISTEXTUREPROC m_IsTexture = nullptr;
};

TEST_F(GfxDeviceGLESTexturesTest, EveryDimensionUploadsItsMipChainAndReadsBackUnchanged)
{
    struct Case
    {
        const char* name;
        GLenum target;
        int width, height;
        int slices; // faces or layers, each with its whole chain
        int depth;  // of 3D textures
        int mips;
    };
    const Case cases[] = {
        {"2D", GL_TEXTURE_2D, 8, 4, 1, 1, 4},
        {"cube", GL_TEXTURE_CUBE_MAP, 4, 4, 6, 1, 3},
        {"3D", GL_TEXTURE_3D, 4, 4, 1, 4, 3},
        {"2D array", GL_TEXTURE_2D_ARRAY, 4, 2, 3, 1, 3},
        {"cube array", GL_TEXTURE_CUBE_MAP_ARRAY, 4, 4, 12, 1, 3},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const TextureID texture = m_Device->CreateTextureID();
        const std::size_t sliceSize = ChainSize(test.width, test.height, test.depth, test.mips);
        const std::vector<std::uint8_t> data = Pattern(sliceSize * test.slices, static_cast<int>(texture));
        switch (test.target)
        {
        case GL_TEXTURE_2D:
            m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), test.width, test.height,
                                      kRGBA8, test.mips, 0, 0);
            break;
        case GL_TEXTURE_CUBE_MAP:
            m_Device->UploadTextureCube(texture, data.data(), data.size(), sliceSize, test.width, kRGBA8,
                                        test.mips, 0);
            break;
        case GL_TEXTURE_3D:
            m_Device->UploadTexture3D(texture, data.data(), data.size(), test.width, test.height, test.depth,
                                      kRGBA8, test.mips, 0);
            break;
        case GL_TEXTURE_2D_ARRAY:
            m_Device->UploadTexture2DArray(texture, data.data(), sliceSize, test.width, test.height,
                                           test.slices, kRGBA8, test.mips, 0);
            break;
        default:
            m_Device->UploadTextureCubeArray(texture, data.data(), sliceSize, test.width, test.slices / 6,
                                             kRGBA8, test.mips, 0);
            break;
        }
        const TextureInfoGLES* info = Record(texture);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->target, test.target);
        EXPECT_EQ(info->mipCount, test.mips);
        EXPECT_EQ(info->depth, test.target == GL_TEXTURE_3D ? test.depth : test.slices);
        EXPECT_EQ(info->format, kRGBA8);

        for (int mip = 0; mip < test.mips; ++mip)
        {
            SCOPED_TRACE(mip);
            const std::size_t levelSize =
                ChainSize(test.width >> mip, test.height >> mip, test.depth >> mip, 1);
            const std::size_t levelOffset = ChainSize(test.width, test.height, test.depth, mip);
            auto expectedLevel = [&](int slice)
            {
                const auto first =
                    data.begin() + static_cast<std::ptrdiff_t>(sliceSize * slice + levelOffset);
                return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(levelSize));
            };
            if (test.target == GL_TEXTURE_CUBE_MAP)
            {
                for (int face = 0; face < 6; ++face)
                    EXPECT_EQ(ReadLevel(texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, mip, levelSize),
                              expectedLevel(face))
                        << "face " << face;
                continue;
            }
            // Arrays give every layer of the level, layer after layer.
            std::vector<std::uint8_t> expected;
            for (int slice = 0; slice < (test.target == GL_TEXTURE_3D ? 1 : test.slices); ++slice)
            {
                const std::vector<std::uint8_t> level = expectedLevel(slice);
                expected.insert(expected.end(), level.begin(), level.end());
            }
            EXPECT_EQ(ReadLevel(texture, test.target, mip, expected.size()), expected);
        }
        m_Device->DeleteTexture(texture);
        EXPECT_EQ(Record(texture), nullptr);
    }
}

TEST_F(GfxDeviceGLESTexturesTest, AnUploadKeepsItsNameAndDataShortOfTheChainStopsWithAnError)
{
    const TextureID texture = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> data = Pattern(ChainSize(4, 4, 1, 3) * 6, 1);
    m_Device->UploadTextureCube(texture, data.data(), data.size(), ChainSize(4, 4, 1, 3), 4, kRGBA8, 3, 0);
    const GLuint name = Record(texture)->name;
    m_Device->UploadTextureCube(texture, data.data(), data.size(), ChainSize(4, 4, 1, 3), 4, kRGBA8, 3, 0);
    EXPECT_EQ(Record(texture)->name, name) << "the same shape again reuses the texture";

    const TextureID shortTexture = m_Device->CreateTextureID();
    LogCapture log;
    // 8x8 with 4 levels needs 340 bytes; 300 end inside level 1.
    const std::vector<std::uint8_t> few = Pattern(300, 2);
    m_Device->UploadTexture2D(shortTexture, kTexDim2D, few.data(), few.size(), 8, 8, kRGBA8, 4, 0, 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("ends before level 1 of slice 0"), std::string::npos)
        << log.Entries()[0].message;
    EXPECT_EQ(ReadLevel(shortTexture, GL_TEXTURE_2D, 0, 256),
              std::vector<std::uint8_t>(few.begin(), few.begin() + 256))
        << "the levels the data holds are uploaded";
    m_Device->DeleteTexture(texture);
    m_Device->DeleteTexture(shortTexture);
}

TEST_F(GfxDeviceGLESTexturesTest, LevelsAreLaidOutByTheFormatTableAndDataGLWouldMisreadIsNotSent)
{
    // Upload data is laid out by the engine's format table. The blue-first 8-bit formats are sent
    // as 8-bit GL data with red and blue swapped when sampled, three bytes a pixel where they have
    // no alpha; packed depth-stencil is sent as GL's packed words. GL must give every level back
    // as it was laid out, at odd sizes too. 24-bit depth is read by GL as 32-bit words: its 3-byte
    // pixels cannot be sent, and saying so beats GL reading past them.
    struct Case
    {
        int format;
        GLenum external;
        GLenum type;
        bool sent;
    };
    const Case cases[] = {
        {67, GL_RGB, GL_BYTE, true},                        // B8G8R8 SNorm, 3 bytes a pixel
        {68, GL_RGBA, GL_BYTE, true},                       // B8G8R8A8 SNorm
        {69, GL_RGB_INTEGER, GL_UNSIGNED_BYTE, true},       // B8G8R8 UInt
        {72, GL_RGBA_INTEGER, GL_BYTE, true},               // B8G8R8A8 SInt
        {85, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true}, // D24 S8, one 32-bit word
        {84, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false},   // D24, 3 bytes a pixel
    };
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    constexpr int kMips = 3; // 5x3, 2x1, 1x1
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.format);
        std::vector<std::size_t> levelSizes;
        std::size_t total = 0;
        for (int mip = 0; mip < kMips; ++mip)
        {
            levelSizes.push_back(static_cast<std::size_t>(
                ComputeVolumeSize(std::max(kWidth >> mip, 1), std::max(kHeight >> mip, 1), 1, test.format)));
            total += levelSizes.back();
        }
        std::vector<std::uint8_t> data = Pattern(total, test.format);
        for (std::uint8_t& byte : data)
            if (byte == 0x80)
                byte = 0x81; // signed normalized -128 reads back as -127
        const TextureID texture = m_Device->CreateTextureID();
        LogCapture log;
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), kWidth, kHeight, test.format,
                                  kMips, 0, 0);
        if (!test.sent)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find("does not match the format's GL form"), std::string::npos)
                << log.Entries()[0].message;
            ASSERT_NE(Record(texture), nullptr);
            EXPECT_NE(Record(texture)->name, 0u) << "the storage is made all the same";
            m_Device->DeleteTexture(texture);
            continue;
        }
        EXPECT_TRUE(log.Entries().empty());
        const TextureInfoGLES* info = Record(texture);
        ASSERT_NE(info, nullptr);
        std::size_t offset = 0;
        for (int mip = 0; mip < kMips; ++mip)
        {
            SCOPED_TRACE(mip);
            std::vector<std::uint8_t> level(levelSizes[static_cast<std::size_t>(mip)], 0xCD);
            m_BindTexture(GL_TEXTURE_2D, info->name);
            m_GetTexImage(GL_TEXTURE_2D, mip, test.external, test.type, level.data());
            m_BindTexture(GL_TEXTURE_2D, 0);
            EXPECT_EQ(level, std::vector<std::uint8_t>(
                                 data.begin() + static_cast<std::ptrdiff_t>(offset),
                                 data.begin() + static_cast<std::ptrdiff_t>(offset + level.size())));
            offset += level.size();
        }
        m_Device->InvalidateState();
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(GfxDeviceGLESTexturesTest, SamplerStateReachesTheTextureAndUnknownDimensionsDoNothing)
{
    const TextureID texture = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> data = Pattern(ChainSize(4, 4, 1, 3), 3);
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), 4, 4, kRGBA8, 3, 0, 0);
    // Bilinear, clamp in u, mirror in v.
    m_Device->SetTextureParams(texture, GfxTextureSamplingParams{kTexDim2D, 1, 1, 2, 0, 0, 0.0f});
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_COMPARE_MODE), GL_NONE);

    for (int dimension : {kTexDimNone, kTexDimAny})
    {
        const TextureID unknown = m_Device->CreateTextureID();
        m_Device->SetTextureParams(unknown, GfxTextureSamplingParams{dimension, 1, 0, 0, 0, 0, 0.0f});
        EXPECT_EQ(Record(unknown), nullptr) << dimension;
    }
    m_Device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESTexturesTest, DeletingATextureFreesTheUnitsThatHeldItAndNativeTexturesStayAlive)
{
    const TextureID texture = m_Device->CreateTextureID();
    const std::uint8_t texel[4] = {9, 8, 7, 6};
    m_Device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, kRGBA8, 1, 0, 0);
    const GLuint name = Record(texture)->name;
    const TextureBinding bindings[] = {{0, -1, texture}, {3, -1, texture}};
    m_Device->SetTextures(kShaderStageFragment, 2, bindings);
    CallLayerGLES& layer = m_Device->GetApi();
    ASSERT_EQ(layer.GetBoundTexture(0), name);
    ASSERT_EQ(layer.GetBoundTexture(3), name);
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(layer.GetBoundTexture(0), 0u);
    EXPECT_EQ(layer.GetBoundTexture(3), 0u);
    EXPECT_EQ(m_IsTexture(name), GL_FALSE);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(texture), nullptr);

    GLuint native = layer.GenTexture();
    layer.BindTextureOnUnit(0, native, GL_TEXTURE_2D);
    const TextureID registered = m_Device->CreateTextureID();
    m_Device->RegisterNativeTexture(registered, native, kTexDimCube);
    EXPECT_EQ(Record(registered)->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m_Device->GetNativeTexturePointer(registered)), native);
    m_Device->UnregisterNativeTexture(registered);
    EXPECT_EQ(Record(registered), nullptr);
    EXPECT_EQ(m_IsTexture(native), GL_TRUE) << "the GL texture is the caller's";
    layer.DeleteTexture(native);
}

TEST_F(GfxDeviceGLESTexturesTest, ANativeTextureGetsTheTargetGLGaveItAmongItsDimensionsCandidates)
{
    // A rectangle texture stands for a second 2D target, which llvmpipe has.
    CallLayerGLES& layer = m_Device->GetApi();
    ASSERT_TRUE(layer.GetTranslationTables().RegisterTextureTarget(kTexDim2D, GL_TEXTURE_RECTANGLE, GL_SAMPLER_2D_RECT));
    GLuint rectangle = layer.GenTexture();
    GLuint flat = layer.GenTexture();
    layer.BindTextureOnUnit(0, rectangle, GL_TEXTURE_RECTANGLE);
    layer.BindTextureOnUnit(0, flat, GL_TEXTURE_2D);
    layer.BindTextureOnUnit(0, 0, GL_TEXTURE_2D);
    const TextureID first = m_Device->CreateTextureID();
    const TextureID second = m_Device->CreateTextureID();
    m_Device->RegisterNativeTexture(first, rectangle, kTexDim2D);
    m_Device->RegisterNativeTexture(second, flat, kTexDim2D);
    EXPECT_EQ(Record(first)->target, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(Record(second)->target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(layer.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Device->UnregisterNativeTexture(first);
    m_Device->UnregisterNativeTexture(second);
    layer.DeleteTexture(rectangle);
    layer.DeleteTexture(flat);
}

TEST_F(GfxDeviceGLESTexturesTest, CopiesMoveEveryLevelAndRefuseOtherBlockSizesOrMissingTextures)
{
    const std::vector<std::uint8_t> data = Pattern(ChainSize(4, 4, 4, 3), 4);
    const TextureID source = m_Device->CreateTextureID();
    const TextureID destination = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> zeros(data.size(), 0);
    m_Device->UploadTexture3D(source, data.data(), data.size(), 4, 4, 4, kRGBA8, 3, 0);
    m_Device->UploadTexture3D(destination, zeros.data(), zeros.size(), 4, 4, 4, kRGBA8, 3, 0);
    m_Device->CopyTexture(source, destination);
    for (int mip = 0; mip < 3; ++mip)
    {
        const std::size_t size = ChainSize(4 >> mip, 4 >> mip, 4 >> mip, 1);
        EXPECT_EQ(ReadLevel(destination, GL_TEXTURE_3D, mip, size),
                  ReadLevel(source, GL_TEXTURE_3D, mip, size))
            << "level " << mip << " with the source's depth";
    }

    const TextureID compressed = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> block(8, 0x55);
    m_Device->UploadTexture2D(compressed, kTexDim2D, block.data(), block.size(), 4, 4, kDXT1, 1, 0, 0);
    const TextureID plain = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> pixels(64, 0x11);
    m_Device->UploadTexture2D(plain, kTexDim2D, pixels.data(), pixels.size(), 4, 4, kRGBA8, 1, 0, 0);
    const TextureID missing = m_Device->CreateTextureID();
    LogCapture log;
    m_Device->CopyTexture(compressed, plain);
    m_Device->CopyTexture(missing, plain);
    m_Device->CopyTextureRegion(plain, 0, 0, 0, 0, 2, 2, missing, 0, 0, 0, 0);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message,
              "Graphics.CopyTexture can only copy between same texture format groups (OpenGL "
              "internal formats: src=33776, blockSize=8 ; dst=32856, blockSize=4)");
    EXPECT_EQ(entries[1].message,
              "Graphics.CopyTexture could not find source GL texture object. Maybe it is a "
              "RenderTexture that is not created yet?");
    EXPECT_EQ(entries[2].message,
              "Graphics.CopyTexture could not find destination GL texture object. Maybe it is "
              "a RenderTexture that is not created yet?");
    EXPECT_EQ(ReadLevel(plain, GL_TEXTURE_2D, 0, 64), pixels) << "a refused copy writes nothing";

    // One element and one level of another texture: the source level's size.
    const TextureID small = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(small, kTexDim2D, zeros.data(), 16, 2, 2, kRGBA8, 1, 0, 0);
    const std::vector<std::uint8_t> chain = Pattern(ChainSize(4, 4, 1, 2), 5);
    m_Device->UploadTexture2D(plain, kTexDim2D, chain.data(), chain.size(), 4, 4, kRGBA8, 2, 0, 0);
    m_Device->CopyTextureElement(plain, 0, 1, 1, small, 0, 0, 1);
    EXPECT_EQ(ReadLevel(small, GL_TEXTURE_2D, 0, 16),
              std::vector<std::uint8_t>(chain.begin() + 64, chain.end()));
    for (TextureID texture : {source, destination, compressed, plain, small})
        m_Device->DeleteTexture(texture);
}
} // namespace

namespace
{
TEST_F(GfxDeviceGLESTexturesTest, ASubImageReplacesItsRectangleOfOneLevel)
{
    const TextureID texture = m_Device->CreateTextureID();
    const std::vector<std::uint8_t> zeros(ChainSize(4, 4, 1, 2), 0);
    m_Device->UploadTexture2D(texture, kTexDim2D, zeros.data(), zeros.size(), 4, 4, kRGBA8, 2, 0, 0);
    const std::vector<std::uint8_t> patch = Pattern(2 * 2 * 4, 6);
    m_Device->UploadTextureSubData2D(texture, patch.data(), patch.size(), 0, 1, 2, 2, 2, kRGBA8);
    std::vector<std::uint8_t> expected(64, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                expected[static_cast<std::size_t>(((y + 2) * 4 + x + 1) * 4 + c)] =
                    patch[static_cast<std::size_t>((y * 2 + x) * 4 + c)];
    EXPECT_EQ(ReadLevel(texture, GL_TEXTURE_2D, 0, 64), expected);
    EXPECT_EQ(ReadLevel(texture, GL_TEXTURE_2D, 1, 16), std::vector<std::uint8_t>(16, 0))
        << "level 1 untouched";

    LogCapture log;
    m_Device->UploadTextureSubData2D(texture, patch.data(), patch.size() - 1, 0, 0, 0, 2, 2, kRGBA8);
    ASSERT_EQ(log.Entries().size(), 1u) << "data smaller than the rectangle is refused";
    EXPECT_EQ(ReadLevel(texture, GL_TEXTURE_2D, 0, 64), expected);
    m_Device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESTexturesTest, FormatsInOtherChannelOrdersSampleInTheirOwnOrder)
{
    // One texel of each format, sampled by a program into an RGBA8 target: the format's red,
    // green, blue and alpha come back as such whatever order the bytes are stored in.
    struct Case
    {
        int format;
        std::vector<std::uint8_t> texel;
        std::vector<std::uint8_t> sampled;
    };
    const Case cases[] = {
        {8, {0xFF, 0x80, 0x10, 0x40}, {0xFF, 0x80, 0x10, 0x40}},  // R8G8B8A8: stored as sampled
        {81, {0x40, 0xFF, 0x80, 0x10}, {0xFF, 0x80, 0x10, 0x40}}, // A8R8G8B8 (ARGB32)
        {66, {0x10, 0x80, 0xFF, 0x40}, {0xFF, 0x80, 0x10, 0x40}}, // B8G8R8A8 (BGRA32)
        {65, {0x10, 0x80, 0xFF}, {0xFF, 0x80, 0x10, 0xFF}},       // B8G8R8
        {61, {0x40}, {0x00, 0x00, 0x00, 0x40}},                   // A8: alpha only
        {73, {0x00, 0xF8}, {0x00, 0x00, 0xFF, 0xFF}},             // B5G6R5: the top five bits blue
        {63, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00, 0xFF}},       // B8G8R8 sRGB
        {64, {0x00, 0xFF, 0xFF, 0x40}, {0xFF, 0xFF, 0x00, 0x40}}, // B8G8R8A8 sRGB: alpha stays linear
        {68, {0x00, 0x00, 0x7F, 0x7F}, {0xFF, 0x00, 0x00, 0xFF}}, // B8G8R8A8 signed: 127 is 1
        {74, {0x01, 0xF8}, {0x00, 0x00, 0xFF, 0xFF}},             // B5G5R5A1: blue on top, alpha bit 0
        {76, {0x00, 0x00, 0xF0, 0xFF}, {0xFF, 0x00, 0x00, 0xFF}}, // A2R10G10B10: red in bits 20-29
    };
    TexelFetchProgram sampler(*m_Device);
    ASSERT_TRUE(sampler.IsSupported());
    ASSERT_TRUE(m_Device->GetApi().GetCapabilities().glHasTextureSwizzle);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.format);
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, test.texel.data(), test.texel.size(), 1, 1, test.format, 1,
                                  0, 0);
        EXPECT_EQ(sampler.Sample(texture), test.sampled);
        m_Device->DeleteTexture(texture);
    }
}
} // namespace
