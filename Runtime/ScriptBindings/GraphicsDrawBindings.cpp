#include "Runtime/ScriptBindings/GraphicsDrawBindings.h"

#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
// Executes the buffer with the global pass context and no camera, with the renderers whose
// transforms changed brought up to date for its DrawRenderer commands, then gives back its
// temporaries and material references.
void Graphics_ExecuteCommandBuffer(ScriptingObjectPtr buffer)
{
    if (buffer == nullptr)
        RaiseNullReferenceExceptionFormatted("GetRef");
    RenderingCommandBuffer& native = GetScriptingNativeBlockOrRaise<RenderingCommandBuffer>(buffer);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        RaiseInvalidOperationException("ExecuteCommandBuffer needs graphics to be initialised");
    if (PlayerLoopFunction updateRenderers = GetPlayerLoopCallbacks().UpdateAllRenderers)
        updateRenderers();
    native.ExecuteCommandBuffer(*context, CommandBufferCameraTargets(), 0, nullptr);
    native.ReleaseTemporaryResources();
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ScriptingObjectPtr mesh, const Vector3f* position,
                                                  const Quaternionf* rotation, int subMesh)
{
    Mesh& native = ScriptingObjectArgument<Mesh>(mesh);
    Matrix4x4f matrix;
    matrix.SetTR(*position, *rotation);
    DrawMeshNow(native, subMesh, matrix, 0);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                                  int subMesh)
{
    DrawMeshNow(ScriptingObjectArgument<Mesh>(mesh), subMesh, *matrix, 1);
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawProceduralNow(static_cast<GfxPrimitiveType>(topology), vertexCount, instanceCount);
}

// A null buffer object, and one already released, draw nothing.
void Graphics_DrawProceduralIndirect(int topology, ScriptingObjectPtr arguments, int offset)
{
    const auto* buffer = static_cast<const ComputeBuffer*>(GetScriptingWrapperNativePointer(arguments));
    if (buffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(buffer->GetCount()) * buffer->GetStride();
    if (offset < 0 || offset % 4 != 0 || static_cast<std::uint64_t>(offset) + 16 > size)
    {
        ErrorString(
            "Graphics.DrawProceduralIndirect: the arguments offset must be a multiple of 4 with its 16 bytes "
            "inside the buffer");
        return;
    }
    DrawProceduralIndirectNow(static_cast<GfxPrimitiveType>(topology), buffer->GetBufferID(),
                              static_cast<std::uint32_t>(offset));
}

#define GRAPHICS_CALL(name) SCRIPTING_INTERNAL_CALL("MoxelEngine.Graphics::" #name, Graphics_##name)

const ScriptingInternalCall kInternalCalls[] = {
    GRAPHICS_CALL(ExecuteCommandBuffer),
    GRAPHICS_CALL(INTERNAL_CALL_Internal_DrawMeshNow1),
    GRAPHICS_CALL(INTERNAL_CALL_Internal_DrawMeshNow2),
    GRAPHICS_CALL(DrawProcedural),
    GRAPHICS_CALL(DrawProceduralIndirect),
};

#undef GRAPHICS_CALL
} // namespace

void RegisterGraphicsDrawBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
