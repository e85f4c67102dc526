// The Vulkan device as a whole on lavapipe under the validation layer: made by its factory on a
// window of an Xvfb server of the suite's own, frames cleared, read back through the device and
// presented (the window's pixels read from the X server), the swap chain following a resize, the
// frame cycle's recorders and pools, resources and read-back regions, deferred program
// destruction, and teardown with no validation message.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/GfxDevice/vulkan/PipelineTable.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/VirtualFileSystem/ApplicationFolders.h"

namespace
{
constexpr int kARGB32 = 0;

TEST(GfxDeviceVKSampleCountTest, RequestsMapOntoTheSupportedCounts)
{
    struct Case
    {
        int requested;
        std::uint32_t supported;
        int expected;
    };
    const Case cases[] = {
        {8, 1 | 2 | 4, 4}, {2, 1 | 4, 4}, {2, 1, 1},     {1, 1 | 2 | 4, 1},   {0, 1 | 4, 1},
        {4, 1 | 2 | 4, 4}, {4, 1 | 2, 2}, {16, 0x1F, 16}, {64, 1 | 2 | 4, 4}, {3, 1 | 2 | 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBackBufferSampleCount(c.requested, c.supported), c.expected)
            << c.requested << " of 0x" << std::hex << c.supported;
}

TEST(GfxDeviceVKReadbackRegionTest, RowsAreMeasuredFromTheBottomAndClippedOnTheBackBuffer)
{
    VKReadbackRegion region;
    // The back buffer stores its top row first: 100 x 50 at left 10, bottom 20 of a 600-row target
    // starts at image row 530.
    ASSERT_TRUE(ClipReadbackRegion(10, 20, 100, 50, 800, 600, true, region));
    EXPECT_EQ(region.imageX, 10);
    EXPECT_EQ(region.imageY, 530);
    EXPECT_EQ(region.width, 100);
    EXPECT_EQ(region.height, 50);
    EXPECT_EQ(region.outputX, 0);
    EXPECT_EQ(region.outputY, 0);
    EXPECT_TRUE(region.topRowFirst);
    // Past the left and bottom edges: only the inside is read, placed where it belongs.
    ASSERT_TRUE(ClipReadbackRegion(-5, -3, 20, 10, 64, 32, true, region));
    EXPECT_EQ(region.imageX, 0);
    EXPECT_EQ(region.width, 15);
    EXPECT_EQ(region.height, 7);
    EXPECT_EQ(region.imageY, 32 - 7);
    EXPECT_EQ(region.outputX, 5);
    EXPECT_EQ(region.outputY, 3);
    // Past the right and top edges.
    ASSERT_TRUE(ClipReadbackRegion(60, 30, 10, 10, 64, 32, true, region));
    EXPECT_EQ(region.width, 4);
    EXPECT_EQ(region.height, 2);
    EXPECT_EQ(region.imageY, 0);
    // Nothing inside, or nothing asked for.
    EXPECT_FALSE(ClipReadbackRegion(64, 0, 10, 10, 64, 32, true, region));
    EXPECT_FALSE(ClipReadbackRegion(0, -10, 10, 10, 64, 32, true, region));
    EXPECT_FALSE(ClipReadbackRegion(0, 0, 0, 10, 64, 32, true, region));
    EXPECT_FALSE(ClipReadbackRegion(2147483600, 0, 2147483600, 10, 64, 32, true, region));
}

TEST(GfxDeviceVKReadbackRegionTest, RenderTextureRowsAreStoredBottomFirst)
{
    VKReadbackRegion region;
    ASSERT_TRUE(ClipReadbackRegion(10, 20, 100, 50, 800, 600, false, region));
    EXPECT_EQ(region.imageY, 20);
    EXPECT_FALSE(region.topRowFirst);
    ASSERT_TRUE(ClipReadbackRegion(-5, -3, 20, 10, 64, 32, false, region));
    EXPECT_EQ(region.imageY, 0);
    EXPECT_EQ(region.height, 7);
    EXPECT_EQ(region.outputY, 3);
    ASSERT_TRUE(ClipReadbackRegion(60, 30, 10, 10, 64, 32, false, region));
    EXPECT_EQ(region.imageY, 30);
    EXPECT_EQ(region.height, 2);
}

TEST(GfxDeviceVKReadbackRegionTest, FormatsOfTheReadPixels)
{
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_R8G8B8A8_UNORM), 4);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_R8G8B8A8_SRGB), 4);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_B8G8R8A8_UNORM), 14);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_B8G8R8A8_SRGB), 14);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_R16G16B16A16_SFLOAT), 17);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_R32G32B32A32_SFLOAT), 20);
    EXPECT_EQ(ReadbackTextureFormatOf(VK_FORMAT_A2R10G10B10_UNORM_PACK32), 0);
}

// An acquisition that finds no image ready.
VkResult AcquireNothing(VkDevice, VkSwapchainKHR, std::uint64_t, VkSemaphore, VkFence, std::uint32_t*)
{
    return VK_NOT_READY;
}

// A program whose destruction the test can see.
class WatchedProgram : public GpuProgram
{
public:
    explicit WatchedProgram(bool& destroyed) : m_Destroyed(destroyed) {}
    ~WatchedProgram() override { m_Destroyed = true; }

private:
    bool& m_Destroyed;
};

// What the shader subsystem's sub-program destroy does, for a stand-in sub-program: its program
// goes to the device that runs the destroy.
struct StandInSubProgram
{
    GpuProgram* program = nullptr;
    GfxDevice* destroyedBy = nullptr;
};

void DestroyStandInSubProgram(ShaderSubProgram* subProgram, GfxDevice& device)
{
    auto* standIn = reinterpret_cast<StandInSubProgram*>(subProgram);
    standIn->destroyedBy = &device;
    device.DestroyGpuProgram(standIn->program);
}

TEST_F(GfxDeviceVKTest, TheDeviceChoiceNowTakesRenderer21)
{
    LogCapture log;
    EXPECT_TRUE(IsRendererSupported(kGfxRendererVulkan, 0, nullptr));
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererVulkan);
    EXPECT_FALSE(m_Device->IsNativeGraphicsJobs());
    // Nothing is acquired before the screen manager gives the device its window.
    EXPECT_FALSE(m_Device->IsValidState());
    EXPECT_EQ(m_Device->GetCurrentImageIndex(), -1);
}

TEST_F(GfxDeviceVKTest, FramesAreClearedPresentedAndFollowTheWindow)
{
    {
        LogCapture log;
        ASSERT_TRUE(StartSwapChain());
        EXPECT_NE(log.Output().find("InitializeOrResetSwapChain 200x150 samples=1\n"), std::string::npos)
            << log.Output();
    }
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_GE(m_Device->GetCurrentImageIndex(), 0);
    EXPECT_EQ(m_Device->GetBackBufferColor().width, kWidth);
    EXPECT_EQ(m_Device->GetBackBufferColor().height, kHeight);

    struct Frame
    {
        ColorRGBAf color;
        std::uint8_t r, g, b;
    };
    const Frame frames[] = {{{1, 0, 0, 1}, 255, 0, 0}, {{0, 1, 0, 1}, 0, 255, 0}, {{0, 0, 1, 1}, 0, 0, 255}};
    for (const Frame& frame : frames)
    {
        m_Device->BeginFrame();
        ClearTo(frame.color);
        EXPECT_EQ(CountNot(Capture(0, 0, kWidth, kHeight), frame.r, frame.g, frame.b), 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
        EXPECT_EQ(m_Device->GetCurrentImageIndex(), -2);
        EXPECT_EQ(WindowPixelsNotShowing((frame.r << 16) | (frame.g << 8) | frame.b, kWidth, kHeight), 0);
    }

    // The window grows; the swap chain follows it.
    SDL_SetWindowSize(m_Window, 300, 220);
    SDL_PumpEvents();
    {
        LogCapture log;
        ASSERT_EQ(ResizeSwapChain(300, 220), 1);
        EXPECT_EQ(log.Output().find("InitializeOrResetSwapChain"), std::string::npos);
    }
    const int width = m_Device->GetBackBufferColor().width;
    const int height = m_Device->GetBackBufferColor().height;
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 220);
    ClearTo({1, 1, 0, 1});
    EXPECT_EQ(CountNot(Capture(0, 0, width, height), 255, 255, 0), 0);
    m_Device->PresentFrame();
    EXPECT_EQ(WindowPixelsNotShowing(0xFFFF00, width, height), 0);
}

TEST_F(GfxDeviceVKTest, AFrameWithoutAnImageIsSkippedNotHung)
{
    ASSERT_TRUE(StartSwapChain());
    ClearTo({1, 0, 0, 1});
    m_Device->PresentFrame();
    {
        ScopedEntryPoint<PFN_vkAcquireNextImageKHR> acquire(g_VulkanAPI.vkAcquireNextImageKHR, &AcquireNothing);
        ClearTo({0, 1, 0, 1});
        EXPECT_LT(m_Device->GetCurrentImageIndex(), 0);
        EXPECT_FALSE(m_Device->IsValidState());
        std::vector<std::uint8_t> pixels(16);
        EXPECT_FALSE(m_Device->CaptureScreenshot(0, 0, 2, 2, pixels.data()));
        // Still no image: the caller skips the frame, which is submitted without a present.
        EXPECT_FALSE(m_Device->HandleInvalidState());
        m_Device->PresentFrame();
        EXPECT_EQ(m_Device->GetCurrentImageIndex(), -2);
    }
    // The next frame acquires as usual, and the window shows it.
    ClearTo({0, 0, 1, 1});
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_EQ(CountNot(Capture(0, 0, kWidth, kHeight), 0, 0, 255), 0);
    m_Device->PresentFrame();
    EXPECT_EQ(WindowPixelsNotShowing(0x0000FF, kWidth, kHeight), 0);
}

TEST_F(GfxDeviceVKTest, WithGraphicsJobsTheSubmissionThreadSubmitsAndPresents)
{
    MOXEL_DELETE(m_Device, kMemGfxDevice);
    m_Device = MOXEL_NEW(GfxDeviceVK, kMemGfxDevice, kMemGfxDevice, &GetVulkanContext(), true);
    ASSERT_TRUE(m_Device->IsCreated());
    EXPECT_TRUE(m_Device->IsNativeGraphicsJobs());
    EXPECT_FALSE(m_Device->ShouldFinishFrameOnMainThread());
    EXPECT_NE(m_Device->GetTaskExecutor().GetSubmissionThread(), nullptr);
    ASSERT_TRUE(StartSwapChain());
    const ColorRGBAf colors[] = {{1, 0, 1, 1}, {0, 1, 1, 1}};
    for (const ColorRGBAf& color : colors)
    {
        ClearTo(color);
        const std::uint8_t r = color.r > 0 ? 255 : 0;
        const std::uint8_t g = color.g > 0 ? 255 : 0;
        EXPECT_EQ(CountNot(Capture(0, 0, kWidth, kHeight), r, g, 255), 0);
        m_Device->PresentFrame();
        EXPECT_EQ(WindowPixelsNotShowing((r << 16) | (g << 8) | 255, kWidth, kHeight), 0);
    }
}

TEST_F(GfxDeviceVKTest, ResizeBeforeTheFirstSwapChainDoesNothing)
{
    EXPECT_EQ(ResizeSwapChain(100, 100), 0);
    EXPECT_FALSE(m_Device->GetSwapChain()->IsCreated());
}

TEST_F(GfxDeviceVKTest, RecordersReturnOnlyAfterTheirFrameCompletes)
{
    ASSERT_TRUE(StartSwapChain());
    struct Use
    {
        const VKCommandBuffer* recorder;
        std::uint64_t frame;
    };
    std::vector<Use> uses;
    for (int frame = 0; frame < 12; ++frame)
    {
        ClearTo({0, 0, 0, 1});
        const VKCommandBuffer* primary = m_Device->GetFramePrimaryRecorder();
        for (const Use& earlier : uses)
        {
            if (earlier.recorder == primary)
            {
                EXPECT_GE(FrameFences::GetCompletedFrame(), earlier.frame) << "frame " << frame;
            }
        }
        uses.push_back({primary, m_Device->GetFrameNumber()});
        EXPECT_EQ(primary->GetFrameNumber(), m_Device->GetFrameNumber());
        m_Device->PresentFrame();
    }
    // Recycled, not made anew every frame: at most the frames in flight plus the current one.
    EXPECT_LE(m_Device->GetFrameRecorderPoolSize() + m_Device->GetFrameRecordersInFlight(), 10u);
    EXPECT_LE(m_Device->GetAcquireSemaphorePoolSize() + m_Device->GetAcquireSemaphoresInFlight(), 5u);
    EXPECT_LE(m_Device->GetDeviceRecorderPoolSize() + m_Device->GetDeviceRecordersInFlight(), 5u);
}

TEST_F(GfxDeviceVKTest, LeavingTheRenderPassForOutsideWorkEndsIt)
{
    ASSERT_TRUE(StartSwapChain());
    m_Device->PrepareCommandBuffer();
    VKCommandBuffer* recorder = m_Device->GetCurrentRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetMode(), kCommandBufferInsideRenderPass);
    EXPECT_TRUE(m_Device->GetDeviceState()->IsInRenderPass());
    const VkCommandBuffer inside = recorder->GetCommandBuffer();
    // A second preparation changes nothing.
    m_Device->PrepareCommandBuffer();
    EXPECT_EQ(m_Device->GetCurrentRecorder(), recorder);
    EXPECT_EQ(recorder->GetCommandBuffer(), inside);

    m_Device->EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    EXPECT_FALSE(m_Device->GetDeviceState()->IsInRenderPass());
    EXPECT_EQ(recorder->GetMode(), kCommandBufferOutsideRenderPass);
    EXPECT_NE(recorder->GetCommandBuffer(), VK_NULL_HANDLE);

    // Flush hands everything to the queue and leaves no recorder behind.
    m_Device->Flush();
    EXPECT_EQ(m_Device->GetCurrentRecorder(), nullptr);
    EXPECT_EQ(m_Device->GetUploadRecorder(), nullptr);
    m_Device->Flush();
    EXPECT_EQ(m_Device->GetCurrentRecorder(), nullptr);
    m_Device->PresentFrame();
}

TEST_F(GfxDeviceVKTest, ReadBackRowsStartAtTheBottomLeft)
{
    ASSERT_TRUE(StartSwapChain());
    // A 4 x 4 texture whose rows differ, copied into a render texture of the same texel size.
    constexpr int kSize = 4;
    std::vector<std::uint8_t> texels(kSize * kSize * 4);
    for (int row = 0; row < kSize; ++row)
        for (int i = 0; i < kSize * 4; ++i)
            texels[row * kSize * 4 + i] = static_cast<std::uint8_t>(40 + 50 * row);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), kSize, kSize, kFormatRGBA8UNorm, 1,
                              0, 0);
    const TextureID targetTexture = m_Device->CreateTextureID();
    RenderSurface* color =
        m_Device->CreateRenderColorSurface(targetTexture, kSize, kSize, 1, 1, kTexDim2D, kARGB32, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->flags & kRenderSurfaceFailed, 0u);
    m_Device->CopyTexture(texture, targetTexture);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 1);

    // The output's first row is the target's bottom one: as on OpenGL, where a texture's first row
    // is its bottom one, the texture's first row.
    const std::vector<std::uint8_t> all = Capture(0, 0, kSize, kSize);
    for (int row = 0; row < kSize; ++row)
        EXPECT_EQ(all[row * kSize * 4], 40 + 50 * row) << "row " << row;
    // A 2 x 2 region at left 1, bottom 1 reads rows 1 and 2, bottom first.
    const std::vector<std::uint8_t> part = Capture(1, 1, 2, 2);
    EXPECT_EQ(part[0], 40 + 50 * 1);
    EXPECT_EQ(part[2 * 4], 40 + 50 * 2);
    // A region reaching past the target reads zeros outside it.
    const std::vector<std::uint8_t> past = Capture(2, 3, 4, 2);
    EXPECT_EQ(past[0], 40 + 50 * 3);
    EXPECT_EQ(past[4], 40 + 50 * 3);
    EXPECT_EQ(past[2 * 4], 0);
    EXPECT_EQ(past[4 * 4], 0);
    std::vector<std::uint8_t> none(16);
    EXPECT_FALSE(m_Device->CaptureScreenshot(kSize, 0, 2, 2, none.data()));

    // Destroying the bound surface binds the back buffer before its image goes.
    RenderSurfaceHandle handle(color);
    m_Device->DestroyRenderSurface(handle);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), m_Device->GetBackBufferDepthSurface());
    m_Device->DeleteTexture(texture);
    m_Device->PresentFrame();
}

TEST_F(GfxDeviceVKTest, RenderTexturesClearAndResolve)
{
    ASSERT_TRUE(StartSwapChain());
    const TextureID msaaTexture = m_Device->CreateTextureID();
    const TextureID resolvedTexture = m_Device->CreateTextureID();
    RenderSurface* multisampled =
        m_Device->CreateRenderColorSurface(msaaTexture, 32, 16, 4, 1, kTexDim2D, kARGB32, 0);
    RenderSurface* resolved = m_Device->CreateRenderColorSurface(resolvedTexture, 32, 16, 1, 1, kTexDim2D, kARGB32, 0);
    ASSERT_EQ(multisampled->flags & kRenderSurfaceFailed, 0u);
    ASSERT_EQ(resolved->flags & kRenderSurfaceFailed, 0u);
    RenderTargetSetup setup;
    setup.color[0] = multisampled;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    ClearTo({0, 1, 1, 1});
    m_Device->ResolveColorSurface(multisampled, resolved);
    setup.color[0] = resolved;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(CountNot(Capture(0, 0, 32, 16), 0, 255, 255), 0);
    // A multisampled target is resolved for reading too.
    setup.color[0] = multisampled;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(CountNot(Capture(3, 2, 8, 8), 0, 255, 255), 0);

    RenderSurfaceHandle first(multisampled);
    RenderSurfaceHandle second(resolved);
    m_Device->DestroyRenderSurface(first);
    m_Device->DestroyRenderSurface(second);
    m_Device->PresentFrame();
}

TEST_F(GfxDeviceVKTest, DestroyedProgramsLiveUntilTheirFrameCompletes)
{
    ASSERT_TRUE(StartSwapChain());
    bool destroyed = false;
    m_Device->DestroyGpuProgram(MOXEL_NEW(WatchedProgram, kMemGfxDevice, destroyed));
    EXPECT_FALSE(destroyed);
    // The GPU being idle is not enough: the frame's fence decides.
    m_Device->FinishRendering();
    EXPECT_FALSE(destroyed);
    for (int frame = 0; frame < 5 && !destroyed; ++frame)
    {
        ClearTo({0, 0, 0, 1});
        m_Device->PresentFrame();
        m_Device->FinishRendering();
    }
    EXPECT_TRUE(destroyed);
    m_Device->PresentFrame();
}

// Sub-programs destroyed in the last frame wait in the release queue until the teardown, when the
// registry no longer names the device: the device hands itself to the destroy, and the program
// the destroy gives back is released too.
TEST_F(GfxDeviceVKTest, SubProgramsLeftToTheTeardownReleaseTheirPrograms)
{
    ASSERT_TRUE(StartSwapChain());
    SetShaderSubProgramDestroy(&DestroyStandInSubProgram);
    bool destroyed = false;
    StandInSubProgram standIn;
    standIn.program = MOXEL_NEW(WatchedProgram, kMemGfxDevice, destroyed);
    GfxDevice* const device = m_Device;
    m_Device->DestroySubProgram(reinterpret_cast<ShaderSubProgram*>(&standIn));
    ClearTo({0, 0, 0, 1});
    EXPECT_EQ(standIn.destroyedBy, nullptr) << "its frame has not completed";
    DestroyDevice();
    SetShaderSubProgramDestroy(nullptr);
    EXPECT_EQ(standIn.destroyedBy, device);
    EXPECT_TRUE(destroyed);
}

TEST_F(GfxDeviceVKTest, BuffersAndStateObjects)
{
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const GfxBufferDesc desc = {sizeof(values), kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 16};
    const int live = m_Device->GetLiveBufferCount();
    GfxBuffer* buffer = m_Device->CreateBuffer(desc, values, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(m_Device->GetLiveBufferCount(), live + 1);
    EXPECT_NE(m_Device->GetNativeVertexBufferPointer(buffer), nullptr);
    // A write inside the buffer gets a pointer; one reaching past its end gets none.
    void* inside = m_Device->BeginBufferWrite(buffer, 16, 16);
    ASSERT_NE(inside, nullptr);
    m_Device->EndBufferWrite(buffer, 16);
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 16, 17), nullptr);
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 40, 0), nullptr);
    m_Device->DeleteBuffer(buffer);
    EXPECT_EQ(m_Device->GetLiveBufferCount(), live);

    // Equal descriptions give one state object, which the setters keep for the next pipeline.
    GfxRasterState raster = {};
    raster.cullMode = 2;
    const DeviceRasterState* a = m_Device->CreateRasterState(raster);
    EXPECT_EQ(m_Device->CreateRasterState(raster), a);
    raster.cullMode = 1;
    EXPECT_NE(m_Device->CreateRasterState(raster), a);
    m_Device->SetRasterState(a);
    EXPECT_EQ(m_Device->GetRenderState().requested.key.rasterState, &a->sourceState);
    m_Device->SetWireframe(true);
    m_Device->SetSRGBWrite(true);
    m_Device->SetScissorRect({1, 2, 3, 4});
    EXPECT_TRUE(m_Device->GetWireframe());
    EXPECT_TRUE(m_Device->GetSRGBWrite());
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect(), (RectInt{1, 2, 3, 4}));
    m_Device->DisableScissor();
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    EXPECT_TRUE(m_Device->GetSRGBWrite());
    m_Device->SetInvertCulling(true);
    EXPECT_TRUE(m_Device->GetUserBackfaceInversion());
    EXPECT_EQ(m_Device->GetPresentOverride(), 1);
}

TEST_F(GfxDeviceVKTest, PipelinesAreMadeWithTheCacheTheDeviceLoadedAndSavesAtTeardown)
{
    const VulkanPipelineCacheFile& file = m_Device->GetPipelineCacheFile();
    ASSERT_NE(file.GetCache(), VK_NULL_HANDLE);
    EXPECT_EQ(GetPipelineCache(), file.GetCache());
    EXPECT_EQ(GetPipelineDevice(), m_Device->GetContext()->device);
    const std::string path = file.GetPath().c_str();
    // The folder is the process's temporary cache folder (the scratch one when this suite is the
    // first to ask for it; the process keeps the folder it first read).
    EXPECT_EQ(path, std::string(GetTemporaryCachePath().c_str()) + "/vulkan_pso_cache.bin");

    // Teardown asks the cache for its data (a cache no pipeline went into has none to write), then
    // no pipeline can be made with the device or its cache.
    {
        LogCapture log;
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        EXPECT_NE(log.Output().find("Vulkan PSO: No pipeline cache data available"), std::string::npos)
            << log.Output();
    }
    EXPECT_EQ(GetPipelineCache(), VK_NULL_HANDLE);
    EXPECT_EQ(GetPipelineDevice(), VK_NULL_HANDLE);
    DestroyVulkanContext();
    *GetGraphicsCaps() = m_SavedCaps;
}

TEST_F(GfxDeviceVKTest, TheSettersReachThePipelineStateBlock)
{
    ASSERT_TRUE(StartSwapChain());
    m_Device->BeginFrame();
    // The block keeps the viewport as given; the draw state and the switcher's clears have it as
    // the back buffer stores it, top row first (150 rows: y 3 of height 30 becomes row 117).
    m_Device->SetViewport({2, 3, 40, 30});
    const VKRenderState& state = m_Device->GetRenderState();
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{2, 3, 40, 30}));
    EXPECT_EQ(state.viewport, (RectInt{2, 3, 40, 30}));
    EXPECT_EQ(state.storedViewport, (RectInt{2, 117, 40, 30}));
    EXPECT_EQ(std::vector<std::int32_t>(state.requested.viewport, state.requested.viewport + 4),
              (std::vector<std::int32_t>{2, 117, 40, 30}));
    // With the scissor off it follows the viewport; on, it is its own rectangle.
    EXPECT_EQ(std::vector<std::int32_t>(state.requested.scissor, state.requested.scissor + 4),
              (std::vector<std::int32_t>{2, 117, 40, 30}));
    m_Device->SetScissorRect({5, 6, 7, 8});
    EXPECT_EQ(std::vector<std::int32_t>(state.requested.scissor, state.requested.scissor + 4),
              (std::vector<std::int32_t>{5, 136, 7, 8}));
    m_Device->DisableScissor();

    GfxStencilState stencil = {};
    const DeviceStencilState* stencilObject = m_Device->CreateStencilState(stencil);
    m_Device->SetStencilState(stencilObject, 7);
    EXPECT_EQ(state.requested.key.stencilState, &stencilObject->sourceState);
    EXPECT_EQ(state.requested.stencilRef, 7);
    m_Device->SetStencilState(nullptr, 0);
    EXPECT_EQ(state.requested.key.stencilState, nullptr);
    m_Device->SetForceCullMode(1);
    EXPECT_EQ(state.requested.key.forcedCullMode, 1);
    m_Device->SetOddNegativeScale(true);
    EXPECT_NE(state.requested.key.flags & kPipelineKeyOddNegativeScale, 0);
    m_Device->SetUserDepthBias(1.5f, 2.5f);
    EXPECT_EQ(state.requested.key.extraDepthBias, 1.5f);
    EXPECT_EQ(state.requested.key.extraSlopeBias, 2.5f);
    // No program is bound: no stage is active.
    EXPECT_FALSE(m_Device->IsShaderActive(1));

    // The bound targets are the block's, which the queries report.
    RenderTargetSetup setup;
    setup.color[0] = m_Device->GetBackBufferColorSurface();
    setup.depth = m_Device->GetBackBufferDepthSurface();
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(state.colors[0], setup.color[0]);
    EXPECT_EQ(state.depthSurface, setup.depth);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(8), nullptr);
    // A clear covers the block's viewport: the left ten columns only, at full height.
    ClearTo(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Device->SetViewport({0, 0, 10, kHeight});
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(CountNot(Capture(0, 0, 10, kHeight), 255, 0, 0), 0);
    EXPECT_EQ(CountNot(Capture(10, 0, 10, kHeight), 0, 0, 255), 0);
    m_Device->EndFrame();
    m_Device->PresentFrame();
}
} // namespace

TEST_F(GfxDeviceVKTest, CopyContextDataFromIsRefusedWithAnError)
{
    NullGfxDevice other;
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    other.SetWorldMatrix(moved);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetWorldMatrix(identity);
    LogCapture log;
    m_Device->CopyContextDataFrom(&other);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Output().find("vulkan: CopyContextDataFrom call is invalid on core device."), std::string::npos);
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 0.0f);
    EXPECT_EQ(other.GetWorldMatrix().Get(0, 3), 1.0f);
}
