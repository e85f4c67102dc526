// The OpenGL device's frame-level slots that go beyond beginning and presenting a frame: flushing,
// stereo back buffers and the recovery of a lost context.

#include "Runtime/GfxDevice/opengles/GLContextRestore.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/MappedDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(kGLSubmitFlush);
}

void GfxDeviceGLES::SetStereoTarget(int eye)
{
    if (m_Api.gl.glDrawBuffer != nullptr)
        m_Api.gl.glDrawBuffer(eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT);
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    if (!RestoreGLContext(recreated))
        return false;
    if (recreated)
        RecreateContextResources();
    InvalidateState();
    // The back buffer takes the screen's size, which may have changed meanwhile.
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        UpdateBackBufferSize(*targets);
    return true;
}

void GfxDeviceGLES::RecreateContextResources()
{
    // The objects of the lost context are gone with it: every context's render targets forget
    // their framebuffers, the current context is selected again (its vertex array is made anew
    // when GL no longer knows it), the dynamic geometry buffer is made on its next use and the
    // buffer pool forgets the buffers it kept, none of which GL knows now.
    if (m_Registry != nullptr)
        m_Registry->ResetAll();
    if (const GLPlatformServices* services = GetGLPlatformServices())
        SetActiveContext(services->getCurrentContext());
    if (DynamicGeometryBuffer* geometry = GetDynamicGeometryBuffer())
        static_cast<MappedDynamicGeometryBuffer*>(geometry)->ForgetContextBuffers();
    DestroyDynamicGeometryBuffer();
    if (m_SharedCounters != nullptr)
    {
        m_SharedCounters->ForgetName();
        MOXEL_DELETE(m_SharedCounters, kMemGfxDevice);
        for (ComputeBufferID& owner : m_CounterSlotOwners)
            owner = 0;
    }
    if (m_BufferPool != nullptr)
        m_BufferPool->DiscardAll();
    // The skinning programs' names belong to the lost context; the new one may hand them out again,
    // so they are forgotten rather than deleted, and built anew on their next use.
    TransformFeedbackSkinning::ForgetShaders();
}
