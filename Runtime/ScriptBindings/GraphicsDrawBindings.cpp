#include "Runtime/ScriptBindings/GraphicsDrawBindings.h"

#include <cstddef>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
// The record Graphics.DrawMesh passes by reference; its layout is the managed struct's.
struct DrawMeshMatrixArgs
{
    std::int32_t layer;
    std::int32_t subMeshIndex;
    Matrix4x4f matrix;
    std::int32_t castShadows;
    std::int32_t receiveShadows;
    // Instance ID of a transform, 0 for none.
    std::int32_t probeAnchor;
    std::uint8_t useLightProbes;
};
static_assert(offsetof(DrawMeshMatrixArgs, matrix) == 8 && offsetof(DrawMeshMatrixArgs, castShadows) == 72 &&
                  offsetof(DrawMeshMatrixArgs, probeAnchor) == 80 && offsetof(DrawMeshMatrixArgs, useLightProbes) == 84,
              "the managed record's layout");

// Queues the mesh for this frame's cameras (or the one camera): an intermediate renderer culled and
// drawn like a renderer component, gone after the frame (or after that camera renders).
void Graphics_Internal_DrawMeshMatrix(const DrawMeshMatrixArgs* args, ScriptingObjectPtr properties,
                                      ScriptingObjectPtr material, ScriptingObjectPtr mesh, ScriptingObjectPtr camera)
{
    Material* nativeMaterial = ScriptingOptionalObject<Material>(material);
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
        args->matrix, ScriptingOptionalObject<Mesh>(mesh), nativeMaterial != nullptr ? nativeMaterial->GetInstanceID() : 0,
        args->layer, args->castShadows, args->receiveShadows != 0, args->subMeshIndex,
        ScriptingOptionalObject<Camera>(camera));
    if (renderer == nullptr)
        return;
    if (args->probeAnchor != 0)
        renderer->SetProbeAnchor(args->probeAnchor);
    if (args->useLightProbes != 0)
        renderer->SetLightProbeUsage(1);
    // The block stays the caller's: the renderer keeps a copy of what it holds now.
    if (auto* block = static_cast<ShaderPropertyStore*>(GetScriptingWrapperNativePointer(properties)))
    {
        block->ComputeHash();
        renderer->SetPropertyBlock(*block);
    }
}

// Queues the mesh drawn once per matrix for this frame's cameras (or the one camera); the matrices
// and the block are copied, so the script may change them afterwards. A count past the array is
// refused; a count of 0 queues nothing.
void Graphics_Internal_DrawMeshInstanced(ScriptingObjectPtr mesh, int subMesh, ScriptingObjectPtr material,
                                         ScriptingArrayPtr matrices, int count, ScriptingObjectPtr properties,
                                         int castShadows, bool receiveShadows, int layer, ScriptingObjectPtr camera)
{
    Mesh& nativeMesh = ScriptingObjectArgument<Mesh>(mesh);
    Material& nativeMaterial = ScriptingObjectArgument<Material>(material);
    if (matrices == nullptr)
        RaiseArgumentNullException("matrices");
    const std::uint64_t length = GetArrayLength64(matrices);
    if (count < 0 || static_cast<std::uint64_t>(count) > length)
        RaiseArgumentException("Count (%d) must be between 0 and the length of the matrices array (%llu).", count,
                               static_cast<unsigned long long>(length));
    if (count == 0)
        return;
    const auto* first = static_cast<const Matrix4x4f*>(GetScriptingArrayElementAddress(matrices, 0, 64));
    InstancedMeshIntermediateRenderer::Create(
        nativeMesh, subMesh, nativeMaterial.GetInstanceID(), castShadows, receiveShadows, layer,
        ScriptingOptionalObject<Camera>(camera), first, count,
        static_cast<const ShaderPropertyStore*>(GetScriptingWrapperNativePointer(properties)));
}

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
    GRAPHICS_CALL(Internal_DrawMeshMatrix),
    GRAPHICS_CALL(Internal_DrawMeshInstanced),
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
