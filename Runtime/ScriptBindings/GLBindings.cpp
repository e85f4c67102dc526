#include "Runtime/ScriptBindings/GLBindings.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
void GL_PushMatrix()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLPushMatrix(*device);
}

void GL_PopMatrix()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLPopMatrix(*device);
}

void GL_LoadOrtho()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLLoadOrtho(*device);
}

void GL_LoadPixelMatrix()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLLoadPixelMatrix(*device);
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLLoadPixelMatrix(*device, left, right, bottom, top);
}

void GL_LoadIdentity()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLLoadIdentity(*device);
}

void GL_LoadProjectionMatrix(const Matrix4x4f* projection)
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain(); device != nullptr && projection != nullptr)
        GLLoadProjectionMatrix(*device, *projection);
}

void GL_InvalidateState()
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        GLInvalidateState(*device);
}

const ScriptingInternalCall kGLCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::PushMatrix", GL_PushMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::PopMatrix", GL_PopMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::LoadOrtho", GL_LoadOrtho),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::LoadPixelMatrix", GL_LoadPixelMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::LoadPixelMatrixArgs", GL_LoadPixelMatrixArgs),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::LoadIdentity", GL_LoadIdentity),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", GL_LoadProjectionMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::InvalidateState", GL_InvalidateState),
};
} // namespace

void RegisterGLBindings()
{
    RegisterScriptingInternalCalls(kGLCalls);
}
