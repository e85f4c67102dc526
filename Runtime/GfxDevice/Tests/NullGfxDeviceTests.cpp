#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class NullGfxDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = CreateNullGfxDevice();
        ASSERT_NE(m_Device, nullptr);
    }
    void TearDown() override { MOXEL_DELETE(m_Device, kMemGfxDevice); }

    RenderSurface* MakeColor(int width, int height)
    {
        return m_Device->CreateRenderColorSurface(11, width, height, 1, 1, 2, 0, 0);
    }

    GfxDevice* m_Device = nullptr;
};

TEST_F(NullGfxDeviceTest, CreationFillsTheCapabilitiesAndLogsThem)
{
    LogCapture log;
    GfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = *GetGraphicsCaps();
    EXPECT_STREQ(caps.rendererText.c_str(), "Null Device");
    EXPECT_STREQ(caps.driverVersionText.c_str(), "1.0");
    EXPECT_STREQ(caps.apiVersionText.c_str(), "NULL 1.0 [1.0]");
    EXPECT_STREQ(caps.driverDetailsText.c_str(), "(null)");
    EXPECT_EQ(caps.videoMemoryMegabytes, 128.0f);
    EXPECT_EQ(caps.shaderFeatureBits, 0xE3u);
    EXPECT_EQ(caps.textureUnitLimit, 16);
    EXPECT_EQ(caps.textureSizeLimit, 4096);
    EXPECT_EQ(caps.cubeMapSizeLimit, 512);
    EXPECT_EQ(caps.renderTextureSizeLimit, 4096);
    EXPECT_FALSE(caps.anisotropicFilteringAvailable);
    for (bool sampled : caps.sampledFormatTable)
        EXPECT_TRUE(sampled);
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        EXPECT_EQ(caps.renderFormatTable[format], format == kRTFormatARGB32) << format;
    const std::string expected = std::string("NullGfxDevice:\n    Version:  NULL 1.0 [1.0]\n"
                                             "    Renderer: Null Device\n    Vendor:   ") +
                                 caps.vendorText.c_str() + "\n";
    EXPECT_EQ(log.Output(), expected);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(device->GetMaxQueuedFrames(), -1);
    MOXEL_DELETE(device, kMemGfxDevice);
}

TEST_F(NullGfxDeviceTest, WithoutBoundTargetsTheBackBufferIsActive)
{
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), m_Device->GetBackBufferDepthSurface());
    EXPECT_TRUE(m_Device->IsRenderingToBackBuffer());
    EXPECT_EQ(m_Device->GetActiveRenderTargetWidth(), 0);
    EXPECT_EQ(m_Device->GetActiveRenderTargetHeight(), 0);
    const RenderSurface* color = m_Device->GetBackBufferColorSurface();
    EXPECT_EQ(color->colorSurface, 1);
    EXPECT_EQ(color->backBuffer, 1);
    EXPECT_EQ(color->samples, 1);
    EXPECT_EQ(color->dimension, 2);
    EXPECT_EQ(m_Device->GetBackBufferDepthSurface()->colorSurface, 0);
}

TEST_F(NullGfxDeviceTest, BindingTwoColourTargetsThenOneLeavesTheSecondSlotToTheBackBuffer)
{
    RenderSurface* first = MakeColor(32, 16);
    RenderSurface* second = MakeColor(8, 8);
    RenderSurface* depth = m_Device->CreateRenderDepthSurface(11, 32, 16, 1, 1, 2, 2, 0);
    RenderTargetSetup two;
    two.color[0] = first;
    two.color[1] = second;
    two.colorCount = 2;
    two.depth = depth;
    two.mipLevel = 1;
    two.cubemapFace = 3;
    m_Device->SetRenderTargets(two);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(1), second);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(m_Device->GetActiveMipLevel(), 1);
    EXPECT_EQ(m_Device->GetActiveCubemapFace(), 3);
    EXPECT_EQ(m_Device->GetActiveRenderTargetWidth(), 32);
    EXPECT_FALSE(m_Device->IsRenderingToBackBuffer());

    RenderTargetSetup one;
    one.color[0] = first;
    one.colorCount = 1;
    m_Device->SetRenderTargets(one);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(1), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), m_Device->GetBackBufferDepthSurface());

    for (RenderSurface* surface : {first, second, depth})
    {
        RenderSurfaceHandle handle(surface);
        m_Device->DestroyRenderSurface(handle);
        EXPECT_FALSE(handle.IsValid());
    }
}

TEST_F(NullGfxDeviceTest, MisplacedSurfacesAreRefusedAndNothingIsBound)
{
    RenderSurface* color = MakeColor(4, 4);
    RenderSurface* depth = m_Device->CreateRenderDepthSurface(11, 4, 4, 1, 1, 2, 2, 0);
    struct Case
    {
        RenderSurface* colors[2];
        int count;
        RenderSurface* depth;
        const char* message;
    };
    const Case cases[] = {
        {{color, depth}, 2, nullptr, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {{color, nullptr}, 1, color, "SetRenderTargets: Cannot set a color surface as a depth render target"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        RenderTargetSetup setup;
        setup.color[0] = c.colors[0];
        setup.color[1] = c.colors[1];
        setup.colorCount = c.count;
        setup.depth = c.depth;
        setup.mipLevel = 5;
        m_Device->SetRenderTargets(setup);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.message;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].logType, kLogTypeError);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
        EXPECT_EQ(m_Device->GetActiveMipLevel(), 0) << "the previous targets stay bound";
    }
    RenderTargetSetup empty;
    m_Device->SetRenderTargets(empty);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 0) << "no colour and no depth passes the checks";
    RenderSurfaceHandle colorHandle(color);
    RenderSurfaceHandle depthHandle(depth);
    m_Device->DestroyRenderSurface(colorHandle);
    m_Device->DestroyRenderSurface(depthHandle);
}

TEST_F(NullGfxDeviceTest, SurfacesCarryTheirDescriptionAndBackBuffersAreNeverDestroyed)
{
    RenderSurface* surface = m_Device->CreateRenderColorSurface(42, 1280, 720, 4, 1, 2, 0, 2048);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->textureID, 42u);
    EXPECT_EQ(surface->width, 1280);
    EXPECT_EQ(surface->height, 720);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_EQ(surface->flags, 2048u);
    EXPECT_EQ(surface->colorSurface, 1);
    EXPECT_EQ(surface->backBuffer, 0);

    RenderSurface* clone = m_Device->CloneRenderSurface(surface);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, surface);
    EXPECT_EQ(std::memcmp(clone, surface, sizeof(RenderSurface)), 0);
    m_Device->DeallocRenderSurface(clone);

    RenderSurfaceHandle backBuffer(m_Device->GetBackBufferColorSurface());
    m_Device->DestroyRenderSurface(backBuffer);
    EXPECT_EQ(backBuffer.object, m_Device->GetBackBufferColorSurface()) << "the handle is kept";
    RenderSurfaceHandle handle(surface);
    m_Device->DestroyRenderSurface(handle);
    EXPECT_EQ(handle.object, nullptr);
    RenderSurfaceHandle none;
    m_Device->DestroyRenderSurface(none);
}

TEST_F(NullGfxDeviceTest, FramesSetTheirFlagAndReadBackGivesZeros)
{
    m_Device->ClearStateChanged();
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    EXPECT_TRUE(m_Device->IsStateChanged());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    std::uint8_t pixels[16];
    std::memset(pixels, 0xAB, sizeof(pixels));
    // Whatever the buffer held before is not handed back as pixels.
    EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 2, 2, pixels));
    for (std::uint8_t byte : pixels)
        EXPECT_EQ(byte, 0);
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_TRUE(m_Device->AcquireThreadOwnership());
    EXPECT_FALSE(m_Device->GetDisplayHandle(1));
    EXPECT_EQ(m_Device->GetContextLevel(), 0);
}

TEST(GfxDeviceStatsTest, ScreenMemoryKeepsByteCountsThatAreNotGiven)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenMemoryBytes(), 49152);
    stats.SetScreenMemory(1920, 1080, 4, 4, 4);
    EXPECT_EQ(stats.GetScreenWidth(), 1920);
    EXPECT_EQ(stats.GetScreenMemoryBytes(), 1920LL * 1080 * 12);
    stats.SetScreenMemory(100, 10, -1, 8, -1);
    EXPECT_EQ(stats.GetScreenMemoryBytes(), 100 * 10 * (4 + 8 + 4));
}

TEST(GfxDeviceRegistryTest, TheMainDeviceIsEveryThreadsFallbackAndTheCreatorsCurrentDevice)
{
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_TRUE(IsRenderThread()) << "without a real device every thread renders";
    GfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(GetCurrentGfxDevice(), device);
    EXPECT_EQ(GetRealGfxDevice(), device);

    GfxDevice* seenCurrent = device;
    GfxDevice* seenFallback = nullptr;
    std::thread other(
        [&]
        {
            seenCurrent = GetCurrentGfxDevice();
            seenFallback = GetCurrentGfxDeviceOrMain();
        });
    other.join();
    EXPECT_EQ(seenCurrent, nullptr);
    EXPECT_EQ(seenFallback, device);

    // A worker that registers the real device becomes the only render thread.
    GfxDevice* real = CreateNullGfxDevice();
    bool workerRenders = false;
    std::thread worker(
        [&]
        {
            SetRealGfxDevice(real);
            workerRenders = IsRenderThread();
        });
    worker.join();
    EXPECT_TRUE(workerRenders);
    EXPECT_FALSE(IsRenderThread());
    EXPECT_EQ(GetRealGfxDevice(), real);
    SetRealGfxDeviceThread();
    EXPECT_TRUE(IsRenderThread());
    SetRealGfxDevice(nullptr);
    MOXEL_DELETE(real, kMemGfxDevice);

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_TRUE(GetGraphicsCaps()->rendererText.empty()) << "the device's texts go with it";
    SetCurrentThreadGfxDevice(nullptr);
}
} // namespace

namespace
{
TEST(GfxDeviceRegistryTest, DestroyingTheMainDeviceClearsTheCreatorsCurrentDevice)
{
    SetGfxDevice(CreateNullGfxDevice());
    ASSERT_NE(GetCurrentGfxDevice(), nullptr);
    DestroyGfxDevice();
    EXPECT_EQ(GetCurrentGfxDevice(), nullptr) << "the freed device must not stay reachable";
    EXPECT_EQ(GetCurrentGfxDeviceOrMain(), nullptr);
    EXPECT_EQ(GetRealGfxDevice(), nullptr);
    // A thread whose current device is another one keeps it.
    NullGfxDevice other;
    SetCurrentThreadGfxDevice(&other);
    SetGfxDevice(CreateNullGfxDevice());
    SetCurrentThreadGfxDevice(&other);
    DestroyGfxDevice();
    EXPECT_EQ(GetCurrentGfxDevice(), &other);
    EXPECT_EQ(GetCurrentThreadGfxDeviceOrNull(), &other);
    SetCurrentThreadGfxDevice(nullptr);
}

TEST(GfxDeviceRegistryTest, ReadersOnOtherThreadsSeeWholeDevicesWhileTheyAreRegistered)
{
    // Readers run while the main thread registers, replaces and clears devices; each device a
    // reader sees must be one of those registered, with its renderer readable (a race would show
    // under the thread sanitizer, a torn pointer as a crash).
    constexpr int kRounds = 200;
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop.load(std::memory_order_acquire))
                {
                    if (GfxDevice* device = GetRealGfxDevice())
                    {
                        EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
                        seen.fetch_add(1, std::memory_order_relaxed);
                    }
                    (void)IsRenderThread();
                    (void)GetGfxThreadingMode();
                    (void)GetForcedGfxRenderer();
                }
            });
    }
    NullGfxDevice devices[2];
    for (int i = 0; i < kRounds; ++i)
    {
        SetRealGfxDevice(&devices[i & 1]);
        SetGfxThreadingMode(i & 3);
        SetForcedGfxRenderer(i);
        SetRealGfxDeviceThread();
    }
    // Leave a device registered until some reader has seen one.
    while (seen.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    SetRealGfxDevice(nullptr);
    SetGfxThreadingMode(kGfxThreadingModeAutomatic);
    SetForcedGfxRenderer(-1);
    EXPECT_GT(seen.load(), 0);
}
} // namespace

namespace
{
// Every operation of the interface on the null device: none draws or fails, and the ones that
// answer give what a device without output should (a caller reading state back gets sane values,
// objects it is handed can be destroyed the normal way).
TEST(NullGfxDeviceSlots, EveryOperationRunsWithoutGraphicsAndAnswersAsADeviceWithoutOutput)
{
    GfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(device, nullptr);
    SetCurrentThreadGfxDevice(device);
    LogCapture log;
    const ColorRGBAf red(1, 0, 0, 1);
    const RectInt rect{4, 5, 6, 7};

    device->InvalidateState();
    device->BeginPluginEvent();
    device->EndPluginEvent();
    device->SetMaxQueuedFrames(3);
    EXPECT_EQ(device->GetMaxQueuedFrames(), 3);
    device->Clear(kGfxClearAll, red, 1.0f, 0);
    device->RenderTargetBarrier();
    EXPECT_EQ(device->GetRenderJobCount(1000, 0), 1) << "no graphics jobs without settings";
    EXPECT_EQ(device->GetMinRenderJobItems(), 128);

    device->SetBlendState(device->CreateBlendState(GfxBlendState{}));
    device->SetDepthState(device->CreateDepthState(GfxDepthState{}));
    device->SetStencilState(device->CreateStencilState(GfxStencilState{}), 3);
    device->SetRasterState(device->CreateRasterState(GfxRasterState{}));
    device->SetStencilRefBits(0x10);
    EXPECT_EQ(device->GetStencilRefBits(), 0x10);
    device->SetSRGBWrite(true);
    EXPECT_FALSE(device->GetSRGBWrite());
    device->SetWireframe(true);
    EXPECT_FALSE(device->GetWireframe());
    device->ClearStateChanged();
    device->SetInvertCulling(true);
    EXPECT_TRUE(device->GetUserBackfaceInversion());
    EXPECT_TRUE(device->IsStateChanged());
    device->SetForceCullMode(1);
    device->SetOddNegativeScale(true);
    device->SetViewport(rect);
    EXPECT_EQ(device->GetViewport(), (RectInt{0, 0, 1, 1}));
    device->SetScissorRect(rect);
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), (RectInt{0, 0, 1, 1}));
    device->DisableScissor();

    // The projection is not flipped on this device.
    Matrix4x4f projection;
    projection.SetFrustum(-0.3f, 0.7f, -0.2f, 0.6f, 0.5f, 100.0f);
    device->SetProjectionMatrix(projection);
    const Matrix4x4f before = device->GetDeviceProjectionMatrix();
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(std::memcmp(device->GetDeviceProjectionMatrix().GetPtr(), before.GetPtr(), sizeof(float) * 16), 0);

    const TextureBinding texture = {0, 0, 11};
    device->SetTextures(kShaderStageFragment, 1, &texture);
    device->SetSamplers(kShaderStageFragment, 0, nullptr);
    device->SetTextureParams(11, GfxTextureSamplingParams{2, 1, 0, 0, 0, 1, 0.0f});
    EXPECT_FALSE(device->IsShaderActive(kShaderStageVertex));
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(kGpuProgramKindGLSL, "void main() {}", output);
    ASSERT_NE(program, nullptr) << "a program its owner can destroy";
    device->DestroyGpuProgram(program);
    device->DestroyGpuProgram(nullptr);
    device->DestroySubProgram(nullptr);
    device->UpdateConstantBuffer(1, 0, nullptr);

    const GfxBufferDesc desc = {96, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 12};
    GfxBuffer* buffer = device->CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 96u);
    EXPECT_EQ(buffer->GetDesc().stride, 12u);
    device->UpdateBuffer(buffer, nullptr, 0);
    EXPECT_EQ(device->BeginBufferWrite(buffer, 0, 16), nullptr) << "callers skip writing";
    device->EndBufferWrite(buffer, 0);
    VertexStreamSource stream = {buffer, 12};
    DrawBuffersRange range = {};
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
    device->DeleteBuffer(buffer);
    EXPECT_EQ(device->GetLiveBufferCount(), 0);

    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->ResetFrameStats();
    device->BeginFrameStats();
    device->AddSetPassCall();
    EXPECT_EQ(device->GetFrameStats().setPassCalls, 1);
    device->EndFrameStats();
    device->SaveFrameStats();
    device->ResetFrameStats();
    device->RestoreFrameStats();
    EXPECT_EQ(device->GetFrameStats().setPassCalls, 1);
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(device->GetPresentOverride(), 0);
    EXPECT_TRUE(device->IsValidState());
    device->FinishRendering();
    device->Flush();
    device->ImmediateBegin(kPrimitiveTriangles, 1);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    device->BeforeDrawCall();
    device->AfterDrawCall();
    device->SyncAsyncExecuteJobs();
    EXPECT_EQ(device->CreateDynamicGeometryBuffer(), nullptr);

    device->UploadTexture2D(11, 2, nullptr, 0, 4, 4, 0, 1, 0, 0);
    device->UploadTextureSubData2D(11, nullptr, 0, 0, 0, 0, 1, 1, 0);
    device->UploadTextureCube(12, nullptr, 0, 0, 4, 0, 1, 0);
    device->UploadTexture3D(13, nullptr, 0, 4, 4, 4, 0, 1, 0);
    device->DeleteTexture(11);

    RenderSurface* color = device->CreateRenderColorSurface(11, 8, 8, 1, 1, 2, 0, 0);
    RenderSurface* depth = device->CreateRenderDepthSurface(11, 8, 8, 1, 1, 2, 1, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(color->flags & kRenderSurfaceFailed, 0u);
    device->ResolveColorSurface(color, color);
    RenderSurfaceHandle colorHandle(color), depthHandle(depth);
    device->DiscardContents(colorHandle);
    device->GrabIntoRenderTexture(color, depth, 0, 0, 8, 8);
    device->DestroyRenderSurface(colorHandle);
    device->DestroyRenderSurface(depthHandle);
    EXPECT_FALSE(colorHandle.IsValid());

    EXPECT_TRUE(device->AcquireThreadOwnership());
    device->ReleaseThreadOwnership();
    EXPECT_FALSE(device->BeginRecording());
    device->SetStereoTarget(1);
    device->SetStereoScaleOffset(Vector2f(0.5f, 1), Vector2f(0, 0));
    device->SendVRDeviceEventWithFloat(1, 0.5f);
    // Nothing on the way was an error.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.logType, kLogTypeError) << entry.message;
    SetCurrentThreadGfxDevice(nullptr);
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
