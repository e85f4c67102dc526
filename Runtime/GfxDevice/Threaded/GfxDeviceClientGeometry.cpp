// The client's geometry jobs, indirect draws, shared-data releases, GPU skinning and shared data
// blocks. Geometry jobs run where the real device is: the worker schedules them on the real
// device's geometry-job manager with the real buffers of the client records, so the jobs write
// straight into the real device's memory. Releases of shared data travel in order with the
// commands that still use the data.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct StreamEntry
{
    const void* buffer;
    std::uint32_t stride;
    std::uint32_t padding;
};
static_assert(sizeof(StreamEntry) == 16, "a stream entry is 16 bytes");
} // namespace

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* declaration, std::uint32_t channelMask, int topology,
                                          ComputeBufferID arguments, std::uint32_t argumentsOffset)
{
    if (streamCount < 0 || streamCount > kMaxVertexStreamSources || (streamCount > 0 && streams == nullptr))
    {
        ErrorString("DrawBuffersIndirect: at most 4 vertex streams");
        return;
    }
    if (!ToStreamThreaded())
    {
        if (DirectDevice() == nullptr)
            return;
        VertexStreamSource real[kMaxVertexStreamSources];
        for (int i = 0; i < streamCount; ++i)
            real[i] = VertexStreamSource{RealBuffer(streams[i].buffer), streams[i].stride};
        DirectDevice()->DrawBuffersIndirect(RealBuffer(indexBuffer), real, streamCount, ResolveDeclaration(declaration),
                                            channelMask, topology, arguments, argumentsOffset);
        return;
    }
    const IndirectDrawRecord record{indexBuffer, streamCount, 0, declaration, channelMask, topology,
                                    std::int32_t(arguments), argumentsOffset};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdDrawBuffersIndirect);
    writer.WriteRecord(&record, sizeof(record), 8);
    StreamEntry entries[kMaxVertexStreamSources] = {};
    for (int i = 0; i < streamCount; ++i)
        entries[i] = StreamEntry{streams[i].buffer, streams[i].stride, 0};
    if (streamCount > 0)
        writer.WriteRecord(entries, std::uint32_t(streamCount * sizeof(StreamEntry)), 8);
    Submit();
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices,
                                                      ComputeBufferID arguments, std::uint32_t argumentsOffset)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDrawIndexedNullGeometryIndirect), std::int32_t(topology),
                   static_cast<const void*>(indices), std::int32_t(arguments), argumentsOffset);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DrawIndexedNullGeometryIndirect(topology, RealBuffer(indices), arguments, argumentsOffset);
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc jobFunc, GeometryJobRequest* requests, int count)
{
    if (count <= 0)
        return;
    if (count > kMaxGeometryJobRequests || requests == nullptr || jobFunc == nullptr)
    {
        ErrorString(FormatString("ScheduleGeometryJobs: %d requests, at most %d in one schedule", count,
                                 kMaxGeometryJobRequests)
                        .c_str());
        return;
    }
    if (!ToStreamThreaded())
    {
        if (DirectDevice() == nullptr)
            return;
        dynamic_array<GeometryJobRequest> real(kMemTempAlloc);
        if (!real.assign(requests, requests + count))
            return;
        RealGeometryJobBuffers(real.data(), count);
        DirectDevice()->ScheduleGeometryJobs(jobFunc, real.data(), count);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdScheduleGeometryJobs), reinterpret_cast<const void*>(jobFunc),
               std::int32_t(count));
    writer.WriteRecord(requests, std::uint32_t(count * sizeof(GeometryJobRequest)), 8);
    Submit();
}

JobFence GfxDeviceClient::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc,
                                                      DynamicGeometryCombineFunc combine,
                                                      DynamicGeometryFinishFunc finish, void* jobData,
                                                      std::uint32_t count, int topology, DynamicGeometryChunk* chunk)
{
    if (!ToStreamThreaded())
    {
        if (DirectDevice() == nullptr)
            return JobFence();
        return DirectDevice()->ScheduleDynamicGeometryJobs(jobFunc, combine, finish, jobData, count, topology, chunk);
    }
    // The caller's chunk names, by a handle of the client's buffer, the real chunk the worker takes
    // for the jobs; drawing it later finds that real chunk. The jobs' fence lives on the worker.
    DynamicGeometryChunk local;
    DynamicGeometryChunk& target = chunk != nullptr ? *chunk : local;
    if (DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer())
        AssignChunkHandle(target, *buffer);
    target.vertices = nullptr;
    target.indices = nullptr;
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdScheduleDynamicGeometryJobs), reinterpret_cast<const void*>(jobFunc),
               reinterpret_cast<const void*>(combine), reinterpret_cast<const void*>(finish), std::int32_t(count),
               static_cast<const void*>(jobData), std::int32_t(topology));
    writer.WriteRecord(&target, sizeof(DynamicGeometryChunk), 8);
    Submit();
    return JobFence();
}

void GfxDeviceClient::EndGeometryJob(std::uint32_t fence)
{
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdEndGeometryJob), std::int32_t(fence & kGeometryJobRecordMask));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->EndGeometryJob(fence);
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdEndAllGeometryJobs);
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->EndAllGeometryJobs();
}

#define MOXEL_CLIENT_RELEASE(Name, Type, Command)                                                          \
    void GfxDeviceClient::Name(Type* object)                                                               \
    {                                                                                                      \
        if (object == nullptr)                                                                             \
            return;                                                                                        \
        if (ToStreamThreaded())                                                                            \
        {                                                                                                  \
            ThreadedStreamWriter writer = Writer();                                                        \
            WriteItems(writer, std::uint32_t(Command), static_cast<const void*>(object));                  \
        }                                                                                                  \
        else if (DirectDevice() != nullptr)                                                                \
            DirectDevice()->Name(object);                                                                  \
        else                                                                                               \
            GfxDevice::Name(object);                                                                       \
    }

MOXEL_CLIENT_RELEASE(ReleaseSharedMeshData, SharedMeshData, kGfxCmdReleaseSharedMeshData)
MOXEL_CLIENT_RELEASE(ReleaseSharedTextureData, SharedTextureData, kGfxCmdReleaseSharedTextureData)
MOXEL_CLIENT_RELEASE(ReleaseRefCountedObject, GfxRefCountedObject, kGfxCmdReleaseRefCountedObject)
#undef MOXEL_CLIENT_RELEASE

GpuSkinningInfo* GfxDeviceClient::CreateGpuSkinningInfo()
{
    auto* record = MOXEL_NEW(ClientGpuSkinningInfo, kMemGfxThread);
    if (record == nullptr)
        return nullptr;
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCreateGpuSkinningInfo), static_cast<const void*>(record));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        record->real.store(DirectDevice()->CreateGpuSkinningInfo(), std::memory_order_release);
    return reinterpret_cast<GpuSkinningInfo*>(record);
}

void GfxDeviceClient::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    if (info == nullptr)
        return;
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDeleteGpuSkinningInfo), static_cast<const void*>(info));
        Submit();
        return;
    }
    if (GpuSkinningInfo* real = RealSkinning(info); real != nullptr && DirectDevice() != nullptr)
        DirectDevice()->DeleteGpuSkinningInfo(real);
    ClientGpuSkinningInfo* record = AsClientSkinning(info);
    MOXEL_DELETE(record, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinBonePoses(GpuSkinningInfo* info, SkinMeshJobInfo* job)
{
    if (info == nullptr)
        return;
    // The pose source is the caller's, kept until its skinning job's release.
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdUpdateSkinBonePoses), static_cast<const void*>(info),
                   static_cast<const void*>(job));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->UpdateSkinBonePoses(RealSkinning(info), job);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, std::uint32_t channelMask,
                                bool flushNow)
{
    if (!ToStreamThreaded())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SkinOnGPU(VertexStreamSource{RealBuffer(source.buffer), source.stride},
                                      RealBuffer(skinStream), RealSkinning(info), RealBuffer(destination),
                                      vertexCount, bonesPerVertex, channelMask, flushNow);
        return;
    }
    const SkinRecord record{source.buffer, source.stride, skinStream, info, destination,
                            std::uint32_t(vertexCount), std::uint32_t(bonesPerVertex), channelMask,
                            std::uint8_t(flushNow ? 1 : 0)};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdSkinOnGPU);
    writer.WriteRecord(&record, sizeof(record), 8);
    Submit();
}

// Shared data blocks hold a snapshot of a render surface's description with the surface itself
// and a value; they stay on the client's side.
void* GfxDeviceClient::CreateSharedDataBlock()
{
    auto* block = MOXEL_NEW(ClientRenderSurface, kMemGfxDevice);
    if (block == nullptr)
        return nullptr;
    block->common.samples = 1;
    block->common.dimension = 2;
    return block;
}

void GfxDeviceClient::SetSharedDataBlock(void*& destination, const void* source, int size)
{
    auto* block = static_cast<ClientRenderSurface*>(destination);
    if (block == nullptr)
        return;
    const auto* surface = static_cast<const RenderSurface*>(source);
    if (surface != nullptr)
        block->common = *surface;
    block->real.store(const_cast<RenderSurface*>(surface), std::memory_order_relaxed);
    block->extra = size;
    block->state = 0;
}

void GfxDeviceClient::ReleaseSharedDataBlock(void*& block)
{
    auto* record = static_cast<ClientRenderSurface*>(block);
    if (record != nullptr)
        MOXEL_DELETE(record, kMemGfxDevice);
    block = nullptr;
}

void RealGeometryJobBuffers(GeometryJobRequest* requests, int count)
{
    for (int i = 0; i < count; ++i)
    {
        requests[i].vertexBuffer = RealBuffer(requests[i].vertexBuffer);
        requests[i].indexBuffer = RealBuffer(requests[i].indexBuffer);
    }
}
