// The worker's side of the remaining texture, surface, naming, plugin, display, upload, immediate
// and statistics commands: payloads read exactly as the client wrote them, client surfaces and
// buffers replaced by their real objects.

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

namespace
{
RenderSurface* ReadRealSurface(ThreadedStreamReader& reader)
{
    RenderSurface* record = nullptr;
    ReadItem(reader, record);
    return RealSurface(record);
}

// A name of at most one stream piece, where it lies in the stream; null for a damaged size.
const char* ReadName(ThreadedStreamReader& reader, std::uint32_t size)
{
    if (size == 0 || size > kThreadedStreamPieceSize)
        return nullptr;
    return reader.ReadText(size);
}
} // namespace

bool GfxDeviceWorker::RunTextureCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdRegisterNativeTexture:
    {
        std::int32_t texture = 0, dimension = 0;
        std::uint64_t native = 0;
        ReadItems(reader, texture, native, dimension);
        real.RegisterNativeTexture(TextureID(texture), std::intptr_t(native), dimension);
        reader.Release();
        return true;
    }
    case kGfxCmdUnregisterNativeTexture:
    {
        std::int32_t texture = 0;
        ReadItem(reader, texture);
        real.UnregisterNativeTexture(TextureID(texture));
        reader.Release();
        return true;
    }
    case kGfxCmdUploadTexture2DArray:
    case kGfxCmdUploadTextureCubeArray:
    {
        std::int32_t texture = 0;
        std::uint64_t elementSize = 0;
        ReadItems(reader, texture, elementSize);
        const bool cubes = id == kGfxCmdUploadTextureCubeArray;
        const int fields = cubes ? 5 : 6;
        const auto* stored = static_cast<const std::int32_t*>(reader.ReadRecord(std::uint32_t(fields * 4)));
        if (stored == nullptr)
            return false;
        std::int32_t f[6] = {};
        std::memcpy(f, stored, std::size_t(fields) * 4);
        // The same 64-bit size the client computed: the two sides read the same block.
        const std::int32_t count = cubes ? f[1] : f[2];
        const std::uint64_t size = count > 0 ? elementSize * std::uint64_t(count) * (cubes ? 6u : 1u) : 0;
        if (elementSize > kThreadedStreamMaxBlock || size > kThreadedStreamMaxBlock)
            return false;
        const auto* data = static_cast<const std::uint8_t*>(reader.ReadBlock(size));
        if (cubes)
            real.UploadTextureCubeArray(TextureID(texture), data, std::size_t(elementSize), f[0], f[1], f[2], f[3],
                                        std::uint32_t(f[4]));
        else
            real.UploadTexture2DArray(TextureID(texture), data, std::size_t(elementSize), f[0], f[1], f[2], f[3], f[4],
                                      std::uint32_t(f[5]));
        reader.Release();
        reader.FreeLargeData();
        return true;
    }
    case kGfxCmdCopyTextureElement:
    {
        const auto* r = static_cast<const std::int32_t*>(reader.ReadRecord(32));
        if (r != nullptr)
            real.CopyTextureElement(TextureID(r[0]), r[1], r[2], r[3], TextureID(r[4]), r[5], r[6], r[7]);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateSparseTexture:
    {
        std::int32_t texture = 0, width = 0, height = 0, format = 0, mipCount = 0;
        SparseTextureInfo* result = nullptr;
        ReadItems(reader, texture, width, height, format, mipCount, result);
        const SparseTextureInfo info = real.CreateSparseTexture(TextureID(texture), width, height, format, mipCount);
        if (result != nullptr)
            *result = info;
        reader.Release();
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdUploadSparseTextureTile:
    {
        const auto* r = static_cast<const std::int32_t*>(reader.ReadRecord(24));
        if (r == nullptr)
            return false;
        std::int32_t f[6];
        std::memcpy(f, r, sizeof(f));
        const std::uint32_t size = std::uint32_t(f[4]);
        const auto* data = size != 0 ? static_cast<const std::uint8_t*>(reader.ReadBlock(size)) : nullptr;
        real.UploadSparseTextureTile(TextureID(f[0]), f[1], f[2], f[3], data, data != nullptr ? size : 0, f[5]);
        reader.Release();
        reader.FreeLargeData();
        return true;
    }
    case kGfxCmdGenerateRenderSurfaceMips:
        real.GenerateRenderSurfaceMips(RenderSurfaceHandle(ReadRealSurface(reader)));
        reader.Release();
        return true;
    case kGfxCmdResolveDepthIntoTexture:
    {
        RenderSurface* color = ReadRealSurface(reader);
        RenderSurface* depth = ReadRealSurface(reader);
        real.ResolveDepthIntoTexture(color, depth);
        reader.Release();
        return true;
    }
    case kGfxCmdHintColorSurfaceReleased:
    case kGfxCmdHintDepthSurfaceReleased:
    {
        RenderSurface* surface = ReadRealSurface(reader);
        bool discard = false;
        ReadItem(reader, discard);
        if (id == kGfxCmdHintColorSurfaceReleased)
            real.HintColorSurfaceReleased(surface, discard);
        else
            real.HintDepthSurfaceReleased(surface, discard);
        reader.Release();
        return true;
    }
    case kGfxCmdHintColorSurfaceReused:
    {
        RenderSurface* surface = ReadRealSurface(reader);
        std::int32_t first = 0, second = 0;
        std::uint32_t flags = 0;
        float value = 0;
        ReadItems(reader, first, second, flags, value);
        real.HintColorSurfaceReused(surface, first, second, std::uint8_t(flags), value);
        reader.Release();
        return true;
    }
    case kGfxCmdHintDepthSurfaceReused:
    {
        RenderSurface* surface = ReadRealSurface(reader);
        std::int32_t which = 0, first = 0, second = 0;
        std::uint32_t flags = 0;
        float value = 0;
        ReadItems(reader, which, first, second, flags, value);
        real.HintDepthSurfaceReused(surface, which, first, second, std::uint8_t(flags), value);
        reader.Release();
        return true;
    }
    case kGfxCmdSetSurfaceMSAAFlags:
    {
        RenderSurface* surface = ReadRealSurface(reader);
        std::int32_t flags = 0;
        ReadItem(reader, flags);
        real.SetSurfaceMSAAFlags(surface, flags);
        reader.Release();
        return true;
    }
    case kGfxCmdSetActiveContext:
    {
        GLContext* context = nullptr;
        RenderSurface* color = nullptr;
        RenderSurface* depth = nullptr;
        ReadItems(reader, context, color, depth);
        real.SetActiveContext(context);
        if (color != nullptr)
            AsClientSurface(color)->real.store(real.GetBackBufferColorSurface(), std::memory_order_release);
        if (depth != nullptr)
            AsClientSurface(depth)->real.store(real.GetBackBufferDepthSurface(), std::memory_order_release);
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdSetRenderSurfaceName:
    case kGfxCmdSetBufferName:
    case kGfxCmdSetGpuProgramName:
    {
        void* object = nullptr;
        std::uint32_t size = 0;
        ReadItems(reader, object, size);
        const char* name = ReadName(reader, size);
        if (name == nullptr)
            return false;
        if (id == kGfxCmdSetRenderSurfaceName)
            real.SetRenderSurfaceName(RealSurface(static_cast<RenderSurface*>(object)), name);
        else if (id == kGfxCmdSetBufferName)
            real.SetBufferName(RealBuffer(static_cast<GfxBuffer*>(object)), name);
        else
            real.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
        return true;
    }
    case kGfxCmdIssuePluginEventAndData:
    {
        const void* callback = nullptr;
        std::int32_t eventID = 0;
        std::uint64_t size = 0;
        ReadItems(reader, callback, eventID, size);
        void* data = nullptr;
        if (size > 0)
            data = const_cast<void*>(reader.ReadInline(size));
        else
            ReadItem(reader, data);
        real.IssuePluginEventAndData(reinterpret_cast<PluginEventAndDataCallback>(const_cast<void*>(callback)), eventID,
                                     data, 0);
        reader.Release();
        return true;
    }
    case kGfxCmdInvokeDeviceEventCallback:
    {
        const void* callback = nullptr;
        std::uint32_t hasRecord = 0;
        ReadItems(reader, callback, hasRecord);
        std::uint8_t record[32] = {};
        if (hasRecord != 0)
        {
            const void* stored = reader.ReadRecord(sizeof(record), 8);
            if (stored == nullptr)
                return false;
            std::memcpy(record, stored, sizeof(record));
            RealSurfaceInEventRecord(record);
        }
        real.InvokeDeviceEventCallback(reinterpret_cast<PluginEventAndDataCallback>(const_cast<void*>(callback)),
                                       hasRecord != 0 ? record : nullptr);
        reader.Release();
        return true;
    }
    case kGfxCmdActivateDisplay:
    {
        std::int32_t display = 0;
        ReadItem(reader, display);
        real.ActivateDisplay(display);
        return true;
    }
    case kGfxCmdAsyncResourceUpload:
    {
        std::int32_t timeSliceMs = 0, bufferSizeMB = 0;
        std::uint32_t stopTextureID = 0;
        ReadItems(reader, timeSliceMs, bufferSizeMB, stopTextureID);
        real.AsyncResourceUpload(timeSliceMs, bufferSizeMB, TextureID(stopTextureID));
        reader.Release();
        return true;
    }
    case kGfxCmdSyncAsyncResourceUpload:
    {
        std::uint32_t texture = 0;
        AsyncUploadRequest* request = nullptr;
        std::int32_t counter = 0, bufferSizeMB = 0;
        ReadItems(reader, texture, request, counter, bufferSizeMB);
        real.SyncAsyncResourceUpload(TextureID(texture), request, counter, bufferSizeMB);
        return true;
    }
    case kGfxCmdImmediateNormal:
    case kGfxCmdImmediateTexCoordAll:
    {
        float x = 0, y = 0, z = 0;
        ReadItems(reader, x, y, z);
        if (id == kGfxCmdImmediateNormal)
            real.ImmediateNormal(x, y, z);
        else
            real.ImmediateTexCoordAll(x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateTexCoord:
    {
        std::int32_t unit = 0;
        float x = 0, y = 0, z = 0;
        ReadItems(reader, unit, x, y, z);
        real.ImmediateTexCoord(unit, x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdUpdateConstantBuffer:
    {
        std::int32_t bufferID = 0;
        std::uint64_t size = 0;
        bool hasData = false;
        ReadItems(reader, bufferID, size, hasData);
        if (size > 0x7FFFFFFFu)
            return false;
        const void* data = hasData ? reader.ReadInline(size) : nullptr;
        real.UpdateConstantBuffer(bufferID, int(size), data);
        reader.Release();
        return true;
    }
    case kGfxCmdBeginFrameStats:
        real.BeginFrameStats();
        return true;
    case kGfxCmdEndFrameStats:
        real.EndFrameStats();
        return true;
    default:
        return false;
    }
}
