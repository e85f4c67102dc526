#pragma once
// Line geometry per camera: before a camera draws its visible lines, each line whose geometry is
// not current for that camera gets a job that writes its strip straight into one chunk of the
// device's dynamic geometry buffer, shared by all lines of the call. Each line's camera cache then
// says which chunk holds its vertices, where, and for which camera state they were built; a line
// whose chunk is still valid this frame for the same state is not built again.
//
// Runs on the thread that renders the camera; the jobs run on job workers and read only their
// own record and the blocks they hold references on.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
struct LineParameters;
struct LinePositionsBlock;

// What the line's render node draws from.
struct LineRendererCameraCache
{
    DynamicGeometryChunk chunk;
    // Where the line's vertices start in the chunk.
    std::uint32_t byteOffset = 0;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    std::uint32_t cullingMask = 0;
    // 1 for the layout with lighting data.
    std::uint8_t litLayout = 0;

    LineRendererCameraCache();
};

// The camera state geometry is built for.
struct LineCameraState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    std::uint32_t cullingMask;
};

// A line renderer's part in the geometry jobs.
struct LineGeometrySource
{
    LinePositionsBlock* positions;
    LineParameters* parameters;
    bool useWorldSpace;
    bool loop;
    // The renderer's world matrix and world-bounds extents.
    Matrix4x4f worldMatrix;
    Vector3f worldExtents;
    LineRendererCameraCache* cache;
};

// One line's job.
struct LineJobRecord
{
    LineParameters* parameters;  // a reference held for the job
    LinePositionsBlock* positions; // a reference held for the job
    alignas(16) Matrix4x4f objectToCamera;
    Matrix4x4f cameraToWorld;
    std::uint32_t pointCount;
    std::uint8_t loop;
};

// One block for every line of a call; the device hands it to the clean-up after the last job.
struct LineGeometryJobData
{
    DynamicGeometryJobDesc* descs;
    LineJobRecord* records;
};

// Schedules the geometry of the lines that need it for the camera state on the device. Lines with
// fewer than two positions, and lines too large for one chunk, get no job and keep their cache.
// Returns the number of lines scheduled.
std::uint32_t PrepareLineGeometryForCamera(GfxDevice& device, LineGeometrySource* const* lines, std::uint64_t count,
                                           const LineCameraState& camera);

// The job function: builds line index of the call, then gives up its references.
void BuildLineGeometryJob(void* jobData, unsigned index);
// The clean-up after the last job: frees the call's block.
void FreeLineGeometryJobData(void* jobData);
