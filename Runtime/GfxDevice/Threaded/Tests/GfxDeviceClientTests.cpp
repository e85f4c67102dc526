// The threaded device client in front of a tracing null device: one script of device calls gives
// the same calls, with the same values and data, on the real device whether it is called directly
// (mode 0), replayed by the worker thread (mode 1) or called by the client on the calling thread
// (mode 2); plus the client's fences, ownership hand-over, mirrors, records and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
GfxDevice* MakeNothing(int, std::uint32_t)
{
    return nullptr;
}

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 12)) & 0xFF);
    return bytes;
}

// A frame touching every kind of client operation: state, matrices, bindings, buffers with data
// (one larger than a stream piece), a mapped write, draws with a declaration, a render texture, a
// 20 MB texture upload (larger than the 8 MiB ring), read-back and presenting.
void RunScript(GfxDevice& device)
{
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, 64, 32});
    device.SetScissorRect(RectInt{1, 2, 3, 4});
    device.DisableScissor();
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3);
    device.SetInvertCulling(true);
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 5;
    world.Get(1, 3) = -2;
    world.Get(2, 3) = 0.5f;
    device.SetWorldMatrix(world);

    GfxBlendState blend{};
    blend.renderTargets[0].writeMask = 15;
    device.SetBlendState(device.CreateBlendState(blend));

    const TextureBinding textures[2] = {{0, 0, 11}, {1, 1, 12}};
    device.SetTextures(kShaderStageFragment, 2, textures);
    device.SetTextureParams(11, GfxTextureSamplingParams{2, 1, 0, 1, 0, 1, 0.5f});

    const std::vector<std::uint8_t> vertices = Pattern(20000, 1);
    GfxBuffer* vertexBuffer =
        device.CreateBuffer(GfxBufferDesc{20000, kGfxBufferTargetVertex, kGfxBufferUsageStatic, 20}, vertices.data(), 0);
    GfxBuffer* indexBuffer =
        device.CreateBuffer(GfxBufferDesc{600, kGfxBufferTargetIndex, kGfxBufferUsageDynamic, 2}, nullptr, 0);
    const std::vector<std::uint8_t> indices = Pattern(600, 2);
    device.UpdateBuffer(indexBuffer, indices.data(), 0);
    auto* mapped = static_cast<std::uint8_t*>(device.BeginBufferWrite(vertexBuffer, 100, 64));
    ASSERT_NE(mapped, nullptr);
    const std::vector<std::uint8_t> written = Pattern(64, 3);
    std::memcpy(mapped, written.data(), 64);
    device.EndBufferWrite(vertexBuffer, 64);

    VertexDeclarationKey key{};
    key.wantedChannels = 3;
    VertexDeclaration* declaration = device.GetVertexDeclaration(key);
    const VertexStreamSource stream{vertexBuffer, 20};
    DrawBuffersRange range{};
    range.indexCount = 300;
    range.vertexCount = 1000;
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 3);
    range.indexCount = 6;
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 3);

    RenderSurface* color = device.CreateRenderColorSurface(100, 64, 32, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(100, 64, 32, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device.DrawIndexedNullGeometry(kPrimitiveLines, indexBuffer, 30, 2, 4);
    device.SetActiveStereoEye(1);
    device.SendVRDeviceEvent(3, -9);
    device.SetRandomWriteTargetTexture(2, 77);
    device.CopyTextureRegion(11, 0, 1, 2, 3, 4, 5, 12, 1, 0, 6, 7);
    device.SetTextureName(11, "albedo");
    const std::vector<std::uint8_t> computeData = Pattern(9000, 6);
    device.SetComputeBufferData(3, computeData.data(), computeData.size(), 16);
    std::vector<std::uint8_t> readBack(300, 0xEE);
    device.GetComputeBufferData(3, readBack.data(), readBack.size(), 8);
    for (std::size_t i = 0; i < readBack.size(); ++i)
        ASSERT_EQ(readBack[i], std::uint8_t(i)) << "the read-back reached the caller's memory before returning";
    RenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    back.colorCount = 1;
    device.SetRenderTargets(back);
    RenderSurfaceHandle colorHandle(color), depthHandle(depth);
    device.DestroyRenderSurface(colorHandle);
    device.DestroyRenderSurface(depthHandle);

    const std::vector<std::uint8_t> pixels = Pattern(20 * 1024 * 1024, 4);
    device.UploadTexture2D(100, 2, pixels.data(), pixels.size(), 2048, 2560, 4, 1, 0, 0);
    device.DeleteTexture(100);
    device.DeleteBuffer(indexBuffer);
    device.DeleteBuffer(vertexBuffer);
    device.EndFrame();
    device.PresentFrame();

    std::uint8_t shot[16] = {};
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 2, 2, shot));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shot[i], i) << "the answer reached the caller's memory";
    device.FinishRendering();
}

TEST(GfxDeviceClient, OneScriptGivesTheSameCallsDirectlyThroughTheWorkerAndOnTheCallingThread)
{
    std::vector<std::string> traces[3];
    for (TracedDeviceMode mode : {kDirect, kThreaded, kClientOnCallingThread})
    {
        SCOPED_TRACE(mode);
        GfxTrace trace;
        GfxDevice* device = MakeTracedDevice(mode, trace);
        ASSERT_NE(device, nullptr);
        RunScript(*device);
        if (mode == kThreaded)
        {
            EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
            EXPECT_TRUE(trace.NoneOn(GetCurrentThreadIdentity())) << "the worker thread made every call";
        }
        else
        {
            EXPECT_TRUE(trace.AllOn(GetCurrentThreadIdentity()));
        }
        if (mode == kClientOnCallingThread)
        {
            EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreadedClient);
        }
        DestroyTracedDevice(device);
        traces[mode] = trace.Lines();
    }
    ASSERT_GT(traces[kDirect].size(), 20u);
    EXPECT_EQ(traces[kDirect].back(), "destroyed");
    const std::vector<std::uint8_t> pixels = Pattern(20 * 1024 * 1024, 4);
    const std::string upload = "UploadTexture2D 100 2 20971520 2048 2560 4 1 0 0 " +
                               std::string(FormatString("%llx", static_cast<unsigned long long>(
                                                                     HashBytes(pixels.data(), pixels.size())))
                                               .c_str());
    EXPECT_NE(std::find(traces[kDirect].begin(), traces[kDirect].end(), upload), traces[kDirect].end());
    EXPECT_EQ(traces[kThreaded], traces[kDirect]);
    EXPECT_EQ(traces[kClientOnCallingThread], traces[kDirect]);
}

TEST(GfxDeviceClient, FencesAreNumberedFromOneWrapToOneAndAFutureFenceIsReportedWithoutWaiting)
{
    struct Case
    {
        std::uint32_t fence;
        std::uint32_t next;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{0xFFFFFFFEu, 0xFFFFFFFFu}, Case{0xFFFFFFFFu, 1}})
    {
        EXPECT_EQ(NextCPUFence(c.fence), c.next) << c.fence;
    }

    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kThreaded, trace);
    ASSERT_NE(device, nullptr);
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
    const std::uint32_t fence = device->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    EXPECT_EQ(device->GetNextCPUFence(), 2u);
    device->WaitOnCPUFence(fence);
    EXPECT_EQ(trace.Size(), 1u) << "the clear before the fence has run when the wait returns";
    {
        LogCapture log;
        device->WaitOnCPUFence(fence + 5);
        EXPECT_NE(log.Output().find("CPU fence is invalid or very old!"), std::string::npos);
    }
    DestroyTracedDevice(device);

    GfxTrace direct;
    device = MakeTracedDevice(kClientOnCallingThread, direct);
    EXPECT_EQ(device->InsertCPUFence(), 0u) << "without a worker there are no fences";
    EXPECT_EQ(device->GetNextCPUFence(), 0u);
    device->WaitOnCPUFence(7);
    DestroyTracedDevice(device);
}

TEST(GfxDeviceClient, NestedOwnershipHandsTheDeviceOverOnceAndTheWorkerWaitsUntilItComesBack)
{
    GfxTrace trace;
    auto* client = static_cast<GfxDeviceClient*>(MakeTracedDevice(kThreaded, trace));
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(IsRenderThread());
    EXPECT_TRUE(client->AcquireThreadOwnership());
    EXPECT_TRUE(client->AcquireThreadOwnership());
    EXPECT_TRUE(client->GetWorker()->IsDeviceHandedOver());
    EXPECT_TRUE(IsRenderThread());
    client->SetViewport(RectInt{0, 0, 1, 1});
    client->ReleaseThreadOwnership();
    EXPECT_TRUE(client->GetWorker()->IsDeviceHandedOver()) << "only the outermost release gives it back";
    client->SetViewport(RectInt{0, 0, 2, 2});
    EXPECT_TRUE(trace.AllOn(GetCurrentThreadIdentity())) << "while owned, calls go straight to the device";
    client->ReleaseThreadOwnership();
    EXPECT_FALSE(client->GetWorker()->IsDeviceHandedOver());
    EXPECT_FALSE(IsRenderThread());
    {
        LogCapture log;
        client->ReleaseThreadOwnership();
        EXPECT_NE(log.Output().find("ReleaseThreadOwnership without a matching AcquireThreadOwnership"),
                  std::string::npos);
    }
    client->SetViewport(RectInt{0, 0, 3, 3});
    client->FinishRendering();
    const std::vector<std::string> lines = trace.Lines();
    const std::vector<std::string> expected = {"SetViewport 0 0 1 1", "SetViewport 0 0 2 2", "SetViewport 0 0 3 3",
                                               "FinishRendering"};
    EXPECT_EQ(lines, expected);
    DestroyTracedDevice(client);
}

// Shader binding travels in the stream: the worker binds in stream order, with a copy of each
// bound stage's values (the caller's buffer is free again when the call returns).
TEST(GfxDeviceClient, ShaderBindingTravelsInTheStreamWithEachStagesValues)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kThreaded, trace);
    ASSERT_NE(device, nullptr);
    // The devices here never look into the programs.
    std::uint64_t programStandIn = 0;
    std::vector<std::uint8_t> values = {1, 0, 0, 0, 2, 0, 0, 0};
    GpuProgramState state;
    state.programs[kShaderStageVertex] = reinterpret_cast<GpuProgram*>(&programStandIn);
    state.values[kShaderStageVertex] = values.data();
    state.valueSizes[kShaderStageVertex] = values.size();
    device->SetViewport(RectInt{0, 0, 1, 1});
    device->SetShadersMainThread(state, nullptr, nullptr);
    std::fill(values.begin(), values.end(), 0xEE);
    device->SetViewport(RectInt{0, 0, 2, 2});
    EXPECT_TRUE(device->IsShaderActive(kShaderStageVertex));
    EXPECT_FALSE(device->IsShaderActive(kShaderStageFragment));
    device->FinishRendering();
    const std::vector<std::string> expected = {"SetViewport 0 0 1 1", "SetShadersThreadable 0 0 s1:00000001,00000002",
                                               "SetViewport 0 0 2 2", "FinishRendering"};
    EXPECT_EQ(trace.Lines(), expected);
    EXPECT_TRUE(trace.NoneOn(GetCurrentThreadIdentity())) << "every call ran on the worker";
    DestroyTracedDevice(device);
}

TEST(GfxDeviceClient, AnUnknownCommandStopsTheWorkerAndLeavesTheDeviceInvalidWithoutHanging)
{
    GfxTrace trace;
    auto* client = static_cast<GfxDeviceClient*>(MakeTracedDevice(kThreaded, trace));
    ASSERT_NE(client, nullptr);
    client->SetViewport(RectInt{0, 0, 4, 4});
    LogCapture log;
    client->GetCurrentStream().WriteValue<std::uint32_t>(10021);
    client->GetCurrentStream().SubmitWriteData();
    client->FinishRendering();
    EXPECT_NE(log.Output().find("Gfx command not handled: 10021 (Last command: 10027)"), std::string::npos)
        << log.Output();
    EXPECT_FALSE(client->IsValidState());
    EXPECT_FALSE(client->HandleInvalidState());
    client->SetViewport(RectInt{0, 0, 5, 5});
    client->FinishRendering();
    const std::vector<std::string> expected = {"SetViewport 0 0 4 4"};
    EXPECT_EQ(trace.Lines(), expected) << "nothing after the unknown command reached the device";
    DestroyTracedDevice(client);
}

TEST(GfxDeviceClient, CreationGoesDirectFailsCleanlyAndLogsTheClient)
{
    GfxTrace trace;
    GfxDevice* direct = CreateTracedDevice(trace, kGfxCreateDirect | kGfxCreateThreaded);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetRenderSurfaceSize(true), sizeof(RenderSurface)) << "the direct flag gives the real device itself";
    MOXEL_DELETE(direct, kMemGfxDevice);

    for (std::uint32_t flags : {0u, std::uint32_t(kGfxCreateThreaded)})
    {
        LogCapture log;
        EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererNull, flags, &MakeNothing), nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
        EXPECT_NE(log.Output().find(FormatString("GfxDevice: creating device client; threaded=%i\n", int(flags)).c_str()),
                  std::string::npos);
    }
    SetGfxThreadingMode(kGfxThreadingModeAutomatic);
}

TEST(GfxDeviceClient, MirrorsAnswerWithoutTheWorkerAndRepeatsAreDropped)
{
    for (TracedDeviceMode mode : {kThreaded, kClientOnCallingThread})
    {
        SCOPED_TRACE(mode);
        GfxTrace trace;
        GfxDevice* device = MakeTracedDevice(mode, trace);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->IsScissorEnabled()) << "never set";
        device->SetScissorRect(RectInt{1, 2, 3, 4});
        EXPECT_TRUE(device->IsScissorEnabled());
        EXPECT_EQ(device->GetScissorRect(), (RectInt{1, 2, 3, 4}));
        device->DisableScissor();
        EXPECT_FALSE(device->IsScissorEnabled());
        device->SetViewport(RectInt{5, 6, 7, 8});
        EXPECT_EQ(device->GetViewport(), (RectInt{5, 6, 7, 8}));
        device->SetWireframe(true);
        EXPECT_TRUE(device->GetWireframe());
        EXPECT_EQ(device->GetRenderSurfaceSize(true), 48u);
        EXPECT_EQ(device->GetPresentOverride(), mode == kThreaded ? 1 : 0);
        device->FinishRendering();
        const std::size_t before = trace.Size();
        device->SetInvertCulling(false);
        device->SetInvertCulling(false);
        device->SetInvertProjectionMatrix(false);
        device->SetInvertProjectionMatrix(true);
        device->SetInvertProjectionMatrix(true);
        device->SetActiveStereoEye(0);
        device->SetActiveStereoEye(1);
        device->SetActiveStereoEye(1);
        device->FinishRendering();
        const std::vector<std::string> lines = trace.Lines();
        const std::vector<std::string> expected = {"SetInvertCulling 0", "SetInvertCulling 0",
                                                   "SetInvertProjectionMatrix 1", "SetActiveStereoEye 1",
                                                   "FinishRendering"};
        EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()), expected)
            << "the projection flip and the stereo eye drop a repeat of the value in effect";

        GfxBlendState blend{};
        blend.renderTargets[0].writeMask = 7;
        const DeviceBlendState* state = device->CreateBlendState(blend);
        EXPECT_EQ(device->CreateBlendState(blend), state) << "byte-equal descriptors give one record";
        blend.renderTargets[3].spare = 1;
        EXPECT_NE(device->CreateBlendState(blend), state) << "any byte makes another record";
        EXPECT_EQ(state->sourceState.renderTargets[0].writeMask, 7);

        RenderSurface* surface = device->AllocRenderSurface(true);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->samples, 1);
        EXPECT_EQ(surface->dimension, 2);
        EXPECT_EQ(surface->colorSurface, 1);
        EXPECT_EQ(AsClientSurface(surface)->state, kClientSurfaceUntouched);
        device->DeallocRenderSurface(surface);
        DestroyTracedDevice(device);
    }
}

TEST(GfxDeviceClient, MismatchedTargetsAndBadBufferRangesAreReported)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kThreaded, trace);
    ASSERT_NE(device, nullptr);
    RenderSurface* color = device->CreateRenderColorSurface(1, 512, 512, 1, 1, 2, 0, 0);
    RenderSurface* depth = device->CreateRenderDepthSurface(1, 256, 256, 1, 1, 2, 0, 0);
    {
        LogCapture log;
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        EXPECT_NE(log.Output().find("Dimensions of color surface does not match dimensions of depth surface"),
                  std::string::npos);
        EXPECT_EQ(device->GetActiveRenderColorSurface(0), color) << "the targets are set all the same";
        EXPECT_EQ(device->GetActiveRenderTargetWidth(), 512);
    }
    GfxBuffer* buffer =
        device->CreateBuffer(GfxBufferDesc{40, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 4}, nullptr, 0);
    {
        LogCapture log;
        EXPECT_EQ(device->BeginBufferWrite(buffer, 16, 32), nullptr);
        EXPECT_EQ(device->BeginBufferWrite(buffer, ~std::size_t(0), 2), nullptr) << "no wrap-around";
        EXPECT_NE(log.Output().find("Illegal offset/size in BeginBufferWrite()"), std::string::npos);
    }
    void* whole = device->BeginBufferWrite(buffer, 0, 0);
    ASSERT_NE(whole, nullptr) << "offset and size 0 map the whole buffer";
    device->EndBufferWrite(buffer, 0);
    device->DeleteBuffer(buffer);
    RenderSurfaceHandle colorHandle(color), depthHandle(depth);
    device->DestroyRenderSurface(colorHandle);
    device->DestroyRenderSurface(depthHandle);
    device->FinishRendering();
    for (const std::string& line : trace.Lines())
        EXPECT_EQ(line.find("BufferWrite"), std::string::npos) << "an empty write sends nothing: " << line;
    DestroyTracedDevice(device);
}

// Threads that create programs while the main thread uploads, fences and presents: the requests
// are served through the main stream, and shutdown drains the stream and joins the worker.
TEST(GfxDeviceClient, ProgramsFromManyThreadsWhileTheMainThreadRendersAndFences)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kThreaded, trace);
    ASSERT_NE(device, nullptr);
    constexpr int kThreads = 4;
    constexpr int kProgramsPerThread = 25;
    std::atomic<int> finished{0};
    std::vector<std::vector<GpuProgram*>> programs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kProgramsPerThread; ++i)
            {
                CreateGpuProgramOutput output;
                programs[t].push_back(device->CreateGpuProgram(3, "void main() {}", output));
            }
            finished.fetch_add(1);
        });
    const std::vector<std::uint8_t> pixels = Pattern(64 * 1024, 5);
    int frames = 0;
    while (finished.load() < kThreads || frames < 20)
    {
        device->BeginFrame();
        device->UploadTexture2D(200, 2, pixels.data(), pixels.size(), 128, 128, 4, 1, 0, 0);
        device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1, 0);
        device->WaitOnCPUFence(device->InsertCPUFence());
        device->EndFrame();
        device->PresentFrame();
        ++frames;
    }
    for (std::thread& thread : threads)
        thread.join();
    int created = 0;
    for (const std::vector<GpuProgram*>& list : programs)
        for (GpuProgram* program : list)
        {
            EXPECT_NE(program, nullptr);
            device->DestroyGpuProgram(program);
            ++created;
        }
    EXPECT_EQ(created, kThreads * kProgramsPerThread);
    DestroyTracedDevice(device);
    int creations = 0, presents = 0;
    for (const std::string& line : trace.Lines())
    {
        creations += line.rfind("CreateGpuProgram 3 ", 0) == 0 ? 1 : 0;
        presents += line == "PresentFrame" ? 1 : 0;
    }
    EXPECT_EQ(creations, kThreads * kProgramsPerThread);
    EXPECT_EQ(presents, frames);
    EXPECT_EQ(trace.Lines().back(), "destroyed");
}
} // namespace
