#pragma once
// CPU skinning: SkinMeshJobInfo is the one block a skinned renderer fills per skinning (source
// vertices of the mesh's skinning stream, per-vertex influences, bone matrices, blend-shape
// weights) and hands to a job (SkinMeshJob) or to the device's skinning. The block is counted: it
// starts with one reference, the job drops one when releaseAfterRun is set, and the last release
// waits for the fence and drops the block's reference on the mesh's shared data. The job writes
// only its destination, so jobs of different renderers run in parallel while the main thread edits
// the mesh (it then unshares its data). Bone indices not below boneCount, and strides or offsets
// that do not fit one 48-byte vertex, are refused with an error and nothing written.

#include <atomic>
#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;

// The largest source and destination vertex: a position, a normal and a 16-byte tangent.
constexpr std::uint32_t kMaxSkinnedVertexStride = 48;

struct SkinMeshJobInfo
{
    // When set at job start it replaces destination (a buffer the renderer mapped).
    void* mappedDestination;
    // 1, 2 or 4: the kernel family and the influence records (int32, BoneWeights2, BoneWeights4).
    std::int32_t bonesPerVertex;
    const void* influences;
    // 0: no skinning (blend shapes only, or a copy).
    std::int32_t boneCount;
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::int32_t sourceStride;
    std::int32_t destinationStride;
    std::int32_t normalOffset;
    std::int32_t tangentOffset;
    std::uint8_t hasNormals;
    // Only together with hasNormals.
    std::uint8_t hasTangents;
    std::uint8_t releaseAfterRun;
    std::int32_t vertexCount;
    // 16-byte aligned, after the header; null without matrices.
    Matrix4x4f* boneMatrices;
    std::int32_t matrixCount;
    float* blendWeights;
    std::int32_t blendWeightCount;
    const BlendShapeData* blendShapes;
    // Work that must finish before the job reads its inputs (the matrices, say).
    JobFence fence;
    // A reference on the mesh's shared data, dropped with the block.
    SharedMeshData* meshData;
    std::atomic<std::int32_t> refCount;

    // A zeroed block with room for boneCount matrices (one without bones when
    // oneMatrixWithoutBones) and blendWeightCount weights; null without memory.
    static SkinMeshJobInfo* Create(std::int32_t boneCount, std::int32_t blendWeightCount, bool oneMatrixWithoutBones);
    // Drops a reference; the last one waits for the fence, releases meshData and frees the block.
    static void Release(SkinMeshJobInfo* info);
    void ReleaseResources();
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }

    // The job body: waits for the fence, applies the blend shapes into a work copy when weights are
    // given, then skins (or copies, rotating positions by the one matrix when there are no bones).
    void Execute();
};

// The job function a renderer schedules with the block as user data.
void SkinMeshJob(void* info);

// The nine kernels: the first count vertices of source (stride bytes apart) skinned into
// destination. Each reads and writes 16 bytes at the position (and normal, tangent) of a vertex and
// leaves the other bytes of the destination vertex alone; the last vertex goes through a 48-byte
// local copy, so no access passes the end of either array.
struct SkinKernelArguments
{
    const std::uint8_t* source;
    std::uint32_t count;
    std::uint32_t normalOffset;
    std::uint32_t tangentOffset;
    std::uint32_t sourceStride;
    std::uint8_t* destination;
    std::uint32_t destinationStride;
    const Matrix4x4f* boneMatrices;
    const void* influences;
};

void SkinPosition1Bone(const SkinKernelArguments& args);
void SkinPosition2Bones(const SkinKernelArguments& args);
void SkinPosition4Bones(const SkinKernelArguments& args);
void SkinPositionNormal1Bone(const SkinKernelArguments& args);
void SkinPositionNormal2Bones(const SkinKernelArguments& args);
void SkinPositionNormal4Bones(const SkinKernelArguments& args);
void SkinPositionNormalTangent1Bone(const SkinKernelArguments& args);
void SkinPositionNormalTangent2Bones(const SkinKernelArguments& args);
void SkinPositionNormalTangent4Bones(const SkinKernelArguments& args);
