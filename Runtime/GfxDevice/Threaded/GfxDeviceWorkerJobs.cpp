// The worker's side of geometry jobs, indirect draws, shared-data releases and GPU skinning: jobs
// are scheduled on the real device with the real buffers of the client's records, and a dynamic
// schedule's real chunk is remembered under the client's chunk handle for the draw that follows.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ChainedCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

bool GfxDeviceWorker::RunJobCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdSwitchToJobStream:
    {
        // A job's stream is entered from the main stream only, one at a time.
        ThreadedByteStream* stream = nullptr;
        ReadItem(reader, stream);
        auto* chained = dynamic_cast<ChainedCommandStream*>(stream);
        if (chained == nullptr || m_JobReader != nullptr || m_Depth != 0)
            return false;
        m_MainReader.Release();
        m_JobReader =
            MOXEL_NEW(ThreadedStreamReader, kMemGfxThread, *chained, ChainedCommandStream::GetInlineLimit(), false);
        m_Reader = m_JobReader;
        return true;
    }
    case kGfxCmdEndJobStream:
    {
        GfxDeviceClient* client = nullptr;
        ReadItem(reader, client);
        if (m_JobReader == nullptr || m_Depth != 0 || client == nullptr || client->GetJobStream() == nullptr ||
            &m_JobReader->GetStream() != client->GetJobStream())
            return false;
        m_JobReader->FreeLargeData();
        MOXEL_DELETE(m_JobReader, kMemGfxThread);
        m_JobReader = nullptr;
        m_Reader = &m_MainReader;
        ReleaseGraphicsJobClient(client);
        return true;
    }
    case kGfxCmdJumpToNextChunk:
    {
        // Only a job's chained stream jumps; anywhere else the command cannot be read.
        auto* chained = dynamic_cast<ChainedCommandStream*>(&reader.GetStream());
        return chained != nullptr && chained->FollowJump();
    }
    case kGfxCmdDrawBuffersIndirect:
    {
        const auto* stored = static_cast<const IndirectDrawRecord*>(reader.ReadRecord(sizeof(IndirectDrawRecord), 8));
        if (stored == nullptr || stored->streamCount < 0 || stored->streamCount > kMaxVertexStreamSources)
            return false;
        const IndirectDrawRecord record = *stored;
        struct StreamEntry
        {
            GfxBuffer* buffer;
            std::uint32_t stride;
            std::uint32_t padding;
        };
        VertexStreamSource streams[kMaxVertexStreamSources] = {};
        if (record.streamCount > 0)
        {
            const auto* entries = static_cast<const StreamEntry*>(
                reader.ReadRecord(std::uint32_t(record.streamCount * sizeof(StreamEntry)), 8));
            for (int i = 0; entries != nullptr && i < record.streamCount; ++i)
                streams[i] = VertexStreamSource{RealBuffer(entries[i].buffer), entries[i].stride};
        }
        auto* indexBuffer = static_cast<GfxBuffer*>(const_cast<void*>(record.indexBuffer));
        auto* declaration = static_cast<VertexDeclaration*>(const_cast<void*>(record.declaration));
        real.DrawBuffersIndirect(RealBuffer(indexBuffer), streams, record.streamCount,
                                 ResolveClientDeclaration(real, declaration), record.channelMask, record.topology,
                                 ComputeBufferID(record.arguments), record.argumentsOffset);
        reader.Release();
        return true;
    }
    case kGfxCmdDrawIndexedNullGeometryIndirect:
    {
        std::int32_t topology = 0, arguments = 0;
        GfxBuffer* indices = nullptr;
        std::uint32_t offset = 0;
        ReadItems(reader, topology, indices, arguments, offset);
        real.DrawIndexedNullGeometryIndirect(GfxPrimitiveType(topology), RealBuffer(indices),
                                             ComputeBufferID(arguments), offset);
        return true;
    }
    case kGfxCmdScheduleGeometryJobs:
    {
        const void* function = nullptr;
        std::int32_t count = 0;
        ReadItems(reader, function, count);
        if (count <= 0 || count > kMaxGeometryJobRequests)
            return false;
        const void* stored = reader.ReadRecord(std::uint32_t(count * sizeof(GeometryJobRequest)), 8);
        dynamic_array<GeometryJobRequest> requests(kMemTempAlloc);
        if (stored == nullptr || !requests.assign(static_cast<const GeometryJobRequest*>(stored),
                                                  static_cast<const GeometryJobRequest*>(stored) + count))
            return false;
        RealGeometryJobBuffers(requests.data(), count);
        real.ScheduleGeometryJobs(reinterpret_cast<GeometryJobFunc>(const_cast<void*>(function)), requests.data(),
                                  count);
        reader.Release();
        return true;
    }
    case kGfxCmdScheduleDynamicGeometryJobs:
    {
        const void* function = nullptr;
        const void* combine = nullptr;
        const void* finish = nullptr;
        std::int32_t count = 0, topology = 0;
        void* jobData = nullptr;
        ReadItems(reader, function, combine, finish, count, jobData, topology);
        const auto* stored = static_cast<const DynamicGeometryChunk*>(reader.ReadRecord(sizeof(DynamicGeometryChunk), 8));
        if (stored == nullptr || count < 0)
            return false;
        const std::int32_t clientIndex = stored->index;
        DynamicGeometryChunk chunk;
        real.ScheduleDynamicGeometryJobs(reinterpret_cast<DynamicGeometryJobFunc>(const_cast<void*>(function)),
                                         reinterpret_cast<DynamicGeometryCombineFunc>(const_cast<void*>(combine)),
                                         reinterpret_cast<DynamicGeometryFinishFunc>(const_cast<void*>(finish)),
                                         jobData, std::uint32_t(count), topology, &chunk);
        if (chunk.index != -1)
            m_GeometryChunks.push_back(GeometryChunkPair{clientIndex, chunk});
        reader.Release();
        return true;
    }
    case kGfxCmdEndGeometryJob:
    {
        std::int32_t index = 0;
        ReadItem(reader, index);
        real.EndGeometryJob(std::uint32_t(index) & kGeometryJobRecordMask);
        return true;
    }
    case kGfxCmdEndAllGeometryJobs:
        real.EndAllGeometryJobs();
        reader.Release();
        return true;
    case kGfxCmdReleaseSharedMeshData:
    {
        SharedMeshData* data = nullptr;
        ReadItem(reader, data);
        real.ReleaseSharedMeshData(data);
        return true;
    }
    case kGfxCmdReleaseSharedTextureData:
    {
        SharedTextureData* data = nullptr;
        ReadItem(reader, data);
        real.ReleaseSharedTextureData(data);
        return true;
    }
    case kGfxCmdReleaseRefCountedObject:
    {
        GfxRefCountedObject* object = nullptr;
        ReadItem(reader, object);
        real.ReleaseRefCountedObject(object);
        return true;
    }
    case kGfxCmdCreateGpuSkinningInfo:
    {
        GpuSkinningInfo* info = nullptr;
        ReadItem(reader, info);
        if (info == nullptr)
            return false;
        AsClientSkinning(info)->real.store(real.CreateGpuSkinningInfo(), std::memory_order_release);
        return true;
    }
    case kGfxCmdDeleteGpuSkinningInfo:
    {
        GpuSkinningInfo* info = nullptr;
        ReadItem(reader, info);
        if (info == nullptr)
            return false;
        if (GpuSkinningInfo* skinning = RealSkinning(info))
            real.DeleteGpuSkinningInfo(skinning);
        ClientGpuSkinningInfo* record = AsClientSkinning(info);
        MOXEL_DELETE(record, kMemGfxThread);
        return true;
    }
    case kGfxCmdUpdateSkinBonePoses:
    {
        GpuSkinningInfo* info = nullptr;
        SkinMeshJobInfo* job = nullptr;
        ReadItems(reader, info, job);
        real.UpdateSkinBonePoses(RealSkinning(info), job);
        return true;
    }
    case kGfxCmdSkinOnGPU:
    {
        const auto* stored = static_cast<const SkinRecord*>(reader.ReadRecord(sizeof(SkinRecord), 8));
        if (stored == nullptr)
            return false;
        const SkinRecord record = *stored;
        auto buffer = [](const void* client) { return RealBuffer(static_cast<GfxBuffer*>(const_cast<void*>(client))); };
        const VertexStreamSource source{buffer(record.sourceBuffer), std::uint32_t(record.sourceStride)};
        real.SkinOnGPU(source, buffer(record.skinStream),
                       RealSkinning(static_cast<GpuSkinningInfo*>(const_cast<void*>(record.info))),
                       buffer(record.destination), int(record.vertexCount), int(record.bonesPerVertex),
                       record.channelMask, record.flushNow != 0);
        reader.Release();
        return true;
    }
    default:
        return false;
    }
}
