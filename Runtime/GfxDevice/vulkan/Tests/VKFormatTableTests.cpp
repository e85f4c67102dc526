// The engine-to-Vulkan format table: its fixed entries, and, for the packed formats, that lavapipe
// reads texels packed the way the OpenGL device's table describes them (type, external format and
// red-blue swap, decoded by the OpenGL packing rules) as the same channels. Each texel goes through
// a real image of the table's format and a blit to an 8- or 16-bit format under the validation
// layer.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKFormatTable.h"

namespace
{
using Channels = std::array<std::uint32_t, 4>; // red, green, blue, alpha

struct Field
{
    std::uint32_t shift;
    std::uint32_t bits;
};

// Where the OpenGL packed type puts its first to fourth component.
std::vector<Field> PackedFields(GLenum type)
{
    switch (type)
    {
    case GL_UNSIGNED_SHORT_5_6_5:
        return {{11, 5}, {5, 6}, {0, 5}};
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return {{11, 5}, {6, 5}, {1, 5}, {0, 1}};
    case GL_UNSIGNED_SHORT_4_4_4_4:
        return {{12, 4}, {8, 4}, {4, 4}, {0, 4}};
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return {{0, 10}, {10, 10}, {20, 10}, {30, 2}};
    default:
        return {};
    }
}

// The texel the OpenGL device would upload for the channels, each the largest value of its width
// or 0 (as full): the components in the external format's order, red and blue exchanged when the
// texture swaps them on sampling.
std::uint32_t PackAsOpenGL(const GLFormatDesc& desc, const Channels& full, std::vector<Field>& fields)
{
    fields = PackedFields(desc.type);
    const bool blueFirst =
        (desc.externalFormat == GL_BGRA || desc.externalFormat == GL_BGRA_INTEGER) != (desc.swizzle[0] == kGLSwizzleBlue);
    const int order[4] = {blueFirst ? 2 : 0, 1, blueFirst ? 0 : 2, 3};
    std::uint32_t texel = 0;
    for (std::size_t c = 0; c < fields.size(); ++c)
        if (full[order[c]] != 0)
            texel |= ((1u << fields[c].bits) - 1u) << fields[c].shift;
    return texel;
}

class FormatTableTest : public VulkanDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_Device != VK_NULL_HANDLE)
        {
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            for (const Image& image : m_Images)
            {
                g_VulkanAPI.vkDestroyImage(m_Device, image.image, nullptr);
                GetDefaultMemoryAllocator().Free(m_Device, image.memory);
            }
            for (const Buffer& buffer : m_Buffers)
            {
                g_VulkanAPI.vkDestroyBuffer(m_Device, buffer.buffer, nullptr);
                GetDefaultMemoryAllocator().Free(m_Device, buffer.memory);
            }
        }
        // Blits make lavapipe compile shaders whose blocks it keeps; pin the driver before the
        // context goes so that they are named (and suppressed) at exit.
        KeepDriverLibrariesLoaded();
        VulkanDeviceTest::TearDown();
    }

    struct Image
    {
        VkImage image;
        VKAllocation memory;
    };
    struct Buffer
    {
        VkBuffer buffer;
        VKAllocation memory;
    };

    VkImage MakeImage(VkFormat format, std::uint32_t width)
    {
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {width, 1, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        Image image = {};
        EXPECT_EQ(g_VulkanAPI.vkCreateImage(m_Device, &info, nullptr, &image.image), VK_SUCCESS);
        image.memory = AllocateImageMemory(m_Device, &m_MemoryProperties, GetDefaultMemoryAllocator(), image.image,
                                           VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        m_Images.push_back(image);
        return image.image;
    }

    Buffer& MakeBuffer(VkDeviceSize size)
    {
        VkBufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        Buffer buffer = {};
        EXPECT_EQ(g_VulkanAPI.vkCreateBuffer(m_Device, &info, nullptr, &buffer.buffer), VK_SUCCESS);
        buffer.memory = AllocateBufferMemory(m_Device, &m_MemoryProperties, GetDefaultMemoryAllocator(),
                                             buffer.buffer, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        m_Buffers.push_back(buffer);
        return m_Buffers.back();
    }

    static VkImageMemoryBarrier Transition(VkImage image, VkImageLayout from, VkImageLayout to, VkAccessFlags source,
                                           VkAccessFlags destination)
    {
        VkImageMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = source;
        barrier.dstAccessMask = destination;
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        return barrier;
    }

    // The texels, of bytesPerTexel each, put in an image of the format and blitted to one of the
    // destination format (four channels of 8 or 16 bits); the destination's texels read back.
    std::vector<std::uint8_t> Convert(VkFormat format, const std::vector<std::uint32_t>& texels,
                                      std::uint32_t bytesPerTexel, VkFormat destinationFormat,
                                      std::uint32_t destinationBytes)
    {
        const std::uint32_t width = static_cast<std::uint32_t>(texels.size());
        Buffer& upload = MakeBuffer(width * 4);
        for (std::uint32_t i = 0; i < width; ++i)
            std::memcpy(static_cast<std::uint8_t*>(upload.memory.mapped) + i * bytesPerTexel, &texels[i],
                        bytesPerTexel);
        Buffer& readBack = MakeBuffer(width * destinationBytes);
        const VkImage source = MakeImage(format, width);
        const VkImage destination = MakeImage(destinationFormat, width);

        VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
        recorder.Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        const VkImageMemoryBarrier toWrite[2] = {
            Transition(source, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                       VK_ACCESS_TRANSFER_WRITE_BIT),
            Transition(destination, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                       VK_ACCESS_TRANSFER_WRITE_BIT)};
        recorder.PipelineBarrier(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 2, toWrite);
        VkBufferImageCopy copy = {};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {width, 1, 1};
        recorder.CopyBufferToImage(upload.buffer, source, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        const VkImageMemoryBarrier toRead = Transition(source, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                       VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                       VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        recorder.PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &toRead);
        VkImageBlit blit = {};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.srcOffsets[1] = {static_cast<std::int32_t>(width), 1, 1};
        blit.dstSubresource = blit.srcSubresource;
        blit.dstOffsets[1] = blit.srcOffsets[1];
        recorder.BlitImage(source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
        const VkImageMemoryBarrier blitted = Transition(destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        recorder.PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &blitted);
        recorder.CopyImageToBuffer(destination, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readBack.buffer, 1, &copy);
        VkCommandBuffer buffer = recorder.End();
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &buffer;
        EXPECT_EQ(g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
        g_VulkanAPI.vkQueueWaitIdle(m_Context->graphicsQueue);
        const auto* bytes = static_cast<const std::uint8_t*>(readBack.memory.mapped);
        return std::vector<std::uint8_t>(bytes, bytes + width * destinationBytes);
    }

    std::deque<Image> m_Images;
    std::deque<Buffer> m_Buffers;
};
} // namespace

TEST(VulkanFormatTableTest, FixedEntries)
{
    for (int format : {0, 78, 79, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 136, 141})
        EXPECT_EQ(VulkanFormatForGraphicsFormat(format), VK_FORMAT_UNDEFINED) << format;
    for (int format : {-1, 142, 1000})
        EXPECT_EQ(VulkanFormatForGraphicsFormat(format), VK_FORMAT_UNDEFINED) << "outside the table: " << format;
    const struct
    {
        int format;
        VkFormat vulkan;
    } entries[] = {
        {8, VK_FORMAT_R8G8B8A8_UNORM},           {53, VK_FORMAT_R5G6B5_UNORM_PACK16},
        {54, VK_FORMAT_R5G5B5A1_UNORM_PACK16},   {55, VK_FORMAT_R4G4B4A4_UNORM_PACK16},
        {56, VK_FORMAT_A2B10G10R10_UNORM_PACK32}, {57, VK_FORMAT_A2B10G10R10_UINT_PACK32},
        {58, VK_FORMAT_A2B10G10R10_SINT_PACK32},  {61, VK_FORMAT_R8_UNORM},
        {73, VK_FORMAT_B5G6R5_UNORM_PACK16},     {74, VK_FORMAT_B5G5R5A1_UNORM_PACK16},
        {75, VK_FORMAT_B4G4R4A4_UNORM_PACK16},   {76, VK_FORMAT_A2R10G10B10_UNORM_PACK32},
        {77, VK_FORMAT_A2R10G10B10_UINT_PACK32},  {84, VK_FORMAT_X8_D24_UNORM_PACK32},
        {85, VK_FORMAT_D32_SFLOAT_S8_UINT},      {87, VK_FORMAT_D32_SFLOAT_S8_UINT},
        {113, VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK}, {115, VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK},
        {135, VK_FORMAT_ASTC_12x12_UNORM_BLOCK}, {139, VK_FORMAT_D24_UNORM_S8_UINT},
        {140, VK_FORMAT_X8_D24_UNORM_PACK32},
    };
    for (const auto& entry : entries)
        EXPECT_EQ(VulkanFormatForGraphicsFormat(entry.format), entry.vulkan) << entry.format;
}

TEST_F(FormatTableTest, PackedFormatsReadTheChannelsTheOpenGLTableWrites)
{
    GLTranslationTables gl;
    gl.Init(GraphicsCaps(), kGLContextLevelCore45);
    // Full red with alpha; full blue alone; full green with alpha.
    const Channels texels[3] = {{1, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 1}};
    std::vector<int> unsupported;
    for (int format : {53, 54, 55, 56, 57, 73, 74, 75, 76, 77})
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const GLFormatDesc& desc = gl.GetFormatDesc(format);
        const VkFormat vulkan = VulkanFormatForGraphicsFormat(format);
        const bool integer = desc.externalFormat == GL_RGBA_INTEGER || desc.externalFormat == GL_BGRA_INTEGER;
        const VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
        if ((GetVulkanFormatProperties(vulkan).optimalTilingFeatures & needed) != needed)
        {
            unsupported.push_back(format);
            continue;
        }

        std::vector<std::uint32_t> packed;
        std::vector<Field> fields;
        for (const Channels& texel : texels)
            packed.push_back(PackAsOpenGL(desc, texel, fields));
        ASSERT_FALSE(fields.empty()) << "a packed OpenGL type";
        const std::uint32_t bytes = desc.type == GL_UNSIGNED_INT_2_10_10_10_REV ? 4 : 2;
        const bool hasAlpha = fields.size() == 4;
        if (!integer)
        {
            const std::vector<std::uint8_t> read = Convert(vulkan, packed, bytes, VK_FORMAT_R8G8B8A8_UNORM, 4);
            for (int t = 0; t < 3; ++t)
                for (int c = 0; c < 4; ++c)
                {
                    const std::uint32_t expected = c == 3 && !hasAlpha ? 255u : texels[t][c] * 255u;
                    EXPECT_EQ(read[t * 4 + c], expected) << "texel " << t << " channel " << c;
                }
            continue;
        }
        const VkFormat wide = VK_FORMAT_R16G16B16A16_UINT;
        const std::vector<std::uint8_t> read = Convert(vulkan, packed, bytes, wide, 8);
        const std::uint32_t maxima[4] = {1023, 1023, 1023, 3};
        for (int t = 0; t < 3; ++t)
            for (int c = 0; c < 4; ++c)
            {
                std::uint16_t value = 0;
                std::memcpy(&value, &read[t * 8 + c * 2], 2);
                EXPECT_EQ(value, texels[t][c] * maxima[c]) << "texel " << t << " channel " << c;
            }
    }
    // What lavapipe cannot blit from: R4G4B4A4, B5G6R5 and A2R10G10B10 unsigned normalised (the
    // last's order is that of its integer twin 77, checked here).
    EXPECT_EQ(unsupported, (std::vector<int>{55, 73, 76}));
}
