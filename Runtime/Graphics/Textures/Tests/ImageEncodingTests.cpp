// Encoded textures are read back by the libraries' own decoders and by the command-line tools of
// each format (pngcheck, djpeg, exrheader), so orientation, channel order and settings are checked
// against code other than ours.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <tinyexr.h>

#include "Runtime/Graphics/Image/ImageEncoding.h"
#include "Runtime/Graphics/Textures/ImageConversion.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

namespace
{
using testtools::Bytes;

Bytes ToBytes(const dynamic_array<std::uint8_t>& array)
{
    return Bytes(array.begin(), array.end());
}

std::string ToolText(const std::string& command, const Bytes& input)
{
    Bytes output;
    EXPECT_TRUE(testtools::RunToolOnBytes(command, input, output)) << command;
    return std::string(output.begin(), output.end());
}

// The file decoded by libpng to RGBA, top row first.
std::vector<std::uint8_t> DecodePNGWithLibpng(const Bytes& file, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// The P6 image djpeg makes of the file: RGB, top row first.
std::vector<std::uint8_t> DecodeJPEGWithDjpeg(const Bytes& file, int& width, int& height)
{
    Bytes ppm;
    if (!testtools::RunToolOnBytes("djpeg -pnm", file, ppm))
        return {};
    int maxValue = 0;
    int consumed = 0;
    const std::string header(ppm.begin(), ppm.begin() + static_cast<long>(std::min<std::size_t>(ppm.size(), 64)));
    if (std::sscanf(header.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3 || maxValue != 255)
        return {};
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    return std::vector<std::uint8_t>(ppm.begin() + static_cast<long>(start), ppm.end());
}

class ImageEncodingTest : public TextureTest
{
};

TEST_F(ImageEncodingTest, PNGHoldsThePixelsTopRowFirstInTheRightColourType)
{
    const auto halfOf = [](float value) {
        // Exact halves of the values used: 0, 1 and 0.5.
        return value == 1.0f ? std::uint16_t(0x3C00) : value == 0.5f ? std::uint16_t(0x3800) : std::uint16_t(0);
    };
    std::vector<std::uint8_t> halfPixels;
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f})
    {
        const std::uint16_t h = halfOf(v);
        halfPixels.push_back(static_cast<std::uint8_t>(h & 0xFF));
        halfPixels.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    const struct
    {
        const char* name;
        int width;
        int height;
        TextureFormat format;
        std::vector<std::uint8_t> pixels; // row 0 (bottom) first
        const char* colourType;           // as pngcheck -v names it (8 bits per channel)
        std::vector<std::uint8_t> expectedRGBA; // file order: top row first
    } cases[] = {
        {"RGBA32 red, green", 2, 1, kTexFormatRGBA32, {255, 0, 0, 255, 0, 255, 0, 128}, "32-bit RGB+alpha",
         {255, 0, 0, 255, 0, 255, 0, 128}},
        {"RGB24 red below blue", 1, 2, kTexFormatRGB24, {255, 0, 0, 0, 0, 255}, "24-bit RGB",
         {0, 0, 255, 255, 255, 0, 0, 255}},
        {"ARGB32 swizzled", 1, 1, kTexFormatARGB32, {10, 20, 30, 40}, "32-bit RGB+alpha", {20, 30, 40, 10}},
        {"BGRA32 swizzled", 1, 1, 14, {30, 20, 10, 40}, "32-bit RGB+alpha", {10, 20, 30, 40}},
        {"RGBA half", 2, 1, 17, halfPixels, "32-bit RGB+alpha", {255, 0, 0, 255, 0, 128, 255, 128}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Texture2D* texture = MakeTexture(testCase.width, testCase.height, testCase.format, testCase.pixels);
        ASSERT_NE(texture, nullptr);
        dynamic_array<std::uint8_t> output(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture2D(*texture, output, kImageEncodePNG, 0));
        const Bytes file = ToBytes(output);
        const std::string report = ToolText("pngcheck -v", file);
        EXPECT_NE(report.find(std::string(testCase.colourType) + ", non-interlaced"), std::string::npos) << report;
        EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
        int width = 0;
        int height = 0;
        EXPECT_EQ(DecodePNGWithLibpng(file, width, height), testCase.expectedRGBA);
        EXPECT_EQ(width, testCase.width);
        EXPECT_EQ(height, testCase.height);
    }
}

TEST_F(ImageEncodingTest, JPEGDecodesToTheImageTopRowFirst)
{
    // Bottom half red, top half blue: flat areas a JPEG keeps within a few levels.
    constexpr int kSide = 16;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const bool bottom = y < kSide / 2;
            pixels.insert(pixels.end(), {std::uint8_t(bottom ? 255 : 0), 0, std::uint8_t(bottom ? 0 : 255), 255});
        }
    Texture2D* texture = MakeTexture(kSide, kSide, kTexFormatRGBA32, pixels);
    ASSERT_NE(texture, nullptr);
    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture2D(*texture, output, kImageEncodeJPG, 95));
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> decoded = DecodeJPEGWithDjpeg(ToBytes(output), width, height);
    ASSERT_EQ(width, kSide);
    ASSERT_EQ(height, kSide);
    ASSERT_EQ(decoded.size(), std::size_t(kSide * kSide * 3));
    for (int fileRow : {0, 2, kSide - 3, kSide - 1})
    {
        SCOPED_TRACE(fileRow);
        const std::uint8_t* p = &decoded[static_cast<std::size_t>(fileRow * kSide + kSide / 2) * 3];
        const bool top = fileRow < kSide / 2;
        EXPECT_NEAR(p[0], top ? 0 : 255, 12);
        EXPECT_NEAR(p[2], top ? 255 : 0, 12);
    }
}

TEST_F(ImageEncodingTest, JPEGLargerThanOneStagingBlockArrivesWhole)
{
    // A noisy image at full quality is several staging blocks long; any lost or reordered block
    // breaks the entropy-coded stream. cjpeg compresses the same pixels with the same settings,
    // so both files must decode to the same pixels.
    constexpr int kSide = 512;
    const Bytes noise = testtools::NoiseBytes(kSide * kSide * 3, 7);
    Texture2D* texture = MakeTexture(kSide, kSide, kTexFormatRGB24, std::vector<std::uint8_t>(noise.begin(), noise.end()));
    ASSERT_NE(texture, nullptr);
    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture2D(*texture, output, kImageEncodeJPG, 100));
    ASSERT_GT(output.size(), 3u * 65535u);

    const std::string header = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    for (int y = kSide - 1; y >= 0; --y)
        ppm.insert(ppm.end(), noise.begin() + y * kSide * 3, noise.begin() + (y + 1) * kSide * 3);
    Bytes reference;
    ASSERT_TRUE(testtools::RunToolOnBytes("cjpeg -quality 100", ppm, reference));
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> decoded = DecodeJPEGWithDjpeg(ToBytes(output), width, height);
    ASSERT_EQ(decoded.size(), noise.size());
    EXPECT_EQ(decoded, DecodeJPEGWithDjpeg(reference, width, height));
}

TEST_F(ImageEncodingTest, EXRChannelsCompressionAndPixels)
{
    const auto floats = [](std::initializer_list<float> values) {
        std::vector<std::uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    const struct
    {
        const char* name;
        TextureFormat format;
        std::vector<std::uint8_t> pixels; // 1x2, row 0 first
        int flags;
        const char* channels;    // as exrheader lists them
        const char* compression; // as exrheader names it
        std::vector<float> topRowRGBA;
    } cases[] = {
        {"RGBA float as half", 20, floats({1, 0, 0, 1, 0.25f, 0.5f, 2, 0.75f}), 0,
         "A, 16-bit floating-point", "none", {0.25f, 0.5f, 2, 0.75f}},
        {"float with ZIP", 20, floats({1, 0, 0, 1, 0.25f, 0.5f, 2, 0.75f}), 3, "A, 32-bit floating-point", "zip",
         {0.25f, 0.5f, 2, 0.75f}},
        {"RLE wins over PIZ", 20, floats({1, 0, 0, 1, 0.25f, 0.5f, 2, 0.75f}), 12, "A, 16-bit floating-point",
         "run-length encoding", {0.25f, 0.5f, 2, 0.75f}},
        {"R float as three channels", 18, floats({1, 3.5f}), 1, "B, 32-bit floating-point", "none",
         {3.5f, 0, 0, 1}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Texture2D* texture = MakeTexture(1, 2, testCase.format, testCase.pixels);
        ASSERT_NE(texture, nullptr);
        dynamic_array<std::uint8_t> output(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture2D(*texture, output, kImageEncodeEXR, testCase.flags));
        const Bytes file = ToBytes(output);
        const std::string header = ToolText("exrheader", file);
        EXPECT_NE(header.find(testCase.channels), std::string::npos) << header;
        EXPECT_NE(header.find(std::string("compression (type compression): ") + testCase.compression),
                  std::string::npos)
            << header;
        EXPECT_EQ(header.find("A, ") != std::string::npos, testCase.format == 20) << header;
        float* rgba = nullptr;
        int width = 0;
        int height = 0;
        const char* error = nullptr;
        ASSERT_EQ(LoadEXRFromMemory(&rgba, &width, &height, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        ASSERT_EQ(width, 1);
        ASSERT_EQ(height, 2);
        EXPECT_EQ(std::vector<float>(rgba, rgba + 4), testCase.topRowRGBA);
        std::free(rgba);
    }
}

TEST_F(ImageEncodingTest, RefusedSourcesLogWhyAndWriteNothing)
{
    Texture2D* dxt = MakeTexture(4, 4, kTexFormatDXT1, {});
    Texture2D* rgb = MakeTexture(2, 2, kTexFormatRGB24, {});
    Texture2D* empty = Produce<Texture2D>();
    ASSERT_NE(dxt, nullptr);
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(empty, nullptr);
    const struct
    {
        Texture2D* texture;
        ImageEncodeFormat format;
        const char* message;
    } cases[] = {
        {dxt, kImageEncodePNG,
         "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."},
        {dxt, kImageEncodeEXR,
         "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."},
        {rgb, kImageEncodeEXR,
         "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format."},
        {empty, kImageEncodeJPG, "Unable to retrieve image reference"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.message);
        LogCapture log;
        dynamic_array<std::uint8_t> output(kMemTempAlloc);
        EXPECT_FALSE(EncodeTexture2D(*testCase.texture, output, testCase.format, 0));
        EXPECT_TRUE(output.empty());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, testCase.message);
        EXPECT_EQ(log.Entries()[0].instanceID, testCase.texture->GetInstanceID());
    }
}

TEST_F(ImageEncodingTest, ImageStoredAsPNGFileReadsBack)
{
    std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    const ImageReference image(1, 2, 3, kTexFormatRGB24, pixels);
    const bool hadFileSystem = HasFileSystem();
    if (!hadFileSystem)
    {
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    }
    const std::string path = "/tmp/moxel-store-png-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(StoreImageAsPNGFile(image, core::string(path.c_str())));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Bytes bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    std::remove(path.c_str());
    int width = 0;
    int height = 0;
    EXPECT_EQ(DecodePNGWithLibpng(bytes, width, height), (std::vector<std::uint8_t>{4, 5, 6, 255, 1, 2, 3, 255}));
    EXPECT_FALSE(StoreImageAsPNGFile(image, "/nonexistent-moxel-folder/x.png"));
    if (!hadFileSystem)
        DestroyFileSystem();
}

} // namespace
