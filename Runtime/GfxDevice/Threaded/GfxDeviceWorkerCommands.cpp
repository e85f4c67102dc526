// The worker's side of every command: read the payload exactly as the client wrote it, take the
// real objects from the client records, call the real device, store answers where the client
// asked, and post what the client waits on.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Threaded/ClientDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
template <class Device, class Desc>
void CreateRealState(ThreadedStreamReader& reader, GfxDevice& real, const Device* (GfxDevice::*create)(const Desc&))
{
    ClientStateRecord<Device>* record = nullptr;
    if (ReadItem(reader, record) && record != nullptr)
        record->real.store((real.*create)(record->state.sourceState), std::memory_order_release);
    reader.Release();
}

template <class Device>
const Device* ReadState(ThreadedStreamReader& reader)
{
    const Device* record = nullptr;
    ReadItem(reader, record);
    return RealState(record);
}

RenderSurface* ReadSurface(ThreadedStreamReader& reader)
{
    RenderSurface* record = nullptr;
    ReadItem(reader, record);
    return record;
}

template <class T>
const T* ReadRecordOf(ThreadedStreamReader& reader, std::uint32_t alignment = 4)
{
    return static_cast<const T*>(reader.ReadRecord(sizeof(T), alignment));
}

// A client surface's real record after the shared description was copied into it.
RenderSurface* DescribedRealSurface(RenderSurface* record)
{
    RenderSurface* real = RealSurface(record);
    if (real != nullptr)
        *real = *record;
    return real;
}

void CreateRealSurfacePlatform(ThreadedStreamReader& reader, GfxDevice& real, bool color)
{
    RenderSurface* record = ReadSurface(reader);
    std::uint32_t format = 0;
    ReadItem(reader, format);
    RenderSurface* surface = record != nullptr ? DescribedRealSurface(record) : nullptr;
    if (surface != nullptr)
    {
        const bool made = color ? real.CreateColorRenderSurfacePlatform(surface, int(format))
                                : real.CreateDepthRenderSurfacePlatform(surface, int(format));
        if (!made)
        {
            surface->flags |= kRenderSurfaceFailed;
            record->flags |= kRenderSurfaceFailed;
        }
    }
    reader.Release();
}
} // namespace

bool GfxDeviceWorker::RunCommand()
{
    std::uint32_t id = 0;
    if (!m_Reader->ReadU32(id))
    {
        Fail(id);
        return false;
    }
    const bool handled = RunStateCommand(id) || RunResourceCommand(id) || RunSurfaceCommand(id) || RunFrameCommand(id) ||
                         RunGeometryCommand(id) || RunComputeCommand(id) || RunJobCommand(id) || RunTextureCommand(id);
    if (!handled)
    {
        Fail(id);
        return false;
    }
    m_LastCommand = id;
    return true;
}

bool GfxDeviceWorker::RunStateCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    bool flag = false;
    std::int32_t value = 0;
    switch (id)
    {
    case kGfxCmdInvalidateState:
        real.InvalidateState();
        return true;
    case kGfxCmdSetMaxQueuedFrames:
        ReadItem(reader, value);
        real.SetMaxQueuedFrames(value);
        return true;
    case kGfxCmdClear:
    {
        struct ClearRecord
        {
            std::uint32_t flags;
            float r, g, b, a;
            float depth;
            std::int32_t stencil;
        };
        if (const ClearRecord* record = ReadRecordOf<ClearRecord>(reader))
            real.Clear(record->flags, ColorRGBAf(record->r, record->g, record->b, record->a), record->depth,
                       record->stencil);
        reader.Release();
        return true;
    }
    case kGfxCmdSetInvertCulling:
        ReadItem(reader, flag);
        real.SetInvertCulling(flag);
        return true;
    case kGfxCmdSetForceCullMode:
        ReadItem(reader, value);
        real.SetForceCullMode(value);
        return true;
    case kGfxCmdSetInvertProjectionMatrix:
        ReadItem(reader, flag);
        real.SetInvertProjectionMatrix(flag);
        return true;
    case kGfxCmdRenderTargetBarrier:
        real.RenderTargetBarrier();
        return true;
    case kGfxCmdCreateBlendState:
        CreateRealState(reader, real, &GfxDevice::CreateBlendState);
        return true;
    case kGfxCmdCreateDepthState:
        CreateRealState(reader, real, &GfxDevice::CreateDepthState);
        return true;
    case kGfxCmdCreateStencilState:
        CreateRealState(reader, real, &GfxDevice::CreateStencilState);
        return true;
    case kGfxCmdCreateRasterState:
        CreateRealState(reader, real, &GfxDevice::CreateRasterState);
        return true;
    case kGfxCmdSetBlendState:
        real.SetBlendState(ReadState<DeviceBlendState>(reader));
        return true;
    case kGfxCmdSetDepthState:
        real.SetDepthState(ReadState<DeviceDepthState>(reader));
        return true;
    case kGfxCmdSetStencilState:
    {
        const DeviceStencilState* state = ReadState<DeviceStencilState>(reader);
        ReadItem(reader, value);
        real.SetStencilState(state, value);
        return true;
    }
    case kGfxCmdSetRasterState:
        real.SetRasterState(ReadState<DeviceRasterState>(reader));
        return true;
    case kGfxCmdSetSRGBWrite:
        ReadItem(reader, flag);
        real.SetSRGBWrite(flag);
        return true;
    case kGfxCmdSetWireframe:
        ReadItem(reader, flag);
        real.SetWireframe(flag);
        return true;
    case kGfxCmdSetUserDepthBias:
    {
        float bias = 0, slopeBias = 0;
        ReadItems(reader, bias, slopeBias);
        real.SetUserDepthBias(bias, slopeBias);
        reader.Release();
        return true;
    }
    case kGfxCmdSetWorldMatrix:
    case kGfxCmdSetViewMatrix:
    case kGfxCmdSetProjectionMatrix:
    {
        const Matrix4x4f* matrix = ReadRecordOf<Matrix4x4f>(reader);
        if (matrix == nullptr)
            return true;
        if (id == kGfxCmdSetWorldMatrix)
            real.SetWorldMatrix(*matrix);
        else if (id == kGfxCmdSetViewMatrix)
            real.SetViewMatrix(*matrix);
        else
            real.SetProjectionMatrix(*matrix);
        return true;
    }
    case kGfxCmdUpdateViewProjectionMatrix:
        real.UpdateViewProjectionMatrix();
        return true;
    case kGfxCmdSetOddNegativeScale:
        ReadItem(reader, flag);
        real.SetOddNegativeScale(flag);
        return true;
    case kGfxCmdSetViewport:
    case kGfxCmdSetScissorRect:
    {
        const RectInt* rect = ReadRecordOf<RectInt>(reader);
        if (rect != nullptr && id == kGfxCmdSetViewport)
            real.SetViewport(*rect);
        else if (rect != nullptr)
            real.SetScissorRect(*rect);
        return true;
    }
    case kGfxCmdDisableScissor:
        real.DisableScissor();
        return true;
    case kGfxCmdAddSetPassCall:
        real.AddSetPassCall();
        return true;
    case kGfxCmdIssuePluginEvent:
        ReadItem(reader, value);
        real.IssuePluginEvent(value);
        return true;
    case kGfxCmdIssuePluginEventWithCallback:
    {
        const void* callback = nullptr;
        ReadItems(reader, callback, value);
        real.IssuePluginEventWithCallback(reinterpret_cast<PluginEventCallback>(const_cast<void*>(callback)), value);
        return true;
    }
    case kGfxCmdSetStereoTarget:
        ReadItem(reader, value);
        real.SetStereoTarget(value);
        return true;
    case kGfxCmdSetActiveStereoEye:
        ReadItem(reader, value);
        real.SetActiveStereoEye(value);
        return true;
    case kGfxCmdSendVRDeviceEvent:
    {
        std::int32_t data = 0;
        ReadItems(reader, value, data);
        real.SendVRDeviceEvent(value, data);
        return true;
    }
    case kGfxCmdSetRandomWriteTargetTexture:
    {
        std::int32_t texture = 0;
        ReadItems(reader, value, texture);
        real.SetRandomWriteTargetTexture(value, TextureID(texture));
        return true;
    }
    case kGfxCmdClearRandomWriteTargets:
        real.ClearRandomWriteTargets();
        return true;
    case kGfxCmdCreateGpuProgram:
        RunGpuProgramCreations();
        return true;
    case kGfxCmdDestroyGpuProgram:
    {
        GpuProgram* program = nullptr;
        ReadItem(reader, program);
        real.DestroyGpuProgram(program);
        return true;
    }
    case kGfxCmdDestroySubProgram:
    {
        ShaderSubProgram* subProgram = nullptr;
        ReadItem(reader, subProgram);
        real.DestroySubProgram(subProgram);
        return true;
    }
    case kGfxCmdSetShadersMainThread:
        return RunSetShaders();
    default:
        return false;
    }
}

bool GfxDeviceWorker::RunSetShaders()
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    const void* const* pointers =
        static_cast<const void* const*>(reader.ReadRecord(sizeof(void*) * 2 * kGpuProgramStageSlots, 8));
    if (pointers == nullptr)
        return false;
    GpuProgramState state;
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        state.programs[stage] = static_cast<GpuProgram*>(const_cast<void*>(pointers[stage]));
        state.parameters[stage] = static_cast<const GpuProgramParameters*>(pointers[kGpuProgramStageSlots + stage]);
    }
    // The values stay where they lie in the stream until the call below has used them.
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        if (state.programs[stage] == nullptr)
            continue;
        std::uint32_t size = 0;
        if (!ReadItem(reader, size))
            return false;
        state.valueSizes[stage] = size;
        state.values[stage] = size != 0 ? static_cast<const std::uint8_t*>(reader.ReadInline(size)) : nullptr;
        if (size != 0 && state.values[stage] == nullptr)
            return false;
    }
    if (GfxThreadableDevice* threadable = real.AsThreadableDevice())
        threadable->SetShadersThreadable(state, nullptr, nullptr);
    else
        real.SetShadersMainThread(state, nullptr, nullptr);
    real.ClearMatrixChangeBits();
    reader.Release();
    return true;
}

bool GfxDeviceWorker::RunResourceCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdSetTextures:
    case kGfxCmdSetSamplers:
    {
        std::int32_t stage = 0, count = 0;
        ReadItems(reader, stage, count);
        // The client checked the count; a negative one here means the stream is damaged.
        if (count < 0)
            return false;
        if (id == kGfxCmdSetTextures)
            real.SetTextures(stage, count,
                             static_cast<const TextureBinding*>(reader.ReadInline(std::uint64_t(count) * sizeof(TextureBinding))));
        else
            real.SetSamplers(stage, count,
                             static_cast<const SamplerBinding*>(reader.ReadInline(std::uint64_t(count) * sizeof(SamplerBinding))));
        return true;
    }
    case kGfxCmdSetTextureParams:
    {
        std::int32_t texture = 0;
        ReadItem(reader, texture);
        if (const auto* params = ReadRecordOf<GfxTextureSamplingParams>(reader))
            real.SetTextureParams(TextureID(texture), *params);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateBuffer:
    {
        ClientGfxBuffer* record = nullptr;
        bool hasData = false;
        std::uint32_t flags = 0;
        ReadItems(reader, record, hasData, flags);
        if (record == nullptr)
            return false;
        const void* data = hasData ? reader.ReadBlock(record->GetSize()) : nullptr;
        record->real.store(real.CreateBuffer(record->GetDesc(), data, flags), std::memory_order_release);
        return true;
    }
    case kGfxCmdUpdateBuffer:
    {
        ClientGfxBuffer* record = nullptr;
        std::uint32_t flags = 0, hasData = 0;
        ReadItems(reader, record, flags, hasData);
        if (record == nullptr)
            return false;
        const void* data = hasData != 0 ? reader.ReadBlock(record->GetSize()) : nullptr;
        real.UpdateBuffer(RealBuffer(record), data, flags);
        return true;
    }
    case kGfxCmdEndBufferWrite:
    {
        ClientGfxBuffer* record = nullptr;
        std::uint64_t offset = 0, length = 0;
        ReadItems(reader, record, offset, length);
        const void* data = reader.ReadBlock(length);
        GfxBuffer* buffer = RealBuffer(record);
        if (buffer == nullptr || data == nullptr)
            return true;
        const std::uint64_t size = buffer->GetSize();
        if (size < offset || size < length || size < offset + length)
        {
            ErrorString("Illegal offset/size in BeginBufferWrite()");
            return true;
        }
        if (void* target = real.BeginBufferWrite(buffer, offset, length))
        {
            std::memcpy(target, data, length);
            real.EndBufferWrite(buffer, length);
        }
        return true;
    }
    case kGfxCmdDeleteBuffer:
    {
        ClientGfxBuffer* record = nullptr;
        ReadItem(reader, record);
        if (record == nullptr)
            return false;
        real.DeleteBuffer(RealBuffer(record));
        MOXEL_DELETE(record, kMemGfxThread);
        return true;
    }
    case kGfxCmdDrawBuffers:
    {
        struct DrawRecord
        {
            GfxBuffer* indexBuffer;
            std::int32_t streamCount;
            std::int32_t rangeCount;
            VertexDeclaration* declaration;
            std::uint32_t channelMask;
            std::uint32_t padding;
        };
        struct StreamEntry
        {
            GfxBuffer* buffer;
            std::uint32_t stride;
            std::uint32_t padding;
        };
        const DrawRecord* record = ReadRecordOf<DrawRecord>(reader, 8);
        if (record == nullptr || record->streamCount < 0 || record->streamCount > kMaxVertexStreamSources ||
            record->rangeCount < 0)
            return false;
        const DrawRecord draw = *record;
        VertexStreamSource streams[kMaxVertexStreamSources] = {};
        if (draw.streamCount > 0)
        {
            const auto* entries = static_cast<const StreamEntry*>(
                reader.ReadRecord(std::uint32_t(draw.streamCount * sizeof(StreamEntry)), 8));
            for (int i = 0; entries != nullptr && i < draw.streamCount; ++i)
                streams[i] = VertexStreamSource{RealBuffer(entries[i].buffer), entries[i].stride};
        }
        const auto* ranges = static_cast<const DrawBuffersRange*>(
            reader.ReadInline(std::uint64_t(draw.rangeCount) * sizeof(DrawBuffersRange)));
        real.DrawBuffers(RealBuffer(draw.indexBuffer), streams, draw.streamCount, ranges,
                         ranges != nullptr ? draw.rangeCount : 0, ResolveClientDeclaration(real, draw.declaration),
                         draw.channelMask);
        reader.Release();
        return true;
    }
    case kGfxCmdDrawNullGeometryIndirect:
    {
        std::int32_t topology = 0, arguments = 0;
        std::uint32_t offset = 0;
        ReadItems(reader, topology, arguments, offset);
        real.DrawNullGeometryIndirect(GfxPrimitiveType(topology), ComputeBufferID(arguments), offset);
        return true;
    }
    case kGfxCmdDrawIndexedNullGeometry:
    {
        std::int32_t topology = 0, indexCount = 0, instanceCount = 0, startIndex = 0;
        GfxBuffer* indices = nullptr;
        ReadItems(reader, topology, indices, indexCount, instanceCount, startIndex);
        real.DrawIndexedNullGeometry(GfxPrimitiveType(topology), RealBuffer(indices), indexCount, instanceCount,
                                     startIndex);
        return true;
    }
    case kGfxCmdCopyTextureRegion:
    {
        const auto* r = static_cast<const std::int32_t*>(reader.ReadRecord(48));
        if (r != nullptr)
            real.CopyTextureRegion(TextureID(r[0]), r[1], r[2], r[3], r[4], r[5], r[6], TextureID(r[7]), r[8], r[9],
                                   r[10], r[11]);
        reader.Release();
        return true;
    }
    case kGfxCmdSetTextureName:
    {
        std::int32_t texture = 0;
        std::uint32_t size = 0;
        ReadItems(reader, texture, size);
        if (size == 0 || size > kThreadedStreamPieceSize)
            return false;
        real.SetTextureName(TextureID(texture), reader.ReadText(size));
        return true;
    }
    case kGfxCmdSetComputeBufferData:
    case kGfxCmdGetComputeBufferData:
    {
        std::int32_t buffer = 0;
        std::uint64_t size = 0, offset = 0;
        ReadItems(reader, buffer, size, offset);
        if (id == kGfxCmdSetComputeBufferData)
        {
            const void* data = size > 0 ? reader.ReadBlock(size) : nullptr;
            real.SetComputeBufferData(ComputeBufferID(buffer), data, std::size_t(size), std::size_t(offset));
            return true;
        }
        void* destination = nullptr;
        ReadItem(reader, destination);
        real.GetComputeBufferData(ComputeBufferID(buffer), destination, std::size_t(size), std::size_t(offset));
        reader.Release();
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdDrawNullGeometry:
    {
        std::int32_t topology = 0, vertexCount = 0, instanceCount = 0;
        ReadItems(reader, topology, vertexCount, instanceCount);
        real.DrawNullGeometry(GfxPrimitiveType(topology), vertexCount, instanceCount);
        return true;
    }
    case kGfxCmdUploadTexture2D:
    case kGfxCmdUploadTextureSubData2D:
    case kGfxCmdUploadTextureCube:
    case kGfxCmdUploadTexture3D:
    {
        // A record of 32-bit fields, then the pixel data; the data's size is one of the fields.
        const int fields = id == kGfxCmdUploadTexture2D ? 9 : id == kGfxCmdUploadTextureCube ? 7 : 8;
        const int sizeField = id == kGfxCmdUploadTexture2D ? 2 : 1;
        const auto* stored = static_cast<const std::int32_t*>(reader.ReadRecord(std::uint32_t(fields * 4)));
        if (stored == nullptr)
            return false;
        std::int32_t f[9] = {};
        std::memcpy(f, stored, std::size_t(fields) * 4);
        const std::uint32_t size = std::uint32_t(f[sizeField]);
        const auto* data = static_cast<const std::uint8_t*>(reader.ReadBlock(size));
        if (id == kGfxCmdUploadTexture2D)
            real.UploadTexture2D(TextureID(f[0]), f[1], data, size, f[3], f[4], f[5], f[6], std::uint32_t(f[7]), f[8]);
        else if (id == kGfxCmdUploadTextureSubData2D)
            real.UploadTextureSubData2D(TextureID(f[0]), data, size, f[2], f[3], f[4], f[5], f[6], f[7]);
        else if (id == kGfxCmdUploadTextureCube)
            real.UploadTextureCube(TextureID(f[0]), data, size, std::uint32_t(f[2]), f[3], f[4], f[5],
                                   std::uint32_t(f[6]));
        else
            real.UploadTexture3D(TextureID(f[0]), data, size, f[2], f[3], f[4], f[5], f[6], std::uint32_t(f[7]));
        reader.Release();
        // One large texture does not keep its memory for the rest of the run.
        reader.FreeLargeData();
        return true;
    }
    case kGfxCmdDeleteTexture:
    {
        std::int32_t texture = 0;
        ReadItem(reader, texture);
        real.DeleteTexture(TextureID(texture));
        reader.Release();
        return true;
    }
    case kGfxCmdCopyTexture:
    {
        const auto* r = static_cast<const std::int32_t*>(reader.ReadRecord(8));
        if (r != nullptr)
            real.CopyTexture(TextureID(r[0]), TextureID(r[1]));
        reader.Release();
        return true;
    }
    default:
        return false;
    }
}

bool GfxDeviceWorker::RunSurfaceCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdAllocRenderSurface:
    {
        RenderSurface* record = ReadSurface(reader);
        bool color = false;
        ReadItem(reader, color);
        if (record != nullptr)
            AsClientSurface(record)->real.store(real.AllocRenderSurface(color), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdDeallocRenderSurface:
    {
        RenderSurface* record = ReadSurface(reader);
        if (record != nullptr)
        {
            if (RenderSurface* surface = RealSurface(record))
                real.DeallocRenderSurface(surface);
            FreeWithLabel(record, kMemGfxThread);
        }
        reader.Release();
        return true;
    }
    case kGfxCmdCreateColorRenderSurfacePlatform:
        CreateRealSurfacePlatform(reader, real, true);
        return true;
    case kGfxCmdCreateDepthRenderSurfacePlatform:
        CreateRealSurfacePlatform(reader, real, false);
        return true;
    case kGfxCmdDestroyRenderSurfacePlatform:
        if (RenderSurface* surface = RealSurface(ReadSurface(reader)))
            real.DestroyRenderSurfacePlatform(surface);
        reader.Release();
        return true;
    case kGfxCmdCopyRenderSurfaceDesc:
    {
        RenderSurface* dst = RealSurface(ReadSurface(reader));
        RenderSurface* src = RealSurface(ReadSurface(reader));
        if (dst != nullptr && src != nullptr)
            real.CopyRenderSurfaceDesc(dst, src);
        reader.Release();
        return true;
    }
    case kGfxCmdRegisterRenderSurfaceTexture:
    {
        RenderSurface* record = ReadSurface(reader);
        std::int32_t texture = 0;
        ReadItem(reader, texture);
        if (RenderSurface* surface = record != nullptr ? DescribedRealSurface(record) : nullptr)
            real.RegisterRenderSurfaceTexture(surface, TextureID(texture));
        reader.Release();
        return true;
    }
    case kGfxCmdDiscardContents:
    {
        RenderSurfaceHandle handle(RealSurface(ReadSurface(reader)));
        if (handle.IsValid())
            real.DiscardContents(handle);
        reader.Release();
        return true;
    }
    case kGfxCmdResolveColorSurface:
    {
        RenderSurface* source = RealSurface(ReadSurface(reader));
        RenderSurface* destination = RealSurface(ReadSurface(reader));
        real.ResolveColorSurface(source, destination);
        reader.Release();
        return true;
    }
    case kGfxCmdSetRenderTargetsImpl:
    {
        const auto* setup = ReadRecordOf<RenderTargetSetup>(reader, 8);
        if (setup != nullptr)
            real.SetRenderTargets(RealRenderTargets(real, *setup));
        reader.Release();
        return true;
    }
    case kGfxCmdSetBackBufferColorDepthSurface:
    {
        RenderSurface* color = RealSurface(ReadSurface(reader));
        RenderSurface* depth = RealSurface(ReadSurface(reader));
        real.SetBackBufferColorDepthSurface(color, depth);
        return true;
    }
    case kGfxCmdGrabIntoRenderTexture:
    {
        RenderSurface* color = RealSurface(ReadSurface(reader));
        RenderSurface* depth = RealSurface(ReadSurface(reader));
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        ReadItems(reader, x, y, width, height);
        real.GrabIntoRenderTexture(color, depth, x, y, width, height);
        reader.Release();
        return true;
    }
    default:
        return false;
    }
}

bool GfxDeviceWorker::RunFrameCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdBeginFrame:
        real.BeginFrame();
        return true;
    case kGfxCmdEndFrame:
        real.EndFrame();
        return true;
    case kGfxCmdPresentFrameForDisplay:
    {
        const auto* r = static_cast<const std::int32_t*>(reader.ReadRecord(12));
        if (r == nullptr)
            return false;
        const bool first = r[0] != 0;
        const std::int32_t display = r[1];
        if (display == -1)
            real.PresentFrame();
        else
            real.PresentFrameForDisplay(display);
        reader.Release();
        if (first)
            SignalEvent(kEventFramePresented);
        return true;
    }
    case kGfxCmdFlush:
        real.Flush();
        reader.Release();
        return true;
    case kGfxCmdFinishRendering:
        real.FinishRendering();
        SignalEvent(kEventCompletion);
        return true;
    case kGfxCmdInsertCPUFence:
        reader.Release();
        PassFence();
        return true;
    case kGfxCmdAcquireThreadOwnership:
        real.ReleaseThreadOwnership();
        m_HandedOver.store(true, std::memory_order_release);
        SignalEvent(kEventCompletion);
        return true;
    case kGfxCmdReleaseThreadOwnership:
        m_HandedOver.store(false, std::memory_order_release);
        real.AcquireThreadOwnership();
        SetRealGfxDeviceThread();
        SignalEvent(kEventCompletion);
        return true;
    case kGfxCmdResetFrameStats:
        real.ResetFrameStats();
        return true;
    case kGfxCmdSaveFrameStats:
        real.SaveFrameStats();
        return true;
    case kGfxCmdRestoreFrameStats:
        real.RestoreFrameStats();
        return true;
    case kGfxCmdSyncFrameStats:
    {
        Mutex::AutoLock lock(m_StatsLock);
        m_PublishedStats.CopyFrameFiguresFrom(real.GetFrameStats());
        return true;
    }
    case kGfxCmdCallDisplayList:
    {
        GfxDisplayList* list = nullptr;
        ReadItem(reader, list);
        // This call's values go over the recorded ones before its playback starts.
        if (list == nullptr || !list->ApplyPatchValues(reader))
            return false;
        return PushDisplayList(list);
    }
    case kGfxCmdEndDisplayList:
        return PopDisplayList();
    case kGfxCmdDestroyClient:
        m_Quit = true;
        SignalEvent(kEventCompletion);
        return true;
    case kGfxCmdCaptureScreenshot:
    {
        std::int32_t left = 0, bottom = 0, width = 0, height = 0;
        std::uint8_t* pixels = nullptr;
        bool* result = nullptr;
        ReadItems(reader, left, bottom, width, height, pixels, result);
        const bool captured = real.CaptureScreenshot(left, bottom, width, height, pixels);
        if (result != nullptr)
            *result = captured;
        reader.Release();
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdReadbackImage:
    {
        ImageReference* image = nullptr;
        std::int32_t left = 0, bottom = 0, width = 0, height = 0, destX = 0, destY = 0;
        bool* result = nullptr;
        ReadItems(reader, image, left, bottom, width, height, destX, destY, result);
        const bool read = image != nullptr && real.ReadbackImage(*image, left, bottom, width, height, destX, destY);
        if (result != nullptr)
            *result = read;
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdImmediateVertex:
    {
        float x = 0, y = 0, z = 0;
        ReadItems(reader, x, y, z);
        real.ImmediateVertex(x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateColor:
    {
        float r = 0, g = 0, b = 0, a = 0;
        ReadItems(reader, r, g, b, a);
        real.ImmediateColor(r, g, b, a);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateBegin:
    {
        std::int32_t type = 0, channels = 0;
        ReadItems(reader, type, channels);
        real.ImmediateBegin(GfxPrimitiveType(type), std::uint32_t(channels));
        return true;
    }
    case kGfxCmdImmediateEnd:
        real.ImmediateEnd();
        reader.Release();
        return true;
    default:
        return false;
    }
}

bool GfxDeviceWorker::RunGeometryCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdReleaseDynamicGeometryChunk:
    {
        const auto* stored = ReadRecordOf<ClientDynamicGeometryBuffer::ReleaseRecord>(reader, 8);
        if (stored == nullptr)
            return false;
        const ClientDynamicGeometryBuffer::ReleaseRecord record = *stored;
        const std::uint64_t vertexBytes = std::uint64_t(record.stride) * record.vertexCount;
        const void* vertices = reader.ReadBlock(vertexBytes);
        dynamic_array<std::uint8_t> vertexCopy(kMemTempAlloc);
        // Chunked blocks share one gathering buffer: the vertices are kept apart from the indices.
        if (vertices != nullptr && record.indexCount > 0)
        {
            vertexCopy.assign(static_cast<const std::uint8_t*>(vertices),
                              static_cast<const std::uint8_t*>(vertices) + vertexBytes);
            vertices = vertexCopy.data();
        }
        const void* indices = record.indexCount > 0 ? reader.ReadBlock(std::uint64_t(record.indexCount) * 2) : nullptr;
        DynamicGeometryBuffer* buffer = real.GetDynamicGeometryBuffer();
        DynamicGeometryChunk chunk;
        if (buffer != nullptr && real.IsValidState() && vertices != nullptr &&
            buffer->GetChunk(record.stride, record.vertexCount, record.indexCount, int(record.topology), chunk))
        {
            if (chunk.vertices != nullptr)
                std::memcpy(chunk.vertices, vertices, vertexBytes);
            if (chunk.indices != nullptr && indices != nullptr)
                std::memcpy(chunk.indices, indices, std::size_t(record.indexCount) * 2);
            buffer->ReleaseChunk(chunk, record.vertexCount, record.indexCount);
            m_GeometryChunks.push_back(GeometryChunkPair{record.chunk.index, chunk});
        }
        reader.Release();
        return true;
    }
    case kGfxCmdDrawDynamicGeometryChunk:
    {
        const auto* stored = ReadRecordOf<ClientDynamicGeometryBuffer::DrawRecord>(reader, 8);
        if (stored == nullptr || stored->rangeCount < 0)
            return false;
        const ClientDynamicGeometryBuffer::DrawRecord record = *stored;
        const auto* ranges = static_cast<const DynamicGeometryDrawRange*>(
            reader.ReadInline(std::uint64_t(record.rangeCount) * sizeof(DynamicGeometryDrawRange)));
        DynamicGeometryBuffer* buffer = real.GetDynamicGeometryBuffer();
        for (GeometryChunkPair& pair : m_GeometryChunks)
        {
            if (pair.clientIndex != record.chunk.index || buffer == nullptr || !real.IsValidState())
                continue;
            buffer->DrawChunk(pair.real, record.channelMask, record.availableChannelMask,
                              ResolveClientDeclaration(real, record.declaration), ranges,
                              ranges != nullptr ? record.rangeCount : 0);
            break;
        }
        reader.Release();
        return true;
    }
    case kGfxCmdAdvanceDynamicGeometryBufferFrame:
    {
        std::int32_t frame = 0;
        ReadItem(reader, frame);
        m_GeometryChunks.clear();
        real.AdvanceDynamicGeometryBufferFrame(unsigned(frame));
        reader.Release();
        return true;
    }
    default:
        return false;
    }
}
