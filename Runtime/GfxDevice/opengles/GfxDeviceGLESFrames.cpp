// The OpenGL device's frame-level slots that go beyond beginning and presenting a frame: flushing,
// stereo back buffers and the recovery of a lost context.

#include "Runtime/GfxDevice/opengles/GLContextRestore.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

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
        targets->UpdateDefaultSurfaceSize();
    return true;
}

void GfxDeviceGLES::RecreateContextResources()
{
    // The objects of the lost context are gone with it: every context's render targets forget
    // their framebuffers, the current context is selected again (its vertex array is made anew
    // when GL no longer knows it) and the dynamic geometry buffer is made on its next use.
    if (m_Registry != nullptr)
        m_Registry->ResetAll();
    if (const GLPlatformServices* services = GetGLPlatformServices())
        SetActiveContext(services->getCurrentContext());
    DestroyDynamicGeometryBuffer();
}
