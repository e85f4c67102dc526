// Texture and render-surface images on lavapipe: pixels uploaded through staging read back equal
// to their source (or to the converter's output where the GPU cannot sample the format), with
// odd-sized levels, mip chains and cube faces, and the refusals where no upload can be right.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Bytes of every level of every layer of the texture format, packed as the engine stores them.
std::uint64_t PackedSize(int textureFormat, VkExtent3D extent, int layers, int mips)
{
    const VkFormat format = GetVKTextureFormat(textureFormat, 0).format;
    std::uint64_t size = 0;
    for (int layer = 0; layer < layers; ++layer)
        for (int mip = 0; mip < mips; ++mip)
            size += GetVKImageSize(format, GetVKMipExtent(extent, mip));
    return size;
}

// A stand-in for the texture module's converter: every destination texel gets the bytes
// (x, y, first byte of the source, 255) for 4-byte destinations; it records the sizes it was given.
std::vector<std::pair<int, int>> s_ConvertedSizes;
bool FakeConversion(int, const void* source, int, void* destination, int width, int height)
{
    s_ConvertedSizes.emplace_back(width, height);
    const std::uint8_t first = *static_cast<const std::uint8_t*>(source);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += 4)
        {
            out[0] = static_cast<std::uint8_t>(x);
            out[1] = static_cast<std::uint8_t>(y);
            out[2] = first;
            out[3] = 255;
        }
    return true;
}

VkFormat s_Unsampled = VK_FORMAT_UNDEFINED;
VkFormatFeatureFlags VKAPI_CALL WithoutSampling(VkFormat format, VkImageTiling, VkFormatFeatureFlags reported)
{
    return format == s_Unsampled ? reported & ~VkFormatFeatureFlags(VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
                                 : reported;
}

class VKTextureImagesTest : public VulkanImageTest
{
protected:
    void SetUp() override
    {
        s_ConvertedSizes.clear();
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        StartImages();
    }
    void TearDown() override
    {
        SetVKPixelConversion(nullptr);
        SetVKFormatFeatureHook(nullptr);
        s_Unsampled = VK_FORMAT_UNDEFINED;
        StopImages();
        VulkanImageTest::TearDown();
    }

    VKImage* Upload(int dimension, const std::vector<std::uint8_t>& pixels, int layers, VkExtent3D extent,
                    int textureFormat, int mips, VkImageUsageFlags usage = 0)
    {
        const VKTextureUploadData data = {pixels.empty() ? nullptr : pixels.data(), pixels.size(),
                                          static_cast<std::uint64_t>(layers)};
        VKImage* image = m_Factory->CreateTextureImage(*m_Recorder, Allocator(), dimension, data, extent,
                                                       textureFormat, 0, mips, usage);
        if (image != nullptr)
            m_Images.push_back(image);
        return image;
    }

    // The texels of one level of one layer, copied into an image of their own and read back.
    std::vector<std::uint8_t> ReadLevel(const VKImage& image, int layer, int mip)
    {
        VKImageDescription description;
        description.extent = GetVKMipExtent(image.extent, mip);
        description.format = image.format;
        description.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        VKImage* level = m_Factory->CreateImage(description);
        EXPECT_NE(level, nullptr);
        if (level == nullptr)
            return {};
        m_Images.push_back(level);
        EXPECT_TRUE(CopyImageRegion(*m_Recorder, image, layer, mip, {0, 0, 0}, image.extent, *level, 0, 0,
                                    {0, 0, 0}));
        return ReadTexels(*level, description.extent);
    }

    // The expected bytes of (layer, mip) within packed source data.
    static std::vector<std::uint8_t> Part(const std::vector<std::uint8_t>& pixels, int textureFormat,
                                          VkExtent3D extent, int mips, int layer, int mip)
    {
        const VkFormat format = GetVKTextureFormat(textureFormat, 0).format;
        std::uint64_t offset = PackedSize(textureFormat, extent, layer, mips);
        for (int m = 0; m < mip; ++m)
            offset += GetVKImageSize(format, GetVKMipExtent(extent, m));
        const std::uint64_t size = GetVKImageSize(format, GetVKMipExtent(extent, mip));
        return std::vector<std::uint8_t>(pixels.begin() + offset, pixels.begin() + offset + size);
    }
};
} // namespace

TEST_F(VKTextureImagesTest, EveryFormatLavapipeSamplesUploadsItsMipChainUnchanged)
{
    // Odd sizes, so every level but the last is not a power of two.
    const VkExtent3D extent = {13, 7, 1};
    const int mips = 4;
    int uploaded = 0;
    for (int format = 1; format < kVKTextureFormatCount; ++format)
    {
        const VkFormat vkFormat = GetVKTextureFormat(format, 0).format;
        if (vkFormat == VK_FORMAT_UNDEFINED ||
            SelectVKTextureFormat(format, 0, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT,
                                  true) != format)
            continue;
        // Copies move bits, so noise serves every format, float and block ones included.
        const std::vector<std::uint8_t> pixels = Noise(PackedSize(format, extent, 1, mips), format);
        VKImage* image = Upload(kVKImageDimension2D, pixels, 1, extent, format, mips);
        ASSERT_NE(image, nullptr) << format;
        EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        for (int mip = 0; mip < mips; ++mip)
            EXPECT_EQ(ReadLevel(*image, 0, mip), Part(pixels, format, extent, mips, 0, mip))
                << "format " << format << " mip " << mip;
        ++uploaded;
    }
    EXPECT_GE(uploaded, 20) << "lavapipe samples the plain formats and the BC blocks";
}

TEST_F(VKTextureImagesTest, CubeFacesUploadLayerByLayer)
{
    const VkExtent3D extent = {8, 8, 1};
    const int mips = 4;
    const std::vector<std::uint8_t> pixels = Noise(PackedSize(4, extent, 6, mips), 6);
    VKImage* cube = Upload(kVKImageDimensionCube, pixels, 6, extent, 4, mips);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->layerCount, 6);
    for (int face : {0, 3, 5})
        for (int mip : {0, 3})
            EXPECT_EQ(ReadLevel(*cube, face, mip), Part(pixels, 4, extent, mips, face, mip))
                << "face " << face << " mip " << mip;
}

TEST_F(VKTextureImagesTest, ABlockFormatTheGPUCannotSampleIsDecodedIntoWholeBlocksAndCropped)
{
    s_Unsampled = VK_FORMAT_BC1_RGB_UNORM_BLOCK;
    SetVKFormatFeatureHook(&WithoutSampling);
    const VkExtent3D extent = {5, 5, 1};
    const std::vector<std::uint8_t> pixels = Noise(PackedSize(10, extent, 1, 3), 10);
    {
        LogCapture log;
        EXPECT_EQ(Upload(kVKImageDimension2D, pixels, 1, extent, 10, 3), nullptr) << "no converter installed";
        EXPECT_NE(log.Output().find("Warning: Unsupported format 10 0, will likely crash!\n"),
                  std::string::npos);
    }
    SetVKPixelConversion(&FakeConversion);
    VKImage* image = Upload(kVKImageDimension2D, pixels, 1, extent, 10, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(s_ConvertedSizes, (std::vector<std::pair<int, int>>{{8, 8}, {4, 4}, {4, 4}}))
        << "levels of 5, 2 and 1 texels are decoded as whole blocks";
    // Level 0 is the 5 x 5 corner of what the converter wrote for 8 x 8.
    const std::vector<std::uint8_t> level0 = ReadLevel(*image, 0, 0);
    ASSERT_EQ(level0.size(), 5u * 5u * 4u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const std::uint8_t* texel = &level0[(y * 5 + x) * 4];
            EXPECT_EQ(texel[0], x);
            EXPECT_EQ(texel[1], y);
            EXPECT_EQ(texel[2], pixels[0]);
        }
    const std::vector<std::uint8_t> level2 = ReadLevel(*image, 0, 2);
    EXPECT_EQ(level2, (std::vector<std::uint8_t>{0, 0, pixels[8 * 4 + 8], 255})) << "the 1 x 1 level";
}

TEST_F(VKTextureImagesTest, RGB24WithoutSamplingBecomesRGBA32ThroughTheConverter)
{
    const VkExtent3D extent = {3, 2, 1};
    const std::vector<std::uint8_t> pixels = Noise(3 * 2 * 3, 3);
    {
        LogCapture log;
        EXPECT_EQ(Upload(kVKImageDimension2D, pixels, 1, extent, 3, 1), nullptr);
        EXPECT_NE(log.Output().find("Warning: Unsupported format 3 0"), std::string::npos) << log.Output();
    }
    SetVKPixelConversion(&FakeConversion);
    VKImage* image = Upload(kVKImageDimension2D, pixels, 1, extent, 3, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(s_ConvertedSizes, (std::vector<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(ReadLevel(*image, 0, 0).size(), 3u * 2u * 4u);
}

TEST_F(VKTextureImagesTest, NullDataShortDataAndRenderTargetSwizzles)
{
    VKImage* empty = Upload(kVKImageDimension2D, {}, 1, {16, 16, 1}, 4, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->layout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_NE(empty->mainView, VK_NULL_HANDLE);

    LogCapture log;
    const std::vector<std::uint8_t> shortData(16 * 16 * 4 - 1);
    EXPECT_EQ(Upload(kVKImageDimension2D, shortData, 1, {16, 16, 1}, 4, 1), nullptr);
    EXPECT_NE(log.Output().find("cannot hold its 1024 bytes of levels"), std::string::npos) << log.Output();

    // A texture rendered into takes no swizzled row: "ARGB 32 bit" falls to "RGBA 32 bit".
    const std::vector<std::uint8_t> argb = Noise(4 * 4 * 4, 5);
    SetVKPixelConversion(&FakeConversion);
    VKImage* target =
        Upload(kVKImageDimension2D, argb, 1, {4, 4, 1}, 5, 1, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(s_ConvertedSizes.size(), 1u) << "the pixels were converted to the other row";
    VKImage* sampled = Upload(kVKImageDimension2D, argb, 1, {4, 4, 1}, 5, 1);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(s_ConvertedSizes.size(), 1u) << "a sampled texture keeps its swizzled row";
}

TEST_F(VKTextureImagesTest, SubUploadsAreClippedToTheirLevel)
{
    const VkExtent3D extent = {8, 8, 1};
    VKImage* image = Upload(kVKImageDimension2D, std::vector<std::uint8_t>(PackedSize(4, extent, 1, 2), 0), 1,
                            extent, 4, 2);
    ASSERT_NE(image, nullptr);
    const std::vector<std::uint8_t> patch(4 * 4 * 4, 0xAB);
    const VKTextureUploadData data = {patch.data(), patch.size(), 1};
    ASSERT_TRUE(m_Factory->UploadSubImage(*m_Recorder, Allocator(), *image, data, 0, {6, 6}, {4, 4, 1}));
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_FALSE(m_Factory->UploadSubImage(*m_Recorder, Allocator(), *image, data, 1, {4, 0}, {4, 4, 1}))
        << "mip 1 is 4 wide";
    EXPECT_FALSE(m_Factory->UploadSubImage(*m_Recorder, Allocator(), *image, data, 2, {0, 0}, {4, 4, 1}));
    const VKTextureUploadData shortData = {patch.data(), patch.size() - 1, 1};
    EXPECT_FALSE(
        m_Factory->UploadSubImage(*m_Recorder, Allocator(), *image, shortData, 0, {0, 0}, {4, 4, 1}));
    const std::vector<std::uint8_t> texels = ReadLevel(*image, 0, 0);
    ASSERT_EQ(texels.size(), 8u * 8u * 4u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(texels[(y * 8 + x) * 4], (x >= 6 && y >= 6) ? 0xAB : 0) << x << "," << y;
}

TEST_F(VKTextureImagesTest, SurfacesGetTheUsageOfTheirRole)
{
    VKImage* color =
        m_Factory->CreateColorSurfaceImage(kVKImageDimension2D, 1, {16, 16, 1}, 0, kVKColorSpaceSRGB, 1,
                                           VK_IMAGE_USAGE_SAMPLED_BIT, VK_SAMPLE_COUNT_1_BIT);
    ASSERT_NE(color, nullptr);
    m_Images.push_back(color);
    EXPECT_EQ(color->format, VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(color->usage,
              VkImageUsageFlags(VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    VKImage* depth = m_Factory->CreateDepthSurfaceImage(kVKImageDimension2D, 1, {16, 16, 1}, 2, 1, 0,
                                                        VK_SAMPLE_COUNT_1_BIT);
    ASSERT_NE(depth, nullptr);
    m_Images.push_back(depth);
    EXPECT_EQ(depth->format, GetVKDepthFormat(2, false));
    EXPECT_TRUE(depth->usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
    EXPECT_EQ(m_Factory->CreateColorSurfaceImage(kVKImageDimension2D, 1, {16, 16, 1}, 7, 0, 1, 0,
                                                 VK_SAMPLE_COUNT_1_BIT),
              nullptr)
        << "the default format is resolved by the caller";

    // A copy of a texture keeps every level.
    const std::vector<std::uint8_t> pixels = Noise(PackedSize(4, {8, 8, 1}, 1, 2), 9);
    VKImage* texture = Upload(kVKImageDimension2D, pixels, 1, {8, 8, 1}, 4, 2);
    ASSERT_NE(texture, nullptr);
    VKImage* copy = m_Factory->CreateImageCopy(*m_Recorder, *texture, kVKImageDimension2D, 4, 0);
    ASSERT_NE(copy, nullptr);
    m_Images.push_back(copy);
    EXPECT_EQ(copy->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(ReadLevel(*copy, 0, 1), Part(pixels, 4, {8, 8, 1}, 2, 0, 1));
}
