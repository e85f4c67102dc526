#include "Runtime/Renderers/LineGeometryJobs.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/RobustAffineInverse.h"
#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineParameters.h"

LineRendererCameraCache::LineRendererCameraCache()
{
    worldToCamera.SetZero();
    worldToClip.SetZero();
}

namespace
{
bool SameBits(const void* a, const void* b, std::size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

// Geometry built for this camera state in the current frame is still in its chunk.
bool IsGeometryCurrent(const DynamicGeometryBuffer* buffer, const LineRendererCameraCache& cache,
                       const LineCameraState& camera)
{
    return buffer != nullptr && buffer->IsChunkValid(cache.chunk) && cache.cullingMask == camera.cullingMask &&
           SameBits(cache.worldToCamera.GetPtr(), camera.worldToCamera.GetPtr(), sizeof(Matrix4x4f)) &&
           SameBits(cache.worldToClip.GetPtr(), camera.worldToClip.GetPtr(), sizeof(Matrix4x4f));
}

// A line aligned to its transform faces a substitute camera on the transform's axes, placed
// beyond the line's bounds along Z.
void SubstituteCamera(const LineGeometrySource& line, Matrix4x4f& objectToCamera, Matrix4x4f& cameraToWorld)
{
    const Matrix4x4f& w = line.worldMatrix;
    cameraToWorld.SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            cameraToWorld.Get(row, column) = w.Get(row, column);
    const float distance =
        1.0f + std::max(line.worldExtents.x, std::max(line.worldExtents.y, line.worldExtents.z));
    for (int row = 0; row < 3; ++row)
        cameraToWorld.Get(row, 3) = distance * w.Get(row, 2);
    objectToCamera = InvertAffineRobust(cameraToWorld);
}
} // namespace

std::uint32_t PrepareLineGeometryForCamera(GfxDevice& device, LineGeometrySource* const* lines, std::uint64_t count,
                                           const LineCameraState& camera)
{
    if (count == 0)
        return 0;
    LineGeometryJobData* data = nullptr;
    BatchAllocator batch;
    batch.Allocate(data, 1);
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineGeometryJobData, descs)), 0,
                        sizeof(DynamicGeometryJobDesc), count, alignof(DynamicGeometryJobDesc));
    batch.AllocateField(reinterpret_cast<void*>(offsetof(LineGeometryJobData, records)), 0, sizeof(LineJobRecord),
                        count, 16);
    if (!batch.Commit(kMemTempJobAlloc))
        return 0;

    Matrix4x4f cameraToWorld;
    InvertMatrix3DAffine(camera.worldToCamera, cameraToWorld);
    const DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    // The caches of the lines that get a job; each gets the call's chunk handle.
    dynamic_array<LineRendererCameraCache*> scheduled(kMemTempAlloc);
    if (!scheduled.reserve(count))
    {
        MOXEL_FREE(kMemTempJobAlloc, data);
        return 0;
    }
    std::uint64_t byteEnd = 0;
    std::uint32_t jobs = 0;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        LineGeometrySource& line = *lines[i];
        LineRendererCameraCache& cache = *line.cache;
        if (IsGeometryCurrent(buffer, cache, camera))
            continue;
        const std::uint64_t positionCount = line.positions->positions.size();
        if (positionCount < 2)
            continue;
        const LineParameters& parameters = *line.parameters;
        const std::uint64_t vertexCount = CalculateLineVertexCount(
            positionCount, parameters.numCornerVertices, parameters.numCapVertices, line.loop);
        const std::uint32_t stride = parameters.generateLightingData ? kLineLitVertexStride : kLineVertexStride;
        const std::uint64_t offset = (byteEnd + stride - 1) / stride * stride;
        // A chunk counts its bytes in 32 bits: a line beyond that would under-reserve the chunk.
        if (positionCount + 1 > UINT32_MAX || offset + vertexCount * stride > UINT32_MAX)
            continue;

        line.positions->AddRef();
        line.parameters->AddRef();
        LineJobRecord& record = data->records[jobs];
        record.parameters = line.parameters;
        record.positions = line.positions;
        record.pointCount = static_cast<std::uint32_t>(positionCount + (line.loop ? 1 : 0));
        record.loop = line.loop ? 1 : 0;
        if (parameters.alignment == 0)
        {
            record.objectToCamera = camera.worldToCamera;
            record.cameraToWorld = cameraToWorld;
        }
        else
            SubstituteCamera(line, record.objectToCamera, record.cameraToWorld);
        if (!line.useWorldSpace)
        {
            Matrix4x4f objectToCamera;
            MultiplyMatrices4x4(record.objectToCamera, line.worldMatrix, objectToCamera);
            record.objectToCamera = objectToCamera;
        }

        DynamicGeometryJobDesc& desc = data->descs[jobs];
        desc.vertices = nullptr;
        desc.indices = nullptr;
        desc.vertexCount = static_cast<std::uint32_t>(vertexCount);
        desc.indexCount = 0;
        desc.stride = stride;
        // The device places each job's vertices by the same rule.
        byteEnd = offset + vertexCount * stride;

        cache.byteOffset = static_cast<std::uint32_t>(offset);
        cache.worldToCamera = camera.worldToCamera;
        cache.worldToClip = camera.worldToClip;
        cache.cullingMask = camera.cullingMask;
        cache.litLayout = stride == kLineLitVertexStride ? 1 : 0;
        scheduled.push_back(&cache);
        ++jobs;
    }
    if (jobs == 0)
    {
        MOXEL_FREE(kMemTempJobAlloc, data);
        return 0;
    }
    DynamicGeometryChunk chunk;
    device.ScheduleDynamicGeometryJobs(&BuildLineGeometryJob, &FreeLineGeometryJobData, nullptr, data, jobs,
                                       kPrimitiveTriangleStrip, &chunk);
    for (LineRendererCameraCache* cache : scheduled)
        cache->chunk = chunk;
    return jobs;
}

void BuildLineGeometryJob(void* jobData, unsigned index)
{
    LineGeometryJobData& data = *static_cast<LineGeometryJobData*>(jobData);
    const DynamicGeometryJobDesc& desc = data.descs[index];
    LineJobRecord& record = data.records[index];
    if (desc.vertices != nullptr)
        BuildLineGeometry(desc.vertices, record.parameters, record.objectToCamera, record.cameraToWorld,
                          record.positions->positions.data(), static_cast<std::int32_t>(record.pointCount),
                          record.loop != 0);
    record.positions->Release();
    record.parameters->Release();
}

void FreeLineGeometryJobData(void* jobData)
{
    MOXEL_FREE(kMemTempJobAlloc, jobData);
}
