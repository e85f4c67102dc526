// The OpenGL device's frame-level slots that go beyond beginning and presenting a frame: flushing,
// stereo back buffers and the recovery of a lost context.

#include "Runtime/GfxDevice/opengles/GLContextRestore.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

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
    return true;
}

void GfxDeviceGLES::RecreateContextResources()
{
    // The objects of the lost context are gone with it: its framebuffer and vertex array are made
    // anew for the new context, and the dynamic geometry buffer on its next use.
    m_Context = ContextRecordGLES();
    m_Context.defaultFramebuffer = m_Api.MakeHandle(0);
    RebuildDefaultFramebuffer();
    DestroyDynamicGeometryBuffer();
    InvalidateState();
}
