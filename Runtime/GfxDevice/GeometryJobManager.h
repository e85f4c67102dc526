#pragma once
// Geometry jobs: renderers that generate geometry every frame (particles, lines, trails, text,
// sprites) let job threads write it straight into GPU memory. Either into the caller's own
// buffers: the requested ranges are mapped for writing, one job per request fills them, and
// ending the job waits for it and unmaps. Or into the per-frame dynamic geometry buffer: one chunk
// big enough for all jobs of a schedule is shared out among them and released once they are done,
// by the next user of the manager (or, with native graphics jobs, by a job that follows them).
//
// Requests are named by geometry-job fences whose low 24 bits index the manager's records.
// Scheduling and ending run on the thread that owns the device; the jobs write only their own
// destinations.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/Mutex.h"

class GfxBuffer;
class GfxDevice;

// What a geometry job writes to: null destinations when a range could not be mapped.
struct GeometryJobOutput
{
    void* vertices;
    void* indices;
    std::uint32_t vertexBytes;
    std::uint32_t indexBytes;
};

// One geometry job of a schedule.
struct GeometryJobRequest
{
    std::uint32_t fence; // low 24 bits: the record index
    GeometryJobOutput* output;
    GfxBuffer* vertexBuffer; // null: none
    std::uint32_t vertexOffset;
    std::uint32_t vertexSize;
    GfxBuffer* indexBuffer;
    std::uint32_t indexOffset;
    std::uint32_t indexSize;
};

// One job of a dynamic schedule: the caller gives the counts and the stride, the manager the
// destinations (null for nothing to write, or when the dynamic buffer gave no memory). The job
// data handed to a dynamic schedule starts with a pointer to the array of these.
struct DynamicGeometryJobDesc
{
    void* vertices;
    std::uint16_t* indices;
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
    std::uint32_t stride; // bytes per vertex
};

using GeometryJobFunc = void (*)(void* output);
using DynamicGeometryJobFunc = void (*)(void* jobData, unsigned index);
using DynamicGeometryCombineFunc = void (*)(void* jobData);
using DynamicGeometryFinishFunc = void (*)(const JobFence& fence, void* jobData);

// The largest common vertex stride of one dynamic schedule.
constexpr std::uint32_t kMaxDynamicGeometryStride = 4096;

class GeometryJobManager
{
public:
    explicit GeometryJobManager(MemLabelIdentifier label);
    GeometryJobManager(const GeometryJobManager&) = delete;
    GeometryJobManager& operator=(const GeometryJobManager&) = delete;

    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc, const GeometryJobRequest* requests,
                              int count);
    // Waits for the job of the record and unmaps its buffers; a record never scheduled, or ended
    // already, does nothing.
    void EndGeometryJob(GfxDevice& device, std::uint32_t fence);
    void EndAllGeometryJobs(GfxDevice& device);

    // Schedules count jobs over the descriptors that jobData's first field points to (job i gets
    // jobData and i), then combine once after them; the chunk they share goes into *chunk. Finish
    // (when given) is called with the jobs' fence, which is returned.
    JobFence ScheduleDynamicGeometryJobs(GfxDevice& device, DynamicGeometryJobFunc jobFunc,
                                         DynamicGeometryCombineFunc combine, DynamicGeometryFinishFunc finish,
                                         void* jobData, std::uint32_t count, int topology,
                                         DynamicGeometryChunk* chunk);
    // Releases the chunk of the previous dynamic schedule once its jobs are done.
    void FinishDynamicGeometryChunk(GfxDevice& device);

private:
    struct Record
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        std::uint32_t vertexBytes;
        std::uint32_t indexBytes;
        JobFence fence;
    };
    // The chunk the last dynamic schedule wrote into, with the counts it is released with.
    struct PendingChunk
    {
        DynamicGeometryChunk chunk;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        JobFence fence;
        std::uint32_t sequence = 0;
        GfxDevice* device = nullptr;
    };
    static void ReleaseDynamicGeometryChunkJob(void* manager);
    bool GrowRecords(std::size_t count);
    void EndRecord(GfxDevice& device, Record& record);
    void ReleasePendingChunk();

    dynamic_array<Record> m_Records;
    Mutex m_Mutex;
    PendingChunk m_Pending;
    std::uint32_t m_Scheduled = 0;
    std::uint32_t m_Finished = 0;
};
