// Writing texture pixels: 32-bit colours, raw bytes, read-back of the current target (over the
// recording device: the OpenGL device does not read back into images yet), and what scripts do to
// a whole texture (apply with mip rebuilding, resize, compress).

#include <gtest/gtest.h>

#include <squish.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

std::vector<ColorRGBA32> Ramp(int count)
{
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < count; ++i)
        colors.emplace_back(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                            static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7));
    return colors;
}

TEST_F(TextureTest, SetPixels32ConvertsIntoTheLevelAndChecksTheCount)
{
    Texture2D* texture = MakeTexture(4, 2, 3, {}, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    const std::vector<ColorRGBA32> colors = Ramp(8);
    texture->SetPixels32(0, colors.data(), 8);
    const std::uint8_t* level0 = texture->GetImageData()->GetLevelData(0, 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(level0[i * 3], colors[i].r);
        EXPECT_EQ(level0[i * 3 + 1], colors[i].g);
        EXPECT_EQ(level0[i * 3 + 2], colors[i].b);
    }
    // Level 1 is 2 x 1.
    texture->SetPixels32(1, colors.data(), 2);
    EXPECT_EQ(texture->GetImageData()->GetLevelData(0, 1)[3], colors[1].r);
    LogCapture log;
    texture->SetPixels32(1, colors.data(), 3);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array"});
}

TEST_F(TextureTest, SetPixels32BlockMustLieInsideTheLevel)
{
    Texture2D* texture = MakeTexture(64, 4, 4, std::vector<std::uint8_t>(64 * 4 * 4, 0));
    ASSERT_NE(texture, nullptr);
    const std::vector<ColorRGBA32> colors = Ramp(16);
    {
        LogCapture log;
        texture->SetPixels32Block(60, 0, 8, 2, colors.data(), 0);
        texture->SetPixels32Block(-1, 0, 2, 2, colors.data(), 0);
        texture->SetPixels32Block(0, 3, 2, 2, colors.data(), 0);
        EXPECT_EQ(log.Entries().size(), 3u);
        for (const std::string& message : Messages(log))
            EXPECT_EQ(message, "SetPixels32 called with invalid number of pixels in the array");
        texture->SetPixels32Block(0, 0, 0, 2, colors.data(), 0);
        EXPECT_EQ(log.Entries().size(), 3u);
    }
    EXPECT_EQ(texture->GetImageData()->GetLevelData(0, 0)[60 * 4], 0);
    texture->SetPixels32Block(56, 2, 8, 2, colors.data(), 0);
    const std::uint8_t* pixels = texture->GetImageData()->GetLevelData(0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[((2 + y) * 64 + 56 + x) * 4 + 3], colors[y * 8 + x].a);
    EXPECT_EQ(pixels[(2 * 64 + 55) * 4 + 3], 0);
}

TEST_F(TextureTest, WritersLeaveASharedBlockUntouched)
{
    Texture2D* texture = MakeTexture(2, 2, 4, std::vector<std::uint8_t>(16, 9));
    ASSERT_NE(texture, nullptr);
    SharedTextureData* shared = texture->GetImageData();
    shared->AddRef();
    const std::vector<ColorRGBA32> colors = Ramp(4);
    texture->SetPixels32(0, colors.data(), 4);
    EXPECT_EQ(shared->GetData()[0], 9);
    EXPECT_NE(texture->GetImageData(), shared);
    shared->Release();
}

TEST_F(TextureTest, LoadRawTextureDataTakesExactlyOneImage)
{
    Texture2D* texture = MakeTexture(2, 2, 1, {1, 2, 3, 4});
    ASSERT_NE(texture, nullptr);
    const std::vector<std::uint8_t> few = {9, 9, 9};
    EXPECT_FALSE(texture->LoadRawTextureData(few.data(), few.size()));
    EXPECT_EQ(texture->GetImageData()->GetData()[0], 1);
    const std::vector<std::uint8_t> many = {5, 6, 7, 8, 42, 43};
    EXPECT_TRUE(texture->LoadRawTextureData(many.data(), many.size()));
    const std::uint8_t* data = texture->GetImageData()->GetData();
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 4), (std::vector<std::uint8_t>{5, 6, 7, 8}));
    Texture2D* empty = Produce<Texture2D>();
    EXPECT_FALSE(empty->LoadRawTextureData(many.data(), many.size()));
}

class ReadPixelsTest : public TextureTest
{
protected:
    Texture2D* MakeTarget(int width, int height)
    {
        m_Device->targetWidth = width;
        m_Device->targetHeight = height;
        m_Device->target.resize(static_cast<std::size_t>(width) * height * 4);
        for (int i = 0; i < width * height; ++i)
        {
            m_Device->target[i * 4] = static_cast<std::uint8_t>(i % width);
            m_Device->target[i * 4 + 1] = static_cast<std::uint8_t>(i / width);
            m_Device->target[i * 4 + 2] = 7;
            m_Device->target[i * 4 + 3] = 255;
        }
        return MakeTexture(64, 8, 4, std::vector<std::uint8_t>(64 * 8 * 4, 0));
    }
};

TEST_F(ReadPixelsTest, SourceAndDestinationAreClippedToTheTexture)
{
    Texture2D* texture = MakeTarget(128, 16);
    ASSERT_NE(texture, nullptr);
    texture->ReadPixels(0, -10, 0, 100, 4, 0, 0, false, false);
    ASSERT_EQ(m_Device->readbacks.size(), 1u);
    const RecordingGfxDevice::Readback& r = m_Device->readbacks[0];
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 4);
    const std::uint8_t* pixels = texture->GetImageData()->GetLevelData(0, 0);
    EXPECT_EQ(pixels[63 * 4], 63);
    EXPECT_EQ(pixels[(3 * 64 + 5) * 4 + 1], 3);
    // A destination near the edge cuts the width and height.
    texture->ReadPixels(0, 0, 0, 50, 50, 40, 6, false, false);
    EXPECT_EQ(m_Device->readbacks.back().width, 24);
    EXPECT_EQ(m_Device->readbacks.back().height, 2);
}

TEST_F(ReadPixelsTest, RefusalsByExample)
{
    Texture2D* texture = MakeTarget(64, 8);
    ASSERT_NE(texture, nullptr);
    const struct
    {
        int image, sx, sy, w, h, dx, dy;
        const char* message;
    } cases[] = {
        {0, 0, 0, 4, 4, 64, 0, "Trying to read pixels out of bounds"},
        {0, 0, 0, 4, 4, -1, 0, "Trying to read pixels out of bounds"},
        {0, 0, 0, 4, 4, 0, 8, "Trying to read pixels out of bounds"},
        {0, 0, 0, -4, 4, 0, 0, "Negative read pixels rectangle width|height"},
        {1, 0, 0, 4, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        texture->ReadPixels(c.image, c.sx, c.sy, c.w, c.h, c.dx, c.dy, false, false);
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(m_Device->readbacks.empty());
    // A source wholly left of the target reads nothing.
    texture->ReadPixels(0, -10, 0, 5, 4, 0, 0, false, false);
    EXPECT_TRUE(m_Device->readbacks.empty());
    Texture2D* alpha = MakeTexture(4, 4, 1, {});
    LogCapture log;
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Unsupported texture format for ReadPixels - needs to be RGBA32, "
                                                      "ARGB32, RGB24, RGBAFloat or RGBAHalf"});
    m_Device->renderingToBackBuffer = true;
    LogCapture outside;
    texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(Messages(outside), std::vector<std::string>{"ReadPixels was called to read pixels from system frame "
                                                          "buffer, while not inside drawing frame."});
    EXPECT_EQ(m_Device->readbacks.size(), 1u);
}

TEST_F(ReadPixelsTest, FlipTurnsOnlyTheWrittenRectangleAndMipsRebuild)
{
    Texture2D* texture = MakeTarget(64, 8);
    ASSERT_NE(texture, nullptr);
    texture->ReadPixels(0, 0, 0, 4, 3, 2, 1, true, false);
    const std::uint8_t* pixels = texture->GetImageData()->GetLevelData(0, 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(pixels[((1 + y) * 64 + 2) * 4 + 1], 2 - y) << y;
    EXPECT_EQ(pixels[(0 * 64 + 2) * 4 + 2], 0);
    EXPECT_EQ(pixels[(4 * 64 + 2) * 4 + 2], 0);

    Texture2D* mipped = MakeTexture(4, 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0), kTextureCreateMipmaps);
    ASSERT_NE(mipped, nullptr);
    mipped->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, true);
    // Level 1 pixel 0 averages target pixels (0..1, 0..1): red (0 + 1) / 2 truncated twice.
    const std::uint8_t* level1 = mipped->GetImageData()->GetLevelData(0, 1);
    EXPECT_EQ(level1[1], 0);
    EXPECT_EQ(level1[2], 7);
    EXPECT_EQ(level1[4 + 0], 2); // pixels 2, 3: (2 + 3) / 2
    const std::uint8_t* level2 = mipped->GetImageData()->GetLevelData(0, 2);
    EXPECT_EQ(level2[2], 7);
}

TEST_F(TextureTest, ApplyRebuildsMipsOfUncompressedTexturesOnly)
{
    std::vector<std::uint8_t> pixels(4 * 4 + 2 * 2 + 1, 0);
    for (int i = 0; i < 16; ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 16);
    Texture2D* texture = MakeTexture(4, 4, 1, pixels, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetImageData()->GetMipCount(), 3);
    texture->Apply(true, false);
    const std::uint8_t* level1 = texture->GetImageData()->GetLevelData(0, 1);
    EXPECT_EQ(level1[0], (((0 + 16) / 2) + ((64 + 80) / 2)) / 2);
    ASSERT_FALSE(m_Device->uploads.empty());
    // The upload holds the rebuilt level.
    EXPECT_EQ(m_Device->uploads.back().bytes[16], level1[0]);

    std::vector<std::uint8_t> dxt(16 + 16 + 16, 0x33);
    Texture2D* compressed = MakeTexture(8, 8, 12, {}, kTextureCreateMipmaps);
    ASSERT_NE(compressed, nullptr);
    LogCapture log;
    compressed->Apply(true, false);
    EXPECT_TRUE(log.Entries().empty());
    compressed->RebuildMipmaps();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});

    // Giving the pixels up makes later reads fail as not readable.
    texture->Apply(false, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetImageData(), nullptr);
    LogCapture later;
    texture->GetPixel(0, 0, 0);
    ASSERT_EQ(later.Entries().size(), 1u);
    EXPECT_NE(later.Entries()[0].message.find("is not readable"), std::string::npos);
}

TEST_F(TextureTest, ResizeRefusesCompressedFormatsAndKeepsNoPixels)
{
    Texture2D* texture = MakeTexture(8, 8, 4, std::vector<std::uint8_t>(8 * 8 * 4, 1));
    ASSERT_NE(texture, nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(texture->Resize(64, 64, 10, 0));
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Can't resize to a compressed texture format"});
    }
    ASSERT_TRUE(texture->Resize(64, 64, 4, kTextureCreateMipmaps));
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetImageData()->GetMipCount(), 7);
    EXPECT_EQ(texture->GetImageData()->GetData()[0], 0xCD);
    texture->SetIsReadable(false);
    LogCapture log;
    EXPECT_FALSE(texture->Resize(8, 8, 4, 0));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Texture is not readable."});
}

TEST_F(TextureTest, CompressPicksDXT5ForAlphaAndDecodesCloseToTheSource)
{
    const struct
    {
        TextureFormat format;
        TextureFormat expected;
    } cases[] = {{3, 10}, {4, 12}, {5, 12}};
    for (const auto& c : cases)
    {
        const int bpp = TextureFormatBytesPerPixel(c.format);
        std::vector<std::uint8_t> pixels(16 * 16 * bpp);
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < bpp; ++b)
                pixels[i * bpp + b] = static_cast<std::uint8_t>((i % 16) * 16 + b * 8);
        Texture2D* texture = MakeTexture(16, 16, c.format, pixels, kTextureCreateMipmaps);
        ASSERT_NE(texture, nullptr);
        std::vector<ColorRGBA32> before(256);
        ASSERT_TRUE(texture->GetPixels32(0, before.data(), 256));
        const std::size_t uploads = m_Device->uploads.size();
        texture->Compress(true);
        ASSERT_NE(texture->GetImageData(), nullptr);
        EXPECT_EQ(texture->GetImageData()->GetFormat(), c.expected);
        EXPECT_EQ(texture->GetImageData()->GetMipCount(), 5);
        EXPECT_GT(m_Device->uploads.size(), uploads);
        std::vector<std::uint8_t> decoded(256 * 4);
        squish::DecompressImage(decoded.data(), 16, 16, texture->GetImageData()->GetData(),
                                c.expected == 12 ? squish::kDxt5 : squish::kDxt1);
        for (int i = 0; i < 256; ++i)
        {
            EXPECT_NEAR(decoded[i * 4], before[i].r, 24) << c.format << " " << i;
            EXPECT_NEAR(decoded[i * 4 + 3], before[i].a, c.expected == 12 ? 24 : 0) << c.format << " " << i;
        }
    }
}

TEST_F(TextureTest, CompressLeavesCompressedTexturesAndDevicesWithoutDXT5Alone)
{
    Texture2D* compressed = MakeTexture(8, 8, 10, {});
    Texture2D* plain = MakeTexture(8, 8, 4, std::vector<std::uint8_t>(8 * 8 * 4, 5));
    ASSERT_NE(compressed, nullptr);
    ASSERT_NE(plain, nullptr);
    LogCapture log;
    compressed->Compress(false);
    EXPECT_EQ(compressed->GetImageData()->GetFormat(), 10);
    GetGraphicsCaps()->sampledFormatTable[12] = false;
    plain->Compress(false);
    EXPECT_EQ(plain->GetImageData()->GetFormat(), 4);
    EXPECT_TRUE(log.Entries().empty());
    plain->SetIsReadable(false);
    plain->Compress(false);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("is not readable, Compress will not work"), std::string::npos);
}
} // namespace

namespace
{
// A DXT5 texture made from an RGBA32 one with Compress, decoded by libsquish for the reference.
TEST_F(TextureTest, GetPixels32DecodesCompressedLevelsWholeBlocksAtATime)
{
    const struct
    {
        int size;
        int level;
        int width; // of what GetPixels32 yields
    } cases[] = {{6, 0, 6}, {16, 4, 4}, {16, 0, 16}, {16, 2, 4}};
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.size) * c.size * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
        Texture2D* texture = MakeTexture(c.size, c.size, 4, pixels, kTextureCreateMipmaps);
        ASSERT_NE(texture, nullptr);
        texture->Compress(false);
        ASSERT_EQ(texture->GetImageData()->GetFormat(), 12);
        const int needed = c.width * c.width;
        std::vector<ColorRGBA32> colors(static_cast<std::size_t>(needed) + 1, ColorRGBA32(1, 2, 3, 4));
        {
            LogCapture log;
            EXPECT_FALSE(texture->GetPixels32(c.level, colors.data(), needed - 1));
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message,
                      FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                   needed - 1, c.width, c.width)
                          .c_str());
        }
        ASSERT_TRUE(texture->GetPixels32(c.level, colors.data(), needed)) << c.size << " " << c.level;
        EXPECT_EQ(colors[needed].r, 1) << "wrote past the pixels";
        const int levelSize = std::max(1, c.size >> c.level);
        const int blocksWide = (levelSize + 3) / 4;
        std::vector<std::uint8_t> reference(static_cast<std::size_t>(blocksWide) * 4 * blocksWide * 4 * 4);
        const std::uint8_t* levelBlocks = texture->GetImageData()->GetLevelData(0, c.level);
        squish::DecompressImage(reference.data(), blocksWide * 4, blocksWide * 4, levelBlocks, squish::kDxt5);
        for (int y = 0; y < c.width; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const std::uint8_t* expected = &reference[(static_cast<std::size_t>(y) * blocksWide * 4 + x) * 4];
                const ColorRGBA32& got = colors[static_cast<std::size_t>(y) * c.width + x];
                // libsquish truncates the interpolated alpha values where ours round.
                ASSERT_NEAR(got.a, expected[3], 1) << c.size << " " << x << "," << y;
                ASSERT_NEAR(got.r, expected[0], 1) << c.size << " " << x << "," << y;
            }
    }
}
} // namespace
