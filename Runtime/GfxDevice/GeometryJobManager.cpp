#include "Runtime/GfxDevice/GeometryJobManager.h"

#include <numeric>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kRecordIndexMask = 0xFFFFFF;
constexpr std::size_t kInitialRecords = 128;
constexpr int kMaxJobsPerBatch = 64;

std::uint64_t RoundUp(std::uint64_t value, std::uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The stride the shared chunk is handed out in: a multiple of every descriptor's stride, so each
// part starts on a whole vertex of its own. 0 when the descriptors need none, or (reported) when
// they cannot share one chunk.
std::uint32_t CommonStride(const DynamicGeometryJobDesc* descs, std::uint32_t count)
{
    std::uint64_t stride = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (descs[i].vertexCount == 0)
            continue;
        if (descs[i].stride == 0)
        {
            ErrorString("Dynamic geometry job with vertices of 0 bytes; no geometry is written");
            return 0;
        }
        stride = stride == 0 ? descs[i].stride : std::lcm(stride, std::uint64_t{descs[i].stride});
        if (stride > kMaxDynamicGeometryStride)
        {
            ErrorString(FormatString("Dynamic geometry jobs need a common vertex stride above %u bytes; no geometry "
                                     "is written",
                                     kMaxDynamicGeometryStride)
                            .c_str());
            return 0;
        }
    }
    return static_cast<std::uint32_t>(stride);
}
} // namespace

GeometryJobManager::GeometryJobManager(MemLabelIdentifier label) : m_Records(label) {}

bool GeometryJobManager::GrowRecords(std::size_t count)
{
    if (m_Records.capacity() < kInitialRecords && !m_Records.reserve(kInitialRecords))
        return false;
    if (count > m_Records.size())
        return m_Records.resize(count, Record{nullptr, nullptr, 0, 0, JobFence()});
    return true;
}

void GeometryJobManager::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc,
                                              const GeometryJobRequest* requests, int count)
{
    // All records first: the dispatcher keeps the fences where it was given them.
    std::size_t needed = 0;
    for (int r = 0; r < count; ++r)
        needed = std::max<std::size_t>(needed, (requests[r].fence & kRecordIndexMask) + 1u);
    if (!GrowRecords(needed))
        return;
    JobBatchDispatcher dispatcher(0, kMaxJobsPerBatch);
    for (int r = 0; r < count; ++r)
    {
        const GeometryJobRequest& request = requests[r];
        Record& record = m_Records[request.fence & kRecordIndexMask];
        GeometryJobOutput& output = *request.output;
        output = GeometryJobOutput{nullptr, nullptr, request.vertexSize, request.indexSize};
        if (request.vertexBuffer != nullptr)
        {
            output.vertices = device.BeginBufferWrite(request.vertexBuffer, request.vertexOffset, request.vertexSize);
            if (output.vertices != nullptr)
            {
                record.vertexBuffer = request.vertexBuffer;
                record.vertexBytes = request.vertexSize;
            }
        }
        if (request.indexBuffer != nullptr)
        {
            output.indices = device.BeginBufferWrite(request.indexBuffer, request.indexOffset, request.indexSize);
            if (output.indices != nullptr)
            {
                record.indexBuffer = request.indexBuffer;
                record.indexBytes = request.indexSize;
            }
        }
        dispatcher.ScheduleJobDepends(record.fence, jobFunc, request.output);
    }
    dispatcher.KickJobs();
}

void GeometryJobManager::EndRecord(GfxDevice& device, Record& record)
{
    // The job is waited for even when nothing was mapped: it may still read its output record.
    if (record.fence.group != nullptr)
        SyncJobFence(record.fence);
    if (record.vertexBuffer != nullptr)
        device.EndBufferWrite(record.vertexBuffer, record.vertexBytes);
    if (record.indexBuffer != nullptr)
        device.EndBufferWrite(record.indexBuffer, record.indexBytes);
    record.vertexBuffer = nullptr;
    record.indexBuffer = nullptr;
}

void GeometryJobManager::EndGeometryJob(GfxDevice& device, std::uint32_t fence)
{
    const std::size_t index = fence & kRecordIndexMask;
    if (index < m_Records.size())
        EndRecord(device, m_Records[index]);
}

void GeometryJobManager::EndAllGeometryJobs(GfxDevice& device)
{
    for (Record& record : m_Records)
        EndRecord(device, record);
}

JobFence GeometryJobManager::ScheduleDynamicGeometryJobs(GfxDevice& device, DynamicGeometryJobFunc jobFunc,
                                                         DynamicGeometryCombineFunc combine,
                                                         DynamicGeometryFinishFunc finish, void* jobData,
                                                         std::uint32_t count, int topology,
                                                         DynamicGeometryChunk* chunk)
{
    FinishDynamicGeometryChunk(device);
    DynamicGeometryJobDesc* descs = *static_cast<DynamicGeometryJobDesc**>(jobData);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        descs[i].vertices = nullptr;
        descs[i].indices = nullptr;
    }

    const std::uint32_t stride = CommonStride(descs, count);
    std::uint64_t vertexBytes = 0;
    std::uint64_t indexCount = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (descs[i].vertexCount != 0 && stride != 0)
            vertexBytes = RoundUp(vertexBytes, descs[i].stride) + std::uint64_t{descs[i].vertexCount} * descs[i].stride;
        indexCount += descs[i].indexCount;
    }
    const std::uint64_t vertexCount = stride != 0 ? (vertexBytes + stride - 1) / stride : 0;
    DynamicGeometryChunk local;
    DynamicGeometryChunk& target = chunk != nullptr ? *chunk : local;
    bool hasMemory = false;
    const bool fits = vertexCount <= UINT32_MAX && indexCount <= UINT32_MAX && (stride != 0 || vertexBytes == 0);
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (fits && (vertexCount != 0 || indexCount != 0) && buffer != nullptr)
        hasMemory = buffer->GetChunk(stride, static_cast<std::uint32_t>(vertexCount),
                                     static_cast<std::uint32_t>(indexCount), topology, target);
    else if (!fits)
        ErrorString("Dynamic geometry jobs ask for more geometry than one chunk holds; no geometry is written");

    if (hasMemory)
    {
        std::uint64_t byteOffset = 0;
        std::uint64_t indexOffset = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (descs[i].vertexCount != 0 && target.vertices != nullptr)
            {
                byteOffset = RoundUp(byteOffset, descs[i].stride);
                descs[i].vertices = static_cast<std::uint8_t*>(target.vertices) + byteOffset;
                byteOffset += std::uint64_t{descs[i].vertexCount} * descs[i].stride;
            }
            if (descs[i].indexCount != 0 && target.indices != nullptr)
                descs[i].indices = target.indices + indexOffset;
            indexOffset += descs[i].indexCount;
        }
    }

    JobFence fence;
    if (count == 0)
    {
        // No job runs, so the combine step that frees the job data runs here.
        if (combine != nullptr)
            combine(jobData);
    }
    else
        JobFence::ScheduleJobForEachDepends(fence, jobFunc, jobData, static_cast<int>(count), combine, JobFence(),
                                            kJobScheduleNoDefaultDependency);

    if (hasMemory)
    {
        const bool native = device.IsNativeGraphicsJobs();
        if (native)
            m_Mutex.Lock();
        m_Pending.chunk = target;
        m_Pending.vertexCount = static_cast<std::uint32_t>(vertexCount);
        m_Pending.indexCount = static_cast<std::uint32_t>(indexCount);
        m_Pending.sequence = m_Scheduled + 1;
        m_Pending.device = &device;
        ++m_Scheduled;
        if (native)
        {
            JobFence::ScheduleJobDepends(m_Pending.fence, &ReleaseDynamicGeometryChunkJob, this, fence,
                                         kJobScheduleNoDefaultDependency);
            m_Mutex.Unlock();
        }
        else
            m_Pending.fence = fence;
    }
    if (finish != nullptr)
        finish(fence, jobData);
    return fence;
}

void GeometryJobManager::ReleasePendingChunk()
{
    DynamicGeometryBuffer* buffer = m_Pending.device != nullptr ? m_Pending.device->GetDynamicGeometryBuffer() : nullptr;
    // A chunk of an earlier frame is gone with its frame.
    if (buffer != nullptr && buffer->IsChunkValid(m_Pending.chunk))
        buffer->ReleaseChunk(m_Pending.chunk, m_Pending.vertexCount, m_Pending.indexCount);
}

void GeometryJobManager::ReleaseDynamicGeometryChunkJob(void* manager)
{
    GeometryJobManager& self = *static_cast<GeometryJobManager*>(manager);
    Mutex::AutoLock lock(self.m_Mutex);
    self.ReleasePendingChunk();
}

void GeometryJobManager::FinishDynamicGeometryChunk(GfxDevice& device)
{
    if (device.IsNativeGraphicsJobs())
    {
        m_Mutex.Lock();
        if (m_Finished != m_Scheduled)
        {
            JobFence fence = m_Pending.fence;
            const std::uint32_t sequence = m_Pending.sequence;
            m_Mutex.Unlock();
            WaitForJobFence(fence);
            m_Mutex.Lock();
            // A later finisher may have counted it already, or a newer chunk may be pending.
            if (m_Finished != m_Scheduled && sequence == m_Scheduled)
            {
                ++m_Finished;
                ClearJobFence(m_Pending.fence);
                m_Pending.chunk = DynamicGeometryChunk();
            }
        }
        m_Mutex.Unlock();
        return;
    }
    if (m_Finished == m_Scheduled)
        return;
    SyncJobFence(m_Pending.fence);
    ReleasePendingChunk();
    ++m_Finished;
    m_Pending.chunk = DynamicGeometryChunk();
}
