// The client's buffers, vertex declarations, draws and texture uploads: records handed out at
// once, data copied into the stream, real objects taken from the records on the direct path.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/ClientDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

ClientGfxBuffer::~ClientGfxBuffer()
{
    if (staging != nullptr)
        FreeWithLabel(staging, kMemGfxThread);
}

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags)
{
    auto* record = MOXEL_NEW(ClientGfxBuffer, kMemGfxThread, desc);
    if (record == nullptr)
        return nullptr;
    RegisterBuffer(record);
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            record->real.store(DirectDevice()->CreateBuffer(desc, initialData, flags), std::memory_order_release);
        return record;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdCreateBuffer), static_cast<const void*>(record),
               initialData != nullptr, flags & ~kThreadedDataByPointer);
    if (initialData != nullptr)
        WriteDataBlock(initialData, desc.size);
    Submit();
    return record;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags)
{
    if (buffer == nullptr)
        return;
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UpdateBuffer(RealBuffer(buffer), data, flags);
        return;
    }
    // The caller's pointer is never sent alone: the caller does not wait for the command.
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUpdateBuffer), static_cast<const void*>(buffer),
               flags & ~kThreadedDataByPointer, std::uint32_t(data != nullptr ? 1 : 0));
    if (data != nullptr)
        WriteDataBlock(data, buffer->GetSize());
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    if (!ToStream())
        return DirectDevice() != nullptr ? DirectDevice()->BeginBufferWrite(RealBuffer(buffer), offset, size) : nullptr;
    auto* record = static_cast<ClientGfxBuffer*>(buffer);
    if (offset == 0 && size == 0)
        size = buffer->GetSize();
    // The range is checked here, in 64 bits, so that no staging block outlives its buffer's size.
    const std::uint64_t end = std::uint64_t(offset) + std::uint64_t(size);
    if (end < offset || end > buffer->GetSize() || size == 0)
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
        return nullptr;
    }
    if (record->staging != nullptr)
        FreeWithLabel(record->staging, kMemGfxThread);
    record->staging = static_cast<std::uint8_t*>(AllocateWithLabel(size, 32, kMemGfxThread, kAllocDefault, "", __LINE__));
    record->stagingOffset = offset;
    record->stagingSize = record->staging != nullptr ? size : 0;
    return record->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->EndBufferWrite(RealBuffer(buffer), bytesWritten);
        return;
    }
    auto* record = static_cast<ClientGfxBuffer*>(buffer);
    if (record->staging == nullptr)
        return;
    // No more than the staging block holds travels, whatever the caller says it wrote.
    const std::uint64_t length = std::min<std::uint64_t>(bytesWritten, record->stagingSize);
    if (length > 0)
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdEndBufferWrite), static_cast<const void*>(record),
                   record->stagingOffset, length);
        WriteDataBlock(record->staging, length);
    }
    FreeWithLabel(record->staging, kMemGfxThread);
    record->staging = nullptr;
    record->stagingOffset = 0;
    record->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    auto* record = static_cast<ClientGfxBuffer*>(buffer);
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDeleteBuffer), static_cast<const void*>(record));
        Submit();
        return;
    }
    if (DirectDevice() != nullptr)
        DirectDevice()->DeleteBuffer(RealBuffer(buffer));
    MOXEL_DELETE(record, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexDeclarationKey& key)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&key);
    const StateKey mapKey(bytes, bytes + sizeof(key));
    auto found = m_VertexDeclarationHolders.find(mapKey);
    if (found != m_VertexDeclarationHolders.end())
        return found->second;
    auto* holder = MOXEL_NEW(ClientVertexDeclaration, kMemGfxThread);
    holder->key = key;
    m_VertexDeclarationHolders.emplace(mapKey, holder);
    return holder;
}

VertexDeclaration* GfxDeviceClient::ResolveDeclaration(VertexDeclaration* declaration)
{
    return ResolveClientDeclaration(*DirectDevice(), declaration);
}

VertexDeclaration* ResolveClientDeclaration(GfxDevice& real, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    auto* holder = static_cast<ClientVertexDeclaration*>(declaration);
    VertexDeclaration* resolved = holder->real.load(std::memory_order_acquire);
    if (resolved == nullptr)
    {
        resolved = real.GetVertexDeclaration(holder->key);
        holder->real.store(resolved, std::memory_order_release);
    }
    return resolved;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  std::uint32_t channelMask)
{
    // The worker copies the streams into a table of four: more would overrun it.
    if (streamCount < 0 || streamCount > kMaxVertexStreamSources || rangeCount < 0 ||
        (streamCount > 0 && streams == nullptr) || (rangeCount > 0 && ranges == nullptr))
    {
        ErrorString("DrawBuffers: at most 4 vertex streams and a range list for every count");
        return;
    }
    if (!ToStreamThreaded())
    {
        if (DirectDevice() == nullptr)
            return;
        VertexStreamSource real[kMaxVertexStreamSources];
        for (int i = 0; i < streamCount; ++i)
            real[i] = VertexStreamSource{RealBuffer(streams[i].buffer), streams[i].stride};
        DirectDevice()->DrawBuffers(RealBuffer(indexBuffer), real, streamCount, ranges, rangeCount,
                                  ResolveDeclaration(declaration), channelMask);
        return;
    }
    struct DrawRecord
    {
        const void* indexBuffer;
        std::int32_t streamCount;
        std::int32_t rangeCount;
        const void* declaration;
        std::uint32_t channelMask;
        std::uint32_t padding;
    };
    static_assert(sizeof(DrawRecord) == 32, "the draw record is 32 bytes");
    struct StreamEntry
    {
        const void* buffer;
        std::uint32_t stride;
        std::uint32_t padding;
    };
    const DrawRecord record{indexBuffer, streamCount, rangeCount, declaration, channelMask, 0};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdDrawBuffers);
    writer.WriteRecord(&record, sizeof(record), 8);
    StreamEntry entries[kMaxVertexStreamSources] = {};
    for (int i = 0; i < streamCount; ++i)
        entries[i] = StreamEntry{streams[i].buffer, streams[i].stride, 0};
    if (streamCount > 0)
        writer.WriteRecord(entries, std::uint32_t(streamCount * sizeof(StreamEntry)), 8);
    writer.WriteInline(ranges, std::uint64_t(rangeCount) * sizeof(DrawBuffersRange));
    Submit();
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDrawNullGeometry), std::int32_t(topology), std::int32_t(vertexCount),
                   std::int32_t(instanceCount));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                                      int width, int height, int format, int mipCount, std::uint32_t uploadFlags,
                                      int usageMode)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                          uploadFlags, usageMode);
        return;
    }
    if (size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadTexture2D: the texture data is too large to upload");
        return;
    }
    const std::int32_t record[9] = {std::int32_t(texture), dimension, std::int32_t(size), width, height, format,
                                    mipCount, std::int32_t(uploadFlags & ~kThreadedDataByPointer), usageMode};
    WriteUpload(kGfxCmdUploadTexture2D, record, 9, data, size);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size,
                                             int mipLevel, int x, int y, int width, int height, int format)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTextureSubData2D(texture, data, size, mipLevel, x, y, width, height, format);
        return;
    }
    if (size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadTextureSubData2D: the texture data is too large to upload");
        return;
    }
    const std::int32_t record[8] = {std::int32_t(texture), std::int32_t(size), mipLevel, x, y, width, height, format};
    WriteUpload(kGfxCmdUploadTextureSubData2D, record, 8, data, size);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size,
                                        std::size_t faceDataSize, int width, int format, int mipCount,
                                        std::uint32_t uploadFlags)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTextureCube(texture, data, size, faceDataSize, width, format, mipCount, uploadFlags);
        return;
    }
    if (size > kThreadedStreamMaxBlock || faceDataSize > size)
    {
        ErrorString("UploadTextureCube: the texture data is too large or its faces larger than the data");
        return;
    }
    const std::int32_t record[7] = {std::int32_t(texture), std::int32_t(size), std::int32_t(faceDataSize), width,
                                    format, mipCount, std::int32_t(uploadFlags & ~kThreadedDataByPointer)};
    WriteUpload(kGfxCmdUploadTextureCube, record, 7, data, size);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width,
                                      int height, int depth, int format, int mipCount, std::uint32_t uploadFlags)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    if (size > kThreadedStreamMaxBlock)
    {
        ErrorString("UploadTexture3D: the texture data is too large to upload");
        return;
    }
    const std::int32_t record[8] = {std::int32_t(texture), std::int32_t(size), width, height, depth, format,
                                    mipCount, std::int32_t(uploadFlags & ~kThreadedDataByPointer)};
    WriteUpload(kGfxCmdUploadTexture3D, record, 8, data, size);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    SyncCurrentDeviceAsyncJobs();
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDeleteTexture), std::int32_t(texture));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DeleteTexture(texture);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (ToStream())
    {
        MarkNonReplayable();
        const std::int32_t record[2] = {std::int32_t(source), std::int32_t(destination)};
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdCopyTexture);
        writer.WriteRecord(record, sizeof(record));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->CopyTexture(source, destination);
}

DynamicGeometryBuffer* GfxDeviceClient::CreateDynamicGeometryBuffer()
{
    return MOXEL_NEW(ClientDynamicGeometryBuffer, kMemGfxDevice, *this);
}

void GfxDeviceClient::AdvanceDynamicGeometryBufferFrame(unsigned frameIndex)
{
    GfxDevice::AdvanceDynamicGeometryBufferFrame(frameIndex);
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdAdvanceDynamicGeometryBufferFrame), std::int32_t(frameIndex));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->AdvanceDynamicGeometryBufferFrame(frameIndex);
}
