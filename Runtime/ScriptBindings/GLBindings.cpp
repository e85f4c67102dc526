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

const ScriptingInternalCall kGLCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::PushMatrix", GL_PushMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GL::PopMatrix", GL_PopMatrix),
};
} // namespace

void RegisterGLBindings()
{
    RegisterScriptingInternalCalls(kGLCalls);
}
