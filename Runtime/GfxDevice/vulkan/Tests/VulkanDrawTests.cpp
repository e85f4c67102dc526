#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/GraphicsPipelineDescription.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramTest.h"
#include "Runtime/GfxDevice/vulkan/VKDrawState.h"
#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"
#include "Shaders/DrawOffset.h"
#include "Shaders/DrawTint.h"
#include "Shaders/PlainColour.h"

namespace
{
constexpr std::uint32_t kSize = 16;
constexpr VkFormat kColorFormat = VK_FORMAT_R8G8B8A8_UNORM;
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;

int g_PipelineBinds = 0;
int g_ViewportSets = 0;
PFN_vkCmdBindPipeline g_RealBindPipeline = nullptr;
PFN_vkCmdSetViewport g_RealSetViewport = nullptr;

VKAPI_ATTR void VKAPI_CALL CountingBindPipeline(VkCommandBuffer buffer, VkPipelineBindPoint point, VkPipeline pipeline)
{
    ++g_PipelineBinds;
    g_RealBindPipeline(buffer, point, pipeline);
}

VKAPI_ATTR void VKAPI_CALL CountingSetViewport(VkCommandBuffer buffer, std::uint32_t first, std::uint32_t count,
                                               const VkViewport* viewports)
{
    ++g_ViewportSets;
    g_RealSetViewport(buffer, first, count, viewports);
}

// The uniform block of the vertex stage, one per draw.
struct PerDraw
{
    float offset[4];
    float scale[4];
    float colour[4];
};
} // namespace

// A 16 x 16 colour target with a depth buffer, cleared to black and to the far depth (0: depth is
// reversed), a render pass of the test's own compatible with the device's key for the targets,
// and the device's render pass cache.
class VulkanDrawTest : public VulkanProgramTest
{
protected:
    void SetUp() override
    {
        VulkanProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        m_RenderPasses = std::make_unique<VKRenderPassCache>(m_Device);
        MakeImage(kColorFormat, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                  VK_IMAGE_ASPECT_COLOR_BIT, m_Color);
        MakeImage(kDepthFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, m_Depth);
        MakeRenderPass();
        m_Key.bytes[0] = 1 | 0x80;
        m_Key.Entry(0)[0] = kColorFormat;
        m_Key.Entry(1)[0] = kDepthFormat;
    }

    void TearDown() override
    {
        if (m_Device != VK_NULL_HANDLE)
        {
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            g_VulkanAPI.vkDestroyFramebuffer(m_Device, m_Framebuffer, nullptr);
            g_VulkanAPI.vkDestroyRenderPass(m_Device, m_RenderPass, nullptr);
            for (Image* image : {&m_Color, &m_Depth})
            {
                g_VulkanAPI.vkDestroyImageView(m_Device, image->view, nullptr);
                g_VulkanAPI.vkDestroyImage(m_Device, image->image, nullptr);
                g_VulkanAPI.vkFreeMemory(m_Device, image->memory, nullptr);
            }
        }
        m_RenderPasses.reset();
        VulkanProgramTest::TearDown();
    }

    struct Image
    {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
    };

    std::uint32_t MemoryType(std::uint32_t allowed, VkMemoryPropertyFlags flags) const
    {
        for (std::uint32_t i = 0; i < m_MemoryProperties.memoryTypeCount; ++i)
            if ((allowed & (1u << i)) != 0 && (m_MemoryProperties.memoryTypes[i].propertyFlags & flags) == flags)
                return i;
        ADD_FAILURE() << "no memory type";
        return 0;
    }

    void MakeImage(VkFormat format, VkImageUsageFlags usage, VkImageAspectFlags aspect, Image& out)
    {
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {kSize, kSize, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = usage;
        ASSERT_EQ(g_VulkanAPI.vkCreateImage(m_Device, &info, nullptr, &out.image), VK_SUCCESS);
        VkMemoryRequirements requirements;
        g_VulkanAPI.vkGetImageMemoryRequirements(m_Device, out.image, &requirements);
        VkMemoryAllocateInfo allocate = {};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, 0);
        ASSERT_EQ(g_VulkanAPI.vkAllocateMemory(m_Device, &allocate, nullptr, &out.memory), VK_SUCCESS);
        ASSERT_EQ(g_VulkanAPI.vkBindImageMemory(m_Device, out.image, out.memory, 0), VK_SUCCESS);
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = out.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {aspect, 0, 1, 0, 1};
        ASSERT_EQ(g_VulkanAPI.vkCreateImageView(m_Device, &view, nullptr, &out.view), VK_SUCCESS);
    }

    void MakeRenderPass()
    {
        VkAttachmentDescription attachments[2] = {};
        attachments[0].format = kColorFormat;
        attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
        attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        attachments[1] = attachments[0];
        attachments[1].format = kDepthFormat;
        attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        const VkAttachmentReference color = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        const VkAttachmentReference depth = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass = {};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &color;
        subpass.pDepthStencilAttachment = &depth;
        VkRenderPassCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        info.attachmentCount = 2;
        info.pAttachments = attachments;
        info.subpassCount = 1;
        info.pSubpasses = &subpass;
        ASSERT_EQ(g_VulkanAPI.vkCreateRenderPass(m_Device, &info, nullptr, &m_RenderPass), VK_SUCCESS);
        const VkImageView views[2] = {m_Color.view, m_Depth.view};
        VkFramebufferCreateInfo framebuffer = {};
        framebuffer.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebuffer.renderPass = m_RenderPass;
        framebuffer.attachmentCount = 2;
        framebuffer.pAttachments = views;
        framebuffer.width = kSize;
        framebuffer.height = kSize;
        framebuffer.layers = 1;
        ASSERT_EQ(g_VulkanAPI.vkCreateFramebuffer(m_Device, &framebuffer, nullptr, &m_Framebuffer), VK_SUCCESS);
    }

    void BeginPass()
    {
        VkClearValue clears[2] = {};
        clears[0].color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        clears[1].depthStencil = {0.0f, 0};
        VkRenderPassBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = m_RenderPass;
        begin.framebuffer = m_Framebuffer;
        begin.renderArea = {{0, 0}, {kSize, kSize}};
        begin.clearValueCount = 2;
        begin.pClearValues = clears;
        g_VulkanAPI.vkCmdBeginRenderPass(m_Recorder->GetCommandBuffer(), &begin, VK_SUBPASS_CONTENTS_INLINE);
    }

    // The colour target's texels, once the GPU has drawn them (the pass leaves it for copying).
    std::vector<std::uint8_t> ReadColor()
    {
        VKBufferResource* buffer = Allocator().CreateBuffer(kSize * kSize * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return {};
        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kSize, kSize, 1};
        g_VulkanAPI.vkCmdCopyImageToBuffer(m_Recorder->GetCommandBuffer(), m_Color.image,
                                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->GetBuffer(), 1, &region);
        FinishRendering();
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(buffer->GetMapped());
        std::vector<std::uint8_t> texels(bytes, bytes + kSize * kSize * 4);
        m_ReleaseQueue.Release(buffer);
        return texels;
    }

    std::unique_ptr<VKRenderPassCache> m_RenderPasses;
    Image m_Color;
    Image m_Depth;
    VkRenderPass m_RenderPass = VK_NULL_HANDLE;
    VkFramebuffer m_Framebuffer = VK_NULL_HANDLE;
    VKRenderPassKey m_Key = {};
};

TEST_F(VulkanDrawTest, DepthTestBlendingAndPushConstantsGiveThePredictedPixels)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    const std::int32_t perDrawCode = Code(0, 0, kVertexUse);
    const std::int32_t tintCode = Code(0, 1, kFragmentUse);
    parameters->AddConstantBuffer("PerDraw", sizeof(PerDraw), perDrawCode, kConstantBufferOrdinary);
    parameters->AddConstantBuffer("Tint", 16, tintCode, kConstantBufferOrdinary);
    GpuProgramVK* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kDrawTintSpirv), {}, {}, {}}), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(program->GetPushConstantCode(), tintCode);

    // One large triangle covering the target, moved in depth per draw.
    const float triangle[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    const std::uint64_t alignment = GetVulkanCaps().properties.limits.minUniformBufferOffsetAlignment;
    // Each draw's block starts at the offset alignment.
    const std::uint64_t blockStride = (sizeof(PerDraw) + alignment - 1) / alignment * alignment;
    VKBufferResource* vertices = Allocator().CreateBuffer(sizeof(triangle), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                              VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VKBufferResource* constants = Allocator().CreateBuffer(3 * blockStride, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                               VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(constants, nullptr);
    std::memcpy(vertices->GetMapped(), triangle, sizeof(triangle));
    // An orange at depth 0.5; a green behind it (0.25, failing the test); a half-transparent blue
    // in front (0.75), only over the left half.
    const PerDraw draws[3] = {
        {{0, 0, 0.5f, 0}, {1, 1, 1, 1}, {1, 1, 0, 1}},
        {{0, 0, 0.25f, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}},
        {{0, 0, 0.75f, 0}, {1, 1, 1, 1}, {0, 0, 1, 0.5f}},
    };
    const float tints[3][4] = {{1, 0.5f, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(static_cast<std::uint8_t*>(constants->GetMapped()) + i * blockStride, &draws[i], sizeof(PerDraw));

    VertexDeclarationVK declaration;
    std::memset(&declaration.key, 0, sizeof(declaration.key));
    declaration.key.channels[0] = {0, 0, 0, 4};
    declaration.channelMask = 1;
    GfxBlendState blend = {};
    blend.renderTargets[0] = {0x0F, 5, 10, 5, 10, 0, 0, 0};
    const GfxDepthState depth = {1, 2}; // write, engine LESS (reversed: greater is nearer)
    const GfxRasterState raster = {0, 0, 0.0f};

    VKDrawState requested;
    VKDrawState applied;
    requested.key.program = program;
    requested.key.strides[0] = 16;
    requested.key.vertexDeclaration = &declaration;
    requested.key.blendState = &blend;
    requested.key.depthState = &depth;
    requested.key.rasterState = &raster;
    requested.key.renderPass = m_Key;
    const std::int32_t full[4] = {0, 0, static_cast<std::int32_t>(kSize), static_cast<std::int32_t>(kSize)};
    std::memcpy(requested.viewport, full, sizeof(full));
    std::memcpy(requested.scissor, full, sizeof(full));
    DescriptorBindingState& bindings = requested.bindings;
    for (int set = 0; set < static_cast<int>(program->m_SetCount); ++set)
        bindings.SetLayout(set, program->m_SetLayouts[set], program->m_BindingTypes[set], &program->m_TypeCounts[set],
                           program->m_HighestBinding[set]);
    bindings.SetPipelineLayout(program->m_PipelineLayout, program->m_SetCount);
    bindings.SetPushConstantCode(program->GetPushConstantCode());

    ScopedEntryPoint<PFN_vkCmdBindPipeline> bindPipeline(g_VulkanAPI.vkCmdBindPipeline, &CountingBindPipeline);
    g_RealBindPipeline = bindPipeline.Original();
    ScopedEntryPoint<PFN_vkCmdSetViewport> setViewport(g_VulkanAPI.vkCmdSetViewport, &CountingSetViewport);
    g_RealSetViewport = setViewport.Original();
    g_PipelineBinds = 0;
    g_ViewportSets = 0;

    BeginFrame();
    BeginPass();
    const VkCommandBuffer commands = m_Recorder->GetCommandBuffer();
    const VkBuffer vertexBuffer = vertices->GetBuffer();
    const VkDeviceSize vertexOffset = 0;
    g_VulkanAPI.vkCmdBindVertexBuffers(commands, 0, 1, &vertexBuffer, &vertexOffset);
    for (int i = 0; i < 3; ++i)
    {
        if (i == 2)
            requested.scissor[2] = static_cast<std::int32_t>(kSize / 2);
        bindings.BindUniformBuffer(static_cast<BindingCode>(perDrawCode),
                                   {constants->GetBuffer(), i * blockStride, sizeof(PerDraw)}, nullptr);
        bindings.BindUniformBuffer(static_cast<BindingCode>(tintCode), {VK_NULL_HANDLE, 0, 16}, tints[i]);
        ASSERT_TRUE(Apply(applied, commands, requested, *m_RenderPasses));
        ASSERT_TRUE(bindings.Flush(*m_Recorder, *program));
        g_VulkanAPI.vkCmdDraw(commands, 3, 1, 0, 0);
    }
    g_VulkanAPI.vkCmdEndRenderPass(commands);
    const std::vector<std::uint8_t> texels = ReadColor();
    ASSERT_EQ(texels.size(), kSize * kSize * 4);

    EXPECT_EQ(g_PipelineBinds, 1);
    EXPECT_EQ(g_ViewportSets, 1);
    EXPECT_EQ(program->GetPipelineTable().GetCount(), 1u);
    // Right half: the orange, tinted by the pushed constants. Left half: blue over it at alpha 0.5.
    const std::uint8_t right[4] = {255, 128, 0, 255};
    const std::uint8_t left[4] = {128, 64, 128, 191};
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const std::uint8_t* texel = &texels[(y * kSize + x) * 4];
            const std::uint8_t* expected = x < kSize / 2 ? left : right;
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(texel[c], expected[c], 1) << "x " << x << " y " << y << " channel " << c;
        }
    m_ReleaseQueue.Release(vertices);
    m_ReleaseQueue.Release(constants);
    MOXEL_DELETE(program, kMemGfxDevice);
}

TEST_F(VulkanDrawTest, PipelineDescriptionsFollowTheirKeys)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    parameters->AddConstantBuffer("PerDraw", sizeof(PerDraw), Code(0, 0, kVertexUse), kConstantBufferOrdinary);
    GpuProgramVK* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv), {}, {}, {}}), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    VertexDeclarationVK declaration;
    std::memset(&declaration.key, 0, sizeof(declaration.key));
    declaration.key.channels[0] = {0, 0, 0, 4};
    declaration.channelMask = 1;
    GraphicsPipelineKey key;
    key.Clear();
    key.program = program;
    key.vertexDeclaration = &declaration;
    key.renderPass = m_Key;
    key.forcedCullMode = -1;
    VKPipelineDescription description;

    // Strides {32, 0, 16} make one binding only.
    key.strides[0] = 32;
    key.strides[2] = 16;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.vertexInput.vertexBindingDescriptionCount, 1u);
    EXPECT_EQ(description.info.stageCount, 2u);

    // A channel on a stream without a binding is refused rather than made invalid.
    declaration.key.channels[0].stream = 1;
    EXPECT_FALSE(FillPipelineDescription(description, key, *m_RenderPasses));
    declaration.key.channels[0].stream = 0;

    // A channel the mesh lacks reads a zero-stride per-instance binding.
    declaration.key.channels[0].dimension = 0;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    ASSERT_EQ(description.vertexInput.vertexBindingDescriptionCount, 2u);
    EXPECT_EQ(description.bindings[1].stride, 0u);
    EXPECT_EQ(description.bindings[1].inputRate, VK_VERTEX_INPUT_RATE_INSTANCE);
    EXPECT_EQ(description.attributes[0].binding, 1u);
    EXPECT_EQ(description.attributes[0].format, VK_FORMAT_R32G32B32A32_SFLOAT);
    declaration.key.channels[0].dimension = 4;

    // Depth LESS becomes GREATER; stencil LESS stays LESS.
    const GfxDepthState depth = {1, 2};
    GfxStencilState stencil = {};
    stencil.enabled = 1;
    stencil.front.func = 2;
    key.depthState = &depth;
    key.stencilState = &stencil;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.depthStencil.depthCompareOp, VK_COMPARE_OP_GREATER);
    EXPECT_EQ(description.depthStencil.front.compareOp, VK_COMPARE_OP_LESS);

    // (ONE, ZERO, ONE, ZERO) is no blending; (ONE, ZERO, ONE, ONE) is.
    GfxBlendState blend = {};
    blend.renderTargets[0] = {0x0F, 1, 0, 1, 0, 0, 0, 0};
    key.blendState = &blend;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.blendAttachments[0].blendEnable, VK_FALSE);
    blend.renderTargets[0].dstBlendAlpha = 1;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.blendAttachments[0].blendEnable, VK_TRUE);

    // Quads are triangle lists; flags flip the front face by their parity.
    key.primitiveType = 2;
    const GfxRasterState raster = {2, 1, 0.5f};
    key.rasterState = &raster;
    key.flags = kPipelineKeyInvertCulling;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.inputAssembly.topology, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(description.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(description.rasterization.cullMode, static_cast<VkCullModeFlags>(VK_CULL_MODE_BACK_BIT));
    EXPECT_FLOAT_EQ(description.rasterization.depthBiasConstantFactor, -1.0f);
    key.flags = kPipelineKeyInvertCulling | kPipelineKeyOddNegativeScale;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.rasterization.frontFace, VK_FRONT_FACE_CLOCKWISE);
    // A flipped target (the back buffer) mirrors the winding as a fourth flag.
    key.flags = kPipelineKeyFlippedTarget;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    key.flags = kPipelineKeyFlippedTarget | kPipelineKeyInvertProjection | kPipelineKeyInvertCulling;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    key.flags = kPipelineKeyFlippedTarget | kPipelineKeyWireframe | kPipelineKeyInvertProjection;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.rasterization.frontFace, VK_FRONT_FACE_CLOCKWISE);

    // A depth-only pass leaves the fragment stage out.
    VKRenderPassKey depthOnly = {};
    depthOnly.bytes[0] = 0x80;
    depthOnly.Entry(0)[0] = kDepthFormat;
    key.renderPass = depthOnly;
    ASSERT_TRUE(FillPipelineDescription(description, key, *m_RenderPasses));
    EXPECT_EQ(description.info.stageCount, 1u);
    EXPECT_EQ(description.stages[0].stage, VK_SHADER_STAGE_VERTEX_BIT);
    // And the pipeline is made.
    EXPECT_NE(program->GetPipeline(key, *m_RenderPasses), VK_NULL_HANDLE);
    MOXEL_DELETE(program, kMemGfxDevice);
}
