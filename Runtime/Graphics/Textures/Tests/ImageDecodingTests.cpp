// PNG and JPEG bytes decoded into textures. The PNG inputs are written by libpng itself with each
// feature the decoder must transform (palettes with transparency, 16-bit and packed grey, gamma,
// interlacing); JPEG results are compared with what djpeg makes of the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "Runtime/Graphics/Textures/ImageConversion.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/Tests/ExternalTool.h"

namespace
{
using testtools::Bytes;

struct PNGImage
{
    PNGImage(int w, int h, int depth, int type, std::vector<std::uint8_t> fileRows,
            std::vector<png_color> colours = {}, std::vector<std::uint8_t> alphas = {})
        : width(w), height(h), bitDepth(depth), colourType(type), rows(std::move(fileRows)),
          palette(std::move(colours)), transparency(std::move(alphas))
    {
    }
    int width;
    int height;
    int bitDepth;
    int colourType;
    std::vector<std::uint8_t> rows; // file rows, top first, packed as the file stores them
    std::vector<png_color> palette;
    std::vector<std::uint8_t> transparency;
    double gamma = 0.0; // 0: no gAMA chunk
    bool interlaced = false;
};

void AppendPNG(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

Bytes WritePNG(const PNGImage& image)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPNG, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), image.bitDepth,
                 image.colourType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    if (!image.transparency.empty())
        png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()), nullptr);
    if (image.gamma != 0.0)
        png_set_gAMA(png, info, image.gamma);
    png_write_info(png, info);
    const std::size_t rowBytes = image.rows.size() / static_cast<std::size_t>(image.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.rows.data() + rowBytes * static_cast<std::size_t>(y)));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> LevelZero(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetImageData();
    if (data == nullptr || data->GetData() == nullptr)
        return {};
    const std::size_t size = CalculateImageSize(data->GetWidth(), data->GetHeight(), data->GetFormat());
    return std::vector<std::uint8_t>(data->GetData(), data->GetData() + size);
}

std::vector<std::uint8_t> Placeholder()
{
    return std::vector<std::uint8_t>(kMissingImagePlaceholder.begin(), kMissingImagePlaceholder.end());
}

std::uint8_t GammaCorrected(int value, double fileGamma)
{
    return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(value / 255.0, 1.0 / (fileGamma * 2.0))));
}

class ImageDecodingTest : public TextureTest
{
};

TEST_F(ImageDecodingTest, PNGTransformationsGiveARGB32BottomRowFirst)
{
    const double fileGamma = 1.0 / 2.2;
    const struct
    {
        const char* name;
        PNGImage image;
        std::vector<std::uint8_t> expectedARGB; // texture row 0 (the file's last row) first
    } cases[] = {
        {"RGB 3x2", {3, 2, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
         {255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9}},
        {"palette with transparency",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, {{200, 100, 50}, {10, 20, 30}}, {77}},
         {77, 200, 100, 50, 255, 10, 20, 30}},
        {"16-bit grey", {2, 1, 16, PNG_COLOR_TYPE_GRAY, {0x12, 0x34, 0xFE, 0xFF}}, {255, 0x12, 0x12, 0x12, 255, 0xFE, 0xFE, 0xFE}},
        {"2-bit packed grey", {4, 1, 2, PNG_COLOR_TYPE_GRAY, {0x1B}},
         {255, 0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255}},
        {"grey with alpha", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {60, 90}}, {90, 60, 60, 60}},
        {"RGBA", {1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4}}, {4, 1, 2, 3}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const Bytes file = WritePNG(testCase.image);
        ASSERT_FALSE(file.empty());
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(LoadImageIntoTexture(*texture, file.data(), file.size(), false));
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_EQ(texture->GetDataWidth(), testCase.image.width);
        EXPECT_EQ(texture->GetDataHeight(), testCase.image.height);
        EXPECT_EQ(LevelZero(*texture), testCase.expectedARGB);
    }

    // Gamma (corrected for a screen gamma of 2.0) and interlacing, checked against the formula
    // and the plain file.
    PNGImage gamma{2, 1, 8, PNG_COLOR_TYPE_RGB, {0, 64, 128, 192, 255, 32}};
    gamma.gamma = fileGamma;
    const Bytes gammaFile = WritePNG(gamma);
    Texture2D* gammaTexture = Produce<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*gammaTexture, gammaFile.data(), gammaFile.size(), false));
    const std::vector<std::uint8_t> gammaPixels = LevelZero(*gammaTexture);
    ASSERT_EQ(gammaPixels.size(), 8u);
    const int inputs[6] = {0, 64, 128, 192, 255, 32};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(gammaPixels[static_cast<std::size_t>(1 + i + i / 3)], GammaCorrected(inputs[i], fileGamma), 1) << i;

    PNGImage plain{9, 9, 8, PNG_COLOR_TYPE_RGB, {}};
    for (int i = 0; i < 9 * 9 * 3; ++i)
        plain.rows.push_back(static_cast<std::uint8_t>(i * 7));
    PNGImage interlaced = plain;
    interlaced.interlaced = true;
    const Bytes plainFile = WritePNG(plain);
    const Bytes interlacedFile = WritePNG(interlaced);
    ASSERT_NE(plainFile, interlacedFile);
    Texture2D* plainTexture = Produce<Texture2D>();
    Texture2D* interlacedTexture = Produce<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*plainTexture, plainFile.data(), plainFile.size(), false));
    ASSERT_TRUE(LoadImageIntoTexture(*interlacedTexture, interlacedFile.data(), interlacedFile.size(), false));
    EXPECT_EQ(LevelZero(*interlacedTexture), LevelZero(*plainTexture));
    EXPECT_EQ(LevelZero(*plainTexture)[static_cast<std::size_t>(8 * 9 * 4 + 1)], 0) << "file's top row last";
}

TEST_F(ImageDecodingTest, JPEGEqualsDjpegFlipped)
{
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    for (int i = 0; i < kWidth * kHeight; ++i)
        ppm.insert(ppm.end(), {std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t((i / kWidth) * 16)});
    Bytes jpeg;
    ASSERT_TRUE(testtools::RunToolOnBytes("cjpeg -quality 90", ppm, jpeg));
    Bytes reference;
    ASSERT_TRUE(testtools::RunToolOnBytes("djpeg -pnm", jpeg, reference));
    const std::size_t pixels = reference.size() - static_cast<std::size_t>(kWidth * kHeight * 3);

    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    ASSERT_EQ(texture->GetDataWidth(), kWidth);
    ASSERT_EQ(texture->GetDataHeight(), kHeight);
    std::vector<std::uint8_t> expected;
    for (int y = kHeight - 1; y >= 0; --y)
        expected.insert(expected.end(), reference.begin() + static_cast<long>(pixels + y * kWidth * 3),
                        reference.begin() + static_cast<long>(pixels + (y + 1) * kWidth * 3));
    EXPECT_EQ(LevelZero(*texture), expected);

    // A file cut short still decodes to its full size: the source ends it with an end marker.
    Texture2D* cut = Produce<Texture2D>();
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size() && scan == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_NE(scan, 0u);
    const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<long>((scan + jpeg.size()) / 2));
    EXPECT_TRUE(LoadImageIntoTexture(*cut, half.data(), half.size(), false));
    EXPECT_EQ(cut->GetDataWidth(), kWidth);
}

TEST_F(ImageDecodingTest, UndecodableDataGivesThePlaceholderAndFalse)
{
    const Bytes good = WritePNG({2, 2, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    // A valid header declaring a huge image over almost no data.
    Bytes huge = WritePNG({1, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3}});
    huge[16] = 0x00; // width 0x00FFFF00
    huge[17] = 0xFF;
    huge[18] = 0xFF;
    huge[19] = 0x00;
    const unsigned long crc = crc32(crc32(0, nullptr, 0), huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    Bytes wide = WritePNG({1, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3}});
    wide[17] = 0x00; // width 16385, just beyond the largest texture
    wide[18] = 0x40;
    wide[19] = 0x01;
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"unknown first byte", {'G', 'I', 'F', '8'}},
        {"0xFF but no JPEG", {0xFF, 0x00, 0x89, 'P', 'N', 'G'}},
        {"truncated PNG", Bytes(good.begin(), good.begin() + 40)},
        {"PNG declaring a huge size", huge},
        {"PNG wider than any texture", wide},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipmaps));
        LogCapture log;
        EXPECT_FALSE(LoadImageIntoTexture(*texture, testCase.bytes.data(), testCase.bytes.size(), false));
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_FALSE(texture->HasMipMap());
        EXPECT_EQ(LevelZero(*texture), Placeholder());
        EXPECT_FALSE(log.Entries().empty()) << "the failure is logged";
    }
    Texture2D* nullData = Produce<Texture2D>();
    EXPECT_FALSE(LoadImageIntoTexture(*nullData, nullptr, 5, false));
    EXPECT_EQ(LevelZero(*nullData), Placeholder());
}

TEST_F(ImageDecodingTest, PlaceholderIsAQuestionMark)
{
    // Rows top first as drawn: '#' red, '.' white.
    const char* const picture[8] = {"..####..", ".##..##.", ".##..##.", "....##..",
                                    "...##...", "........", "...##...", "...##..."};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            const std::uint8_t* p = &kMissingImagePlaceholder[static_cast<std::size_t>(((7 - row) * 8 + column) * 3)];
            const bool red = picture[row][column] == '#';
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], red ? 0 : 255) << row << "," << column;
            EXPECT_EQ(p[2], red ? 0 : 255) << row << "," << column;
        }
}

TEST_F(ImageDecodingTest, ReuseMipsAndNonReadable)
{
    const Bytes file = WritePNG({4, 4, 8, PNG_COLOR_TYPE_RGB, std::vector<std::uint8_t>(48, 200)});
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, kTextureCreateMipmaps));
    const std::uint8_t* before = texture->GetImageData()->GetData();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, file.data(), file.size(), false));
    EXPECT_EQ(texture->GetImageData()->GetData(), before) << "same size and format reuse the pixels";
    ASSERT_TRUE(texture->HasMipMap());
    // Every further level is filled from the image, not left as unfilled memory.
    const SharedTextureData* data = texture->GetImageData();
    for (int level = 1; level < data->GetMipCount(); ++level)
    {
        const std::uint8_t* p = data->GetLevelData(0, level);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 200) << level;
    }

    Texture2D* hidden = Produce<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTextureAndUpload(*hidden, file.data(), file.size(), true));
    EXPECT_FALSE(hidden->IsReadable());
    EXPECT_EQ(hidden->GetImageData(), nullptr) << "a non-readable texture keeps no CPU copy after its upload";
}

// The further levels of a decoded image are resampled from the level above, each pixel the
// 2 x 2 average rounded to nearest (halves up), so sums that end in a half show the rounding.
TEST_F(ImageDecodingTest, MipLevelsAreRoundedAveragesOfTheLevelAbove)
{
    std::vector<std::uint8_t> rgb(8 * 8 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i * 37 + i / 5 * 11) % 256);
    const Bytes file = WritePNG({8, 8, 8, PNG_COLOR_TYPE_RGB, rgb});
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatARGB32, kTextureCreateMipmaps));
    ASSERT_TRUE(LoadImageIntoTexture(*texture, file.data(), file.size(), false));
    const SharedTextureData* data = texture->GetImageData();
    ASSERT_EQ(data->GetMipCount(), 4);
    int halves = 0;
    for (int level = 1, size = 4; level < 4; ++level, size /= 2)
    {
        const std::uint8_t* above = data->GetLevelData(0, level - 1);
        const std::uint8_t* below = data->GetLevelData(0, level);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const int row = size * 2 * 4;
                    const int sum = above[(2 * y) * row + (2 * x) * 4 + c] + above[(2 * y) * row + (2 * x + 1) * 4 + c] +
                                    above[(2 * y + 1) * row + (2 * x) * 4 + c] +
                                    above[(2 * y + 1) * row + (2 * x + 1) * 4 + c];
                    halves += sum % 4 == 2;
                    EXPECT_EQ(static_cast<int>(below[(y * size + x) * 4 + c]), (sum + 2) / 4) << level << ":" << x << "," << y << "," << c;
                }
    }
    EXPECT_GT(halves, 0) << "the image must exercise rounding of halves";
}

TEST_F(ImageDecodingTest, DownloadPathRegistersOnlyWhenFinished)
{
    const Bytes file = WritePNG({2, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(CreateTexture2DFromImageData(file.data(), 3, false), nullptr);
    Texture2D* texture = CreateTexture2DFromImageData(file.data(), file.size(), false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), 0);
    EXPECT_FALSE(texture->IsUploaded());
    FinishTexture2DFromImageData(*texture);
    EXPECT_NE(texture->GetInstanceID(), 0);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetColorSpace(), 1);
    m_Made.push_back(texture);
}

} // namespace
