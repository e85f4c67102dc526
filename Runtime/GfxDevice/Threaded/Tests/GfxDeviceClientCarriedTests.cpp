// The client carries compute, geometry jobs, skinning, indirect draws, native textures, layered
// and sparse textures, surface hints, names, plugin data and uploads: one script of such calls
// gives the same calls, values and data on the real device directly (mode 0), through the worker
// thread (mode 1) and on the calling thread (mode 2); answers reach the caller before the call
// returns, and copied data is the caller's at the time of the call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + seed * 11 + (i >> 8)) & 0xFF);
    return bytes;
}

std::string HashText(const void* data, std::size_t size)
{
    return FormatString("%llx", static_cast<unsigned long long>(HashBytes(data, size))).c_str();
}

// A geometry job: fills its vertex range with 0x11 and its indices with 0x22.
void FillJobOutput(void* output)
{
    auto* destination = static_cast<GeometryJobOutput*>(output);
    if (destination->vertices != nullptr)
        std::memset(destination->vertices, 0x11, destination->vertexBytes);
    if (destination->indices != nullptr)
        std::memset(destination->indices, 0x22, destination->indexBytes);
}

std::string s_PluginData;
void RecordPluginData(int eventID, void* data)
{
    s_PluginData = FormatString("%d ", eventID).c_str() + HashText(data, 40);
}

int CountMessages(const LogCapture& log, const std::string& part)
{
    const std::vector<std::string> messages = log.Messages();
    return int(std::count_if(messages.begin(), messages.end(),
                             [&part](const std::string& message) { return message.find(part) != std::string::npos; }));
}

struct Counted : GfxRefCountedObject
{
    Counted() : GfxRefCountedObject(kMemGfxDevice) {}
};

void RunCarriedScript(GfxDevice& device)
{
    device.BeginFrame();

    const std::vector<std::uint8_t> code = Pattern(6000, 1);
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
    ASSERT_TRUE(program.IsValid());
    std::int32_t kernel[4] = {};
    std::int32_t constantBuffers[4] = {};
    std::int32_t parameters[4] = {};
    device.ResolveComputeProgramResources(program, *reinterpret_cast<ComputeShaderKernel*>(kernel),
                                          *reinterpret_cast<ComputeShaderConstantBuffers*>(constantBuffers),
                                          *reinterpret_cast<ComputeShaderParameters*>(parameters), 3);
    EXPECT_EQ(kernel[0], 77) << "the answer reached the caller's kernel before returning";
    const std::uint32_t sizes[2] = {64, 256};
    ComputeConstantBufferHandle constants[2];
    device.CreateComputeConstantBuffers(2, sizes, constants);
    EXPECT_NE(constants[0].object, nullptr);
    const std::vector<std::uint8_t> constantData = Pattern(320, 2);
    const std::uint32_t offsets[2] = {0, 64};
    const int bindPoints[2] = {1, 3};
    device.UpdateComputeConstantBuffers(2, constants, 3, constantData.size(), constantData.data(), sizes, offsets,
                                        bindPoints);
    const TextureBinding textures[1] = {{2, 0, 41}};
    const SamplerBinding samplers[1] = {{2, 0x30005}};
    const ComputeBufferID buffers[2] = {5, 6};
    const int bufferBindPoints[2] = {0, 1};
    device.UpdateComputeResources(1, textures, samplers, 2, buffers, bufferBindPoints);
    device.SetComputeProgram(program);
    {
        // The values are the caller's: overwritten right after the call, they must have been copied.
        std::vector<std::uint8_t> values = Pattern(64, 4);
        device.SetComputeUniform(program, ComputeUniform{12, kComputeParamFloat, 3, 4, 4, 1}, 16, values.size(),
                                 values.data());
        std::fill(values.begin(), values.end(), std::uint8_t(0));
    }
    device.DispatchComputeProgram(program, 4, 2, 1);
    device.DispatchComputeProgramIndirect(program, 7, 12);
    device.SetComputeBufferCounterValue(5, 9);
    device.CopyComputeBufferCount(5, 6, 8);
    device.SetRandomWriteTargetBuffer(1, 6);
    device.DestroyComputeConstantBuffers(2, constants);
    EXPECT_EQ(constants[1].object, nullptr);
    device.DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());

    GfxBuffer* vertices =
        device.CreateBuffer(GfxBufferDesc{96, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 24}, nullptr, 0);
    GfxBuffer* indices = device.CreateBuffer(GfxBufferDesc{12, kGfxBufferTargetIndex, kGfxBufferUsageDynamic, 2}, nullptr, 0);
    VertexDeclarationKey key{};
    key.wantedChannels = 3;
    VertexDeclaration* declaration = device.GetVertexDeclaration(key);
    const VertexStreamSource stream{vertices, 24};
    device.DrawBuffersIndirect(indices, &stream, 1, declaration, 3, kPrimitiveTriangles, 8, 16);
    device.DrawIndexedNullGeometryIndirect(kPrimitiveLines, indices, 8, 32);
    device.SetBufferName(vertices, "positions");

    GeometryJobOutput outputs[2] = {};
    GeometryJobRequest requests[2] = {{0, &outputs[0], vertices, 0, 96, nullptr, 0, 0},
                                      {1, &outputs[1], nullptr, 0, 0, indices, 0, 12}};
    device.ScheduleGeometryJobs(&FillJobOutput, requests, 2);
    device.EndGeometryJob(0);
    device.EndAllGeometryJobs();

    GpuSkinningInfo* skinning = device.CreateGpuSkinningInfo();
    ASSERT_NE(skinning, nullptr);
    device.UpdateSkinBonePoses(skinning, nullptr);
    device.SkinOnGPU(stream, vertices, skinning, indices, 4, 2, 7, true);
    device.DeleteGpuSkinningInfo(skinning);
    auto* counted = MOXEL_NEW(Counted, kMemGfxDevice);
    counted->AddRef();
    device.ReleaseRefCountedObject(counted);
    device.ReleaseRefCountedObject(counted);

    device.RegisterNativeTexture(200, 0x1234, 2);
    EXPECT_EQ(device.GetNativeTexturePointer(200), reinterpret_cast<void*>(200 * 16));
    device.UnregisterNativeTexture(200);
    const std::vector<std::uint8_t> layers = Pattern(4096 * 3, 3);
    device.UploadTexture2DArray(201, layers.data(), 4096, 32, 32, 3, 4, 1, 0);
    const std::vector<std::uint8_t> cubes = Pattern(1024 * 12, 4);
    device.UploadTextureCubeArray(202, cubes.data(), 1024, 16, 2, 4, 1, 0);
    device.CopyTextureElement(201, 1, 0, 1, 203, 2, 0, 1);
    const SparseTextureInfo tiles = device.CreateSparseTexture(204, 256, 256, 4, 1);
    EXPECT_EQ(tiles.tileWidth, 204 % 7 + 2);
    EXPECT_EQ(tiles.tileHeight, 3);
    const std::vector<std::uint8_t> tile = Pattern(1000, 5);
    device.UploadSparseTextureTile(204, 1, 2, 0, tile.data(), tile.size(), 40);
    device.UploadSparseTextureTile(204, 1, 2, 0, nullptr, 0, 0);

    RenderSurface* color = device.CreateRenderColorSurface(300, 64, 32, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(300, 64, 32, 1, 1, 2, 0, 0);
    device.GenerateRenderSurfaceMips(RenderSurfaceHandle(color));
    device.ResolveDepthIntoTexture(color, depth);
    device.HintColorSurfaceReleased(color, true);
    device.HintDepthSurfaceReused(depth, 1, 2, 3, 4, 0.5f);
    device.SetSurfaceMSAAFlags(color, 6);
    device.SetRenderSurfaceName(color, "shadow");

    std::vector<std::uint8_t> eventData = Pattern(40, 6);
    const std::string sentData = "5 " + HashText(eventData.data(), eventData.size());
    device.IssuePluginEventAndData(&RecordPluginData, 5, eventData.data(), eventData.size());
    // The data travelled as it was at the call.
    std::fill(eventData.begin(), eventData.end(), 0);
    std::uint8_t eventRecord[32] = {};
    std::memcpy(eventRecord + 8, &color, sizeof(color));
    device.InvokeDeviceEventCallback(nullptr, eventRecord);
    device.ActivateDisplay(1);
    device.AsyncResourceUpload(2, 4, 0);
    device.ImmediateNormal(1, 2, 3);
    device.ImmediateTexCoord(1, 0.5f, 0.25f, 0);
    const std::vector<std::uint8_t> constantBlock = Pattern(48, 7);
    device.UpdateConstantBuffer(3, 48, constantBlock.data());

    RenderSurfaceHandle colorHandle(color), depthHandle(depth);
    device.DestroyRenderSurface(colorHandle);
    device.DestroyRenderSurface(depthHandle);
    device.DeleteBuffer(indices);
    device.DeleteBuffer(vertices);
    device.EndFrame();
    device.FinishRendering();
    EXPECT_EQ(s_PluginData, sentData);
}

TEST(GfxDeviceClientCarried, OneScriptGivesTheSameCallsInEveryThreadingMode)
{
    std::vector<std::string> traces[3];
    for (TracedDeviceMode mode : {kDirect, kThreaded, kClientOnCallingThread})
    {
        SCOPED_TRACE(mode);
        GfxTrace trace;
        GfxDevice* device = MakeTracedDevice(mode, trace);
        ASSERT_NE(device, nullptr);
        s_PluginData.clear();
        RunCarriedScript(*device);
        if (mode == kThreaded)
        {
            // The worker made every call but the native pointer's, which the calling thread asks
            // for itself while it holds the device.
            EXPECT_EQ(trace.LinesOn(GetCurrentThreadIdentity()),
                      std::vector<std::string>{"GetNativeTexturePointer 200"});
        }
        DestroyTracedDevice(device);
        traces[mode] = trace.Lines();
        traces[mode].erase(std::remove(traces[mode].begin(), traces[mode].end(), "FinishRendering"), traces[mode].end());
    }
    const std::vector<std::string>& direct = traces[kDirect];
    const auto has = [&direct](const std::string& line) {
        return std::find(direct.begin(), direct.end(), line) != direct.end();
    };
    const std::vector<std::uint8_t> code = Pattern(6000, 1);
    EXPECT_TRUE(has("CreateComputeProgram 6000 " + HashText(code.data(), code.size()) + " -> 1"));
    EXPECT_TRUE(has("UpdateComputeResources 1 2 t(2,41,196613) b(5,0) b(6,1)"));
    const std::vector<std::uint8_t> uniformValues = Pattern(64, 4);
    EXPECT_TRUE(has("SetComputeUniform 1 name 12 type 0 at 3 [4] 4x1 16 64 " +
                    HashText(uniformValues.data(), uniformValues.size())));
    EXPECT_TRUE(has("DrawBuffersIndirect buffer[12,1] 1 buffer[96,0]/24 decl 3 mask 3 topology 0 args 8+16"));
    const std::vector<std::uint8_t> filled(96, 0x11);
    EXPECT_TRUE(has("EndBufferWrite buffer[96,0] 96 " + HashText(filled.data(), filled.size())))
        << "the job's bytes reached the real buffer";
    EXPECT_TRUE(has("ReleaseRefCountedObject refs 1"));
    const std::vector<std::uint8_t> layers = Pattern(4096 * 3, 3);
    EXPECT_TRUE(has("UploadTexture2DArray 201 4096 32 32 3 4 1 0 " + HashText(layers.data(), layers.size())));
    EXPECT_TRUE(has("UploadSparseTextureTile 204 1 2 0 unload 0 0 " + HashText(nullptr, 0)));
    EXPECT_TRUE(has("InvokeDeviceEventCallback surface[64x32,texture]")) << "the record names the real surface";
    for (TracedDeviceMode mode : {kThreaded, kClientOnCallingThread})
    {
        EXPECT_EQ(traces[mode].size(), direct.size()) << mode;
        for (std::size_t i = 0; i < std::min(traces[mode].size(), direct.size()); ++i)
            if (traces[mode][i] != direct[i])
            {
                ADD_FAILURE() << "mode " << mode << " line " << i << ": " << traces[mode][i] << " / " << direct[i];
                break;
            }
    }
}

TEST(GfxDeviceClientCarried, CallersLimitsAreCheckedBeforeAnythingIsSent)
{
    for (TracedDeviceMode mode : {kThreaded, kClientOnCallingThread})
    {
        SCOPED_TRACE(mode);
        GfxTrace trace;
        GfxDevice* device = MakeTracedDevice(mode, trace);
        ASSERT_NE(device, nullptr);
        LogCapture log;
        ComputeConstantBufferHandle handles[17];
        std::uint32_t sizes[17] = {};
        device->CreateComputeConstantBuffers(17, sizes, handles);
        const TextureBinding textures[1] = {{0, 0, 11}};
        device->UpdateComputeResources(-1, textures, nullptr, 0, nullptr, nullptr);
        device->SetRandomWriteTargetBuffer(8, 3);
        GeometryJobRequest request{};
        device->ScheduleGeometryJobs(&FillJobOutput, &request, kMaxGeometryJobRequests + 1);
        const VertexStreamSource streams[5] = {};
        device->DrawBuffersIndirect(nullptr, streams, 5, nullptr, 0, 0, 0, 0);
        // A null compute program is dispatched nowhere.
        device->DispatchComputeProgram(ComputeProgramHandle{}, 1, 1, 1);
        device->DispatchComputeProgramIndirect(ComputeProgramHandle{}, 7, 0);
        device->FinishRendering();
        EXPECT_EQ(CountMessages(log, "at most 16 are allowed"), 2);
        EXPECT_EQ(CountMessages(log, "SetRandomWriteTargetBuffer: the index must lie between 0 and 7"), 1);
        EXPECT_EQ(CountMessages(log, "ScheduleGeometryJobs: 16385 requests"), 1);
        EXPECT_EQ(CountMessages(log, "DrawBuffersIndirect: at most 4 vertex streams"), 1);
        EXPECT_TRUE(device->IsValidState()) << "the worker read every command that was sent";
        DestroyTracedDevice(device);
        EXPECT_EQ(trace.Lines(), std::vector<std::string>({"FinishRendering", "destroyed"}));
    }
}
} // namespace
