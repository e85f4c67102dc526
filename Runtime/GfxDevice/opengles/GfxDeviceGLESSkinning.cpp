// The OpenGL device's GPU skinning slots, over TransformFeedbackSkinning.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

GpuSkinningInfo* GfxDeviceGLES::CreateGpuSkinningInfo()
{
    if (!TransformFeedbackSkinning::IsOffered() || !m_Api.IsInitialized())
        return nullptr;
    return MOXEL_NEW(GpuSkinningInfoGLES, kMemGfxDevice, *this);
}

void GfxDeviceGLES::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    if (info == nullptr)
        return;
    // Queued work may still read the record's bones.
    if (TransformFeedbackSkinning::HasQueuedWork())
        TransformFeedbackSkinning::FlushDeferred(*this);
    MOXEL_DELETE(info, kMemGfxDevice);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                              GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                              std::uint32_t channelMask, bool flushNow)
{
    if (!m_Api.IsInitialized())
        return;
    TransformFeedbackSkinning::SkinOnGPU(*this, source, skinStream, static_cast<GpuSkinningInfoGLES*>(info),
                                         destination, vertexCount, bonesPerVertex, channelMask, flushNow);
}
