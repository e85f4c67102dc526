// The client's remaining texture, surface, naming, native-pointer, plugin, display and upload
// operations. Data travels copied (texture layers, tiles, names, plugin data); native pointers and
// handles are asked of the real device while the calling thread holds it.

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The event record handed to device event callbacks: its second field may name a render surface.
constexpr std::uint32_t kDeviceEventRecordSize = 32;

std::uint32_t NameSize(const char* name)
{
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // A name longer than any stream item is cut: it only labels the object for debuggers.
    return std::uint32_t(std::min<std::size_t>(length, kThreadedStreamPieceSize - 1) + 1);
}
} // namespace

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdRegisterNativeTexture), std::int32_t(texture),
                   std::uint64_t(nativeTexture), std::int32_t(dimension));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->RegisterNativeTexture(texture, nativeTexture, dimension);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdUnregisterNativeTexture), std::int32_t(texture));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                           int width, int height, int elementCount, int format, int mipCount,
                                           std::uint32_t uploadFlags)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format,
                                                 mipCount, uploadFlags);
        return;
    }
    // The data's size in 64 bits: a product past what a block carries is refused, not wrapped.
    const std::uint64_t size = elementCount > 0 ? std::uint64_t(elementSize) * std::uint64_t(elementCount) : 0;
    if (elementSize > kThreadedStreamMaxBlock || size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadTexture2DArray: the texture data is too large to upload");
        return;
    }
    const std::int32_t record[8] = {width, height, elementCount, format, mipCount,
                                    std::int32_t(uploadFlags & ~kThreadedDataByPointer), 0, 0};
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUploadTexture2DArray), std::int32_t(texture), std::uint64_t(elementSize));
    writer.WriteRecord(record, 6 * sizeof(std::int32_t));
    WriteDataBlock(data, size);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                             int width, int cubeCount, int format, int mipCount,
                                             std::uint32_t uploadFlags)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTextureCubeArray(texture, data, elementSize, width, cubeCount, format, mipCount,
                                                   uploadFlags);
        return;
    }
    const std::uint64_t size = cubeCount > 0 ? std::uint64_t(elementSize) * 6u * std::uint64_t(cubeCount) : 0;
    if (elementSize > kThreadedStreamMaxBlock || size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadTextureCubeArray: the texture data is too large to upload");
        return;
    }
    const std::int32_t record[5] = {width, cubeCount, format, mipCount,
                                    std::int32_t(uploadFlags & ~kThreadedDataByPointer)};
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUploadTextureCubeArray), std::int32_t(texture), std::uint64_t(elementSize));
    writer.WriteRecord(record, sizeof(record));
    WriteDataBlock(data, size);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                                         TextureID destination, int destinationElement, int destinationMip,
                                         int destinationMipCount)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->CopyTextureElement(source, sourceElement, sourceMip, sourceMipCount, destination,
                                               destinationElement, destinationMip, destinationMipCount);
        return;
    }
    MarkNonReplayable();
    const std::int32_t record[8] = {std::int32_t(source),      sourceElement,  sourceMip,
                                    sourceMipCount,            std::int32_t(destination),
                                    destinationElement,        destinationMip, destinationMipCount};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdCopyTextureElement);
    writer.WriteRecord(record, sizeof(record));
}

SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                       int mipCount)
{
    SparseTextureInfo result{1, 1};
    if (!ToStream())
        return DirectDevice() != nullptr ? DirectDevice()->CreateSparseTexture(texture, width, height, format, mipCount)
                                         : result;
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdCreateSparseTexture), std::int32_t(texture), std::int32_t(width),
               std::int32_t(height), std::int32_t(format), std::int32_t(mipCount), static_cast<const void*>(&result));
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                              const std::uint8_t* data, std::size_t size, int rowPitch)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, size, rowPitch);
        return;
    }
    if (size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadSparseTextureTile: the tile data is too large to upload");
        return;
    }
    // A tile without data unloads it: no bytes travel.
    const std::uint64_t sent = data != nullptr ? size : 0;
    MarkNonReplayable();
    const std::int32_t record[6] = {std::int32_t(texture), tileX, tileY, mipLevel, std::int32_t(sent), rowPitch};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadSparseTextureTile);
    writer.WriteRecord(record, sizeof(record));
    if (sent > 0)
        WriteDataBlock(data, sent);
    else
        Submit();
}

void GfxDeviceClient::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (!surface.IsValid())
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdGenerateRenderSurfaceMips), static_cast<const void*>(surface.object));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->GenerateRenderSurfaceMips(RenderSurfaceHandle(RealSurface(surface.object)));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdResolveDepthIntoTexture), static_cast<const void*>(color),
                   static_cast<const void*>(depth));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ResolveDepthIntoTexture(RealSurface(color), RealSurface(depth));
}

bool GfxDeviceClient::IsRenderingToBackBuffer()
{
    return m_ActiveColorCount > 0 && m_ActiveColor[0] != nullptr && m_ActiveColor[0]->backBuffer != 0;
}

void GfxDeviceClient::HintColorSurfaceReleased(RenderSurface* surface, bool discard)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdHintColorSurfaceReleased), static_cast<const void*>(surface), discard);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->HintColorSurfaceReleased(RealSurface(surface), discard);
}

void GfxDeviceClient::HintDepthSurfaceReleased(RenderSurface* surface, bool discard)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdHintDepthSurfaceReleased), static_cast<const void*>(surface), discard);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->HintDepthSurfaceReleased(RealSurface(surface), discard);
}

void GfxDeviceClient::HintColorSurfaceReused(RenderSurface* surface, int first, int second, std::uint8_t flags,
                                             float value)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdHintColorSurfaceReused), static_cast<const void*>(surface),
                   std::int32_t(first), std::int32_t(second), std::uint32_t(flags), value);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->HintColorSurfaceReused(RealSurface(surface), first, second, flags, value);
}

void GfxDeviceClient::HintDepthSurfaceReused(RenderSurface* surface, int which, int first, int second,
                                             std::uint8_t flags, float value)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdHintDepthSurfaceReused), static_cast<const void*>(surface),
                   std::int32_t(which), std::int32_t(first), std::int32_t(second), std::uint32_t(flags), value);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->HintDepthSurfaceReused(RealSurface(surface), which, first, second, flags, value);
}

void GfxDeviceClient::SetSurfaceMSAAFlags(RenderSurface* surface, int flags)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetSurfaceMSAAFlags), static_cast<const void*>(surface),
                   std::int32_t(flags));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetSurfaceMSAAFlags(RealSurface(surface), flags);
}

void GfxDeviceClient::SetActiveContext(GLContext* context)
{
    if (ToStream())
    {
        // The worker links the back-buffer records to the new context's surfaces before the wait ends.
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetActiveContext), static_cast<const void*>(context),
                   static_cast<const void*>(&m_BackBufferColorRecord), static_cast<const void*>(&m_BackBufferDepthRecord));
        SubmitAndWait();
        return;
    }
    if (DirectDevice() == nullptr)
        return;
    DirectDevice()->SetActiveContext(context);
    LinkBackBuffers();
}

#define MOXEL_CLIENT_NAME(Name, Type, Command, Real)                                                      \
    void GfxDeviceClient::Name(Type* object, const char* name)                                            \
    {                                                                                                     \
        if (!ToStream())                                                                                  \
        {                                                                                                 \
            if (DirectDevice() != nullptr)                                                                \
                DirectDevice()->Name(Real(object), name);                                                 \
            return;                                                                                       \
        }                                                                                                 \
        MarkNonReplayable();                                                                              \
        const std::uint32_t size = NameSize(name);                                                        \
        ThreadedStreamWriter writer = Writer();                                                           \
        WriteItems(writer, std::uint32_t(Command), static_cast<const void*>(object), size);               \
        writer.WriteText(name != nullptr ? name : "", size);                                              \
    }

MOXEL_CLIENT_NAME(SetRenderSurfaceName, RenderSurface, kGfxCmdSetRenderSurfaceName, RealSurface)
MOXEL_CLIENT_NAME(SetBufferName, GfxBuffer, kGfxCmdSetBufferName, RealBuffer)
#undef MOXEL_CLIENT_NAME

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!ToStreamThreaded())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetGpuProgramName(program, name);
        return;
    }
    // A program is made at once (its creation waits for the worker), and its name is no state a
    // display list replays: the name goes to the stream outside an open recording, so a pass
    // whose variant is first made while it is recorded still keeps its recording.
    ThreadedByteStream& stream = *m_Contexts[0].stream;
    const std::uint32_t size = NameSize(name);
    {
        ThreadedStreamWriter writer = WriterFor(stream, false);
        WriteItems(writer, std::uint32_t(kGfxCmdSetGpuProgramName), static_cast<const void*>(program), size);
        writer.WriteText(name != nullptr ? name : "", size);
    }
    stream.SubmitWriteData();
}

// The native handles belong to the thread that drives the real device: the calling thread takes
// it for the question (the worker first runs everything queued).
#define MOXEL_CLIENT_NATIVE(Name, Parameter, Argument)                                                    \
    void* GfxDeviceClient::Name(Parameter)                                                                \
    {                                                                                                     \
        bool acquired = false;                                                                            \
        void* answer = nullptr;                                                                           \
        if (TakeDeviceForCall(acquired))                                                                  \
            answer = DirectDevice()->Name(Argument);                                                      \
        if (acquired)                                                                                     \
            ReleaseThreadOwnership();                                                                     \
        return answer;                                                                                    \
    }

MOXEL_CLIENT_NATIVE(GetNativeGfxDevice, , )
MOXEL_CLIENT_NATIVE(GetNativeTexturePointer, TextureID texture, texture)
#undef MOXEL_CLIENT_NATIVE

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    bool acquired = false;
    void* answer = TakeDeviceForCall(acquired) ? DirectDevice()->GetNativeVertexBufferPointer(RealBuffer(buffer)) : nullptr;
    if (acquired)
        ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    bool acquired = false;
    void* answer = TakeDeviceForCall(acquired) ? DirectDevice()->GetNativeIndexBufferPointer(RealBuffer(buffer)) : nullptr;
    if (acquired)
        ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    bool acquired = false;
    void* answer = TakeDeviceForCall(acquired) ? DirectDevice()->GetNativeComputeBufferPointer(buffer) : nullptr;
    if (acquired)
        ReleaseThreadOwnership();
    return answer;
}

void GfxDeviceClient::IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                              std::size_t dataSize)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->IssuePluginEventAndData(callback, eventID, data, dataSize);
        return;
    }
    // With a size the bytes travel (in one item, so at most half the ring); without one the plugin
    // keeps its data alive itself and only the pointer travels.
    const std::uint64_t size = data != nullptr ? dataSize : 0;
    if (size > GetCurrentStream().GetWriterSize() / 2 &&
        GetCurrentStream().GetMode() == StreamRingBuffer::kModeThreadedRing)
    {
        ErrorString("IssuePluginEventAndData: the event data is too large for the graphics worker thread");
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdIssuePluginEventAndData), reinterpret_cast<const void*>(callback),
               std::int32_t(eventID), size);
    if (size > 0)
        writer.WriteInline(data, size);
    else
        WriteItem(writer, static_cast<const void*>(data));
    Submit();
}

void GfxDeviceClient::InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data)
{
    if (!ToStream())
    {
        if (DirectDevice() == nullptr)
            return;
        // The record's second field names a client surface: the real device gets its own.
        std::uint8_t record[kDeviceEventRecordSize] = {};
        if (data != nullptr)
        {
            std::memcpy(record, data, sizeof(record));
            RealSurfaceInEventRecord(record);
        }
        DirectDevice()->InvokeDeviceEventCallback(callback, data != nullptr ? record : nullptr);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdInvokeDeviceEventCallback), reinterpret_cast<const void*>(callback),
               std::uint32_t(data != nullptr ? 1 : 0));
    if (data != nullptr)
        writer.WriteRecord(data, kDeviceEventRecordSize, 8);
    Submit();
}

bool GfxDeviceClient::ActivateDisplay(int displayIndex)
{
    if (!ToStream())
        return DirectDevice() != nullptr && DirectDevice()->ActivateDisplay(displayIndex);
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdActivateDisplay), std::int32_t(displayIndex));
    Submit();
    return true;
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdAsyncResourceUpload), std::int32_t(timeSliceMs),
                   std::int32_t(bufferSizeMB), std::uint32_t(stopTextureID));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->AsyncResourceUpload(timeSliceMs, bufferSizeMB, stopTextureID);
}

void GfxDeviceClient::SyncAsyncResourceUpload(TextureID texture, AsyncUploadRequest* request, std::int32_t counter,
                                              int bufferSizeMB)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSyncAsyncResourceUpload), std::uint32_t(texture),
                   static_cast<const void*>(request), counter, std::int32_t(bufferSizeMB));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SyncAsyncResourceUpload(texture, request, counter, bufferSizeMB);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdImmediateNormal), x, y, z);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdImmediateTexCoordAll), x, y, z);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdImmediateTexCoord), std::int32_t(unit), x, y, z);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, int size, const void* data)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UpdateConstantBuffer(id, size, data);
        return;
    }
    if (size < 0 || (std::uint32_t(size) > GetCurrentStream().GetWriterSize() / 2 &&
                     GetCurrentStream().GetMode() == StreamRingBuffer::kModeThreadedRing))
    {
        ErrorString("UpdateConstantBuffer: the size is negative or too large for the graphics worker thread");
        return;
    }
    const bool hasData = data != nullptr && size > 0;
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUpdateConstantBuffer), std::int32_t(id), std::uint64_t(size), hasData);
    if (hasData)
        writer.WriteInline(data, std::uint64_t(size));
}

void GfxDeviceClient::BeginFrameStats()
{
    m_BackBufferColorRecord.state = kClientSurfaceUntouched;
    m_BackBufferDepthRecord.state = kClientSurfaceUntouched;
    GfxDevice::BeginFrameStats();
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdBeginFrameStats);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdEndFrameStats);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->EndFrameStats();
}

void GfxDeviceClient::CopyContextDataFrom(GfxDevice* other)
{
    if (other == nullptr || other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    std::fill(std::begin(m_ActiveColor), std::end(m_ActiveColor), nullptr);
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    m_SRGBWrite = other->GetSRGBWrite();
}

void RealSurfaceInEventRecord(std::uint8_t* record)
{
    RenderSurface* surface = nullptr;
    std::memcpy(&surface, record + 8, sizeof(surface));
    if (surface == nullptr)
        return;
    surface = RealSurface(surface);
    std::memcpy(record + 8, &surface, sizeof(surface));
}
