#pragma once
// GPU skinning on OpenGL by transform feedback: a generated vertex program blends up to four bone
// matrices per vertex of a source stream and captures position, normal and tangent into a
// destination buffer with rasterization off. The record of a skinned mesh (GpuSkinningInfoGLES)
// keeps its bone matrices in one of three storages: a uniform array, a uniform buffer or a float
// texture, whichever holds the rounded bone count on the device. Skinning requests are queued and
// run in batches ordered by program. Programs, the shared fragment shader and the queue are
// process-wide; everything runs on the thread that owns the context.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

class DataBufferGLES;
class GfxBuffer;
class GfxDeviceGLES;
class Matrix4x4f;
struct VertexStreamSource;

enum GpuSkinningStorageKind : std::int32_t
{
    kGpuSkinningUniformArray = 0,
    kGpuSkinningUniformBuffer = 1,
    kGpuSkinningTexture = 2,
};

// The bone matrices in GPU-readable form: bone i is floats 12i to 12i+11, the first three rows of
// its matrix.
class GpuSkinningBoneStorage
{
public:
    explicit GpuSkinningBoneStorage(GfxDeviceGLES& device, GpuSkinningStorageKind kind)
        : m_Device(device), m_Kind(kind)
    {
    }
    virtual ~GpuSkinningBoneStorage() = default;
    GpuSkinningBoneStorage(const GpuSkinningBoneStorage&) = delete;
    GpuSkinningBoneStorage& operator=(const GpuSkinningBoneStorage&) = delete;

    // CPU memory for floatCount floats; null when none could be had.
    virtual float* Lock(std::size_t floatCount) = 0;
    // Makes the written floats visible to the GPU.
    virtual void Unlock() = 0;
    // Binds the matrices for the next transform-feedback draw.
    virtual void Bind(GLint boneLocation) = 0;
    // Once after each transform-feedback draw that used this storage.
    virtual void AfterDraw() = 0;
    virtual bool CanHold(std::uint32_t boneCount) const = 0;

    GpuSkinningStorageKind GetKind() const { return m_Kind; }

    // Whether a storage of that kind can hold that many bones on the device.
    static bool KindCanHold(GpuSkinningStorageKind kind, std::uint32_t boneCount);

protected:
    GfxDeviceGLES& m_Device;
    GpuSkinningStorageKind m_Kind;
};

class GpuSkinningInfoGLES : public GpuSkinningInfo
{
public:
    explicit GpuSkinningInfoGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~GpuSkinningInfoGLES() override;
    GpuSkinningInfoGLES(const GpuSkinningInfoGLES&) = delete;
    GpuSkinningInfoGLES& operator=(const GpuSkinningInfoGLES&) = delete;

    std::uint32_t GetBoneCapacity() const override { return m_BoneCapacity; }
    // Uploads boneCount column-major matrices; the capacity becomes boneCount rounded up to a
    // multiple of 8, and the storage is replaced only when it cannot hold the new capacity.
    void SetBoneMatrices(const Matrix4x4f* matrices, std::uint32_t boneCount);
    GpuSkinningBoneStorage* GetStorage() const { return m_Storage; }

private:
    GfxDeviceGLES& m_Device;
    std::uint32_t m_BoneCapacity = 0;
    GpuSkinningBoneStorage* m_Storage = nullptr;
};

namespace TransformFeedbackSkinning
{
// Whether the OpenGL device offers GPU skinning (GfxDevice::CreateGpuSkinningInfo gives records);
// the capability detection turns it off, so renderers skin on the CPU.
void SetOffered(bool offered);
bool IsOffered();
// Queues the skinning of vertexCount vertices of the source stream (float3 position, then a float3
// normal and a float4 tangent where the channel mask has bits 1 and 7) with 1, 2 or 4 bones per
// vertex from the skin stream (per vertex: 1 bone one 32-bit index; 2 or 4 bones that many float
// weights, then as many 32-bit indices) into the destination, tightly interleaved; flushNow runs
// the queue. Refused, logged, without bone matrices or with another bone count.
void SkinOnGPU(GfxDeviceGLES& device, const VertexStreamSource& source, GfxBuffer* skinStream,
               GpuSkinningInfoGLES* info, GfxBuffer* destination, int vertexCount, int bonesPerVertex,
               std::uint32_t channelMask, bool flushNow);
// Runs and empties the queue, in ascending program name and queue order within a program.
void FlushDeferred(GfxDeviceGLES& device);
bool HasQueuedWork();
// Deletes every cached program and vertex shader and the shared fragment shader; the queue is
// left alone.
void ReleaseShaders(CallLayerGLES& layer);
// The programs gone with a lost context: forgotten without GL calls.
void ForgetShaders();
std::size_t GetProgramCount();
core::string GenerateVertexShaderSource(std::uint32_t channelMask, int bonesPerVertex, std::uint32_t boneCapacity,
                                        int storageKind, bool isES);
core::string GenerateFragmentShaderSource(bool isES);
// The program cache key of a request.
std::uint64_t ProgramKey(std::uint32_t channelMask, int bonesPerVertex, int storageKind,
                         std::uint32_t boneCapacity);
} // namespace TransformFeedbackSkinning
