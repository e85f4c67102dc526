#include "Runtime/ScriptBindings/CommandBufferBindings.h"

#include <cmath>
#include <cstdint>

#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"
#include "Runtime/ScriptBindings/ScriptingTexts.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A render target as scripts pass it: type, name, instance ID.
struct ScriptRenderTargetIdentifier
{
    std::int32_t type;
    std::int32_t nameID;
    std::int32_t instanceID;
};
static_assert(sizeof(ScriptRenderTargetIdentifier) == 12);

RenderTargetRef TargetOf(const ScriptRenderTargetIdentifier& identifier)
{
    return RenderTargetRef{identifier.instanceID, identifier.type, identifier.nameID};
}

// A texture object given in place of an identifier.
RenderTargetRef TargetOfTexture(const Texture* texture)
{
    return RenderTargetRef{texture != nullptr ? texture->GetInstanceID() : 0, kRenderTargetTypeNone, -1};
}

RenderingCommandBuffer& Self(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<RenderingCommandBuffer>(self);
}

template <class T>
T* Optional(ScriptingObjectPtr object)
{
    return ScriptingOptionalObject<T>(object);
}

const ShaderPropertyStore* PropertiesOf(ScriptingObjectPtr block)
{
    return static_cast<const ShaderPropertyStore*>(GetScriptingWrapperNativePointer(block));
}

// A compute buffer's device handle; 0 for null or a released buffer.
std::uint32_t HandleOf(ScriptingObjectPtr buffer)
{
    const auto* native = static_cast<const ComputeBuffer*>(GetScriptingWrapperNativePointer(buffer));
    return native != nullptr ? native->GetBufferID() : 0;
}

ComputeShader& ComputeShaderArgument(ScriptingObjectPtr shader)
{
    ComputeShader* native = Optional<ComputeShader>(shader);
    if (native == nullptr)
        RaiseNullReferenceExceptionFormatted("computeShader is null");
    return *native;
}

int NameID(ScriptingStringPtr name)
{
    return PropertyNameToID(EngineTextOf(name).c_str());
}

void CommandBuffer_InitBuffer(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    if (buffer == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "command buffer");
    SetScriptingNativeBlock(self, buffer);
}

// Release and Dispose on the main thread, the finalizer on its own: the reference drop is atomic.
void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    auto* buffer = static_cast<RenderingCommandBuffer*>(GetScriptingWrapperNativePointer(self));
    if (buffer == nullptr)
        return;
    SetScriptingNativeBlock(self, nullptr);
    buffer->Release();
}

ScriptingStringPtr CommandBuffer_get_name(ScriptingObjectPtr self)
{
    return ScriptingTextOf(Self(self).GetName());
}

void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Self(self).SetName(EngineTextOf(name));
}

int CommandBuffer_get_sizeInBytes(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetSizeInBytes());
}

void CommandBuffer_Clear(ScriptingObjectPtr self)
{
    Self(self).Clear();
}

// Samples are markers for profilers: nothing is recorded.
void CommandBuffer_BeginSample(ScriptingObjectPtr self, ScriptingStringPtr)
{
    Self(self);
}

void CommandBuffer_EndSample(ScriptingObjectPtr self, ScriptingStringPtr)
{
    Self(self);
}

void CommandBuffer_INTERNAL_CALL_Internal_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh,
                                                   const Matrix4x4f* matrix, ScriptingObjectPtr material,
                                                   int subMesh, int pass, ScriptingObjectPtr properties)
{
    RenderingCommandBuffer& buffer = Self(self);
    Mesh* native = Optional<Mesh>(mesh);
    if (native == nullptr)
        RaiseNullReferenceExceptionFormatted("mesh is null");
    buffer.AddDrawMesh(native, *matrix, Optional<Material>(material), subMesh, pass,
                       PropertiesOf(properties));
}

void CommandBuffer_INTERNAL_CALL_Internal_DrawProcedural(ScriptingObjectPtr self, const Matrix4x4f* matrix,
                                                         ScriptingObjectPtr material, int pass, int topology,
                                                         int vertexCount, int instanceCount,
                                                         ScriptingObjectPtr properties)
{
    Self(self).AddDrawProcedural(*matrix, Optional<Material>(material), pass, topology, vertexCount,
                                 instanceCount, PropertiesOf(properties));
}

void CommandBuffer_INTERNAL_CALL_Internal_DrawProceduralIndirect(
    ScriptingObjectPtr self, const Matrix4x4f* matrix, ScriptingObjectPtr material, int pass, int topology,
    ScriptingObjectPtr arguments, int argumentsOffset, ScriptingObjectPtr properties)
{
    Self(self).AddDrawProceduralIndirect(*matrix, Optional<Material>(material), pass, topology,
                                         HandleOf(arguments), argumentsOffset, PropertiesOf(properties));
}

void CommandBuffer_Internal_DrawMeshInstanced(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int subMesh,
                                              ScriptingObjectPtr material, int pass,
                                              ScriptingArrayPtr matrices, int count,
                                              ScriptingObjectPtr properties)
{
    RenderingCommandBuffer& buffer = Self(self);
    if (matrices == nullptr)
        RaiseArgumentNullException("matrices");
    const std::uint64_t length = GetArrayLength64(matrices);
    if (count < 0 || static_cast<std::uint64_t>(count) > length)
        RaiseArgumentException("Count (%d) must be between 0 and the length of the matrices array (%llu).",
                               count, static_cast<unsigned long long>(length));
    const auto* first = length != 0
                            ? static_cast<const Matrix4x4f*>(GetScriptingArrayElementAddress(matrices, 0, 64))
                            : nullptr;
    buffer.AddDrawMeshInstanced(Optional<Mesh>(mesh), subMesh, Optional<Material>(material), pass, first,
                                count, PropertiesOf(properties));
}

void CommandBuffer_Internal_DrawMeshInstancedIndirect(ScriptingObjectPtr self, ScriptingObjectPtr mesh,
                                                      int subMesh, ScriptingObjectPtr material, int pass,
                                                      ScriptingObjectPtr arguments, int argumentsOffset,
                                                      ScriptingObjectPtr properties)
{
    Self(self).AddDrawMeshInstancedIndirect(Optional<Mesh>(mesh), subMesh, Optional<Material>(material), pass,
                                            HandleOf(arguments), argumentsOffset, PropertiesOf(properties));
}

void CommandBuffer_SetComputeFloatParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                        ScriptingStringPtr name, float value)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetComputeParam(&ComputeShaderArgument(shader), NameID(name), &value, 4);
}

void CommandBuffer_SetComputeIntParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                      ScriptingStringPtr name, int value)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetComputeParam(&ComputeShaderArgument(shader), NameID(name), &value, 4);
}

void CommandBuffer_INTERNAL_CALL_SetComputeVectorParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                       ScriptingStringPtr name, const Vector4f* value)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetComputeParam(&ComputeShaderArgument(shader), NameID(name), value, 16);
}

void SetComputeArray(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr name,
                     ScriptingArrayPtr values)
{
    RenderingCommandBuffer& buffer = Self(self);
    ComputeShader& native = ComputeShaderArgument(shader);
    const std::uint64_t length = values != nullptr ? GetArrayLength64(values) : 0;
    if (length > (INT32_MAX / 4))
        RaiseArgumentException("The array of %llu values is too long.",
                               static_cast<unsigned long long>(length));
    buffer.AddSetComputeParam(&native, NameID(name),
                              length != 0 ? GetScriptingArrayElementAddress(values, 0, 4) : nullptr,
                              static_cast<int>(length * 4));
}

void CommandBuffer_Internal_SetComputeFloats(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                             ScriptingStringPtr name, ScriptingArrayPtr values)
{
    SetComputeArray(self, shader, name, values);
}

void CommandBuffer_Internal_SetComputeInts(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                           ScriptingStringPtr name, ScriptingArrayPtr values)
{
    SetComputeArray(self, shader, name, values);
}

void CommandBuffer_Internal_SetComputeTextureParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                   int kernel, ScriptingStringPtr name,
                                                   const ScriptRenderTargetIdentifier* target)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetComputeTextureParam(&ComputeShaderArgument(shader), kernel, NameID(name), TargetOf(*target));
}

void CommandBuffer_SetComputeBufferParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int kernel,
                                         ScriptingStringPtr name, ScriptingObjectPtr computeBuffer)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetComputeBufferParam(&ComputeShaderArgument(shader), kernel, NameID(name),
                                    HandleOf(computeBuffer));
}

void CommandBuffer_Internal_DispatchCompute(ScriptingObjectPtr self, ScriptingObjectPtr shader, int kernel,
                                            int x, int y, int z)
{
    RenderingCommandBuffer& buffer = Self(self);
    ComputeShader& native = ComputeShaderArgument(shader);
    if (kernel < 0)
        RaiseArgumentException("kernelIndex is negative");
    buffer.AddDispatchCompute(&native, kernel, x, y, z);
}

void CommandBuffer_Internal_DispatchComputeIndirect(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                    int kernel, ScriptingObjectPtr arguments,
                                                    std::uint32_t offset)
{
    RenderingCommandBuffer& buffer = Self(self);
    ComputeShader& native = ComputeShaderArgument(shader);
    if (kernel < 0)
        RaiseArgumentException("kernelIndex is negative");
    if (offset > INT32_MAX)
        RaiseArgumentException("argsOffset (%u) is past any buffer", offset);
    buffer.AddDispatchComputeIndirect(&native, kernel, HandleOf(arguments), static_cast<int>(offset));
}

void CommandBuffer_CopyCounterValue(ScriptingObjectPtr self, ScriptingObjectPtr source,
                                    ScriptingObjectPtr destination, std::uint32_t offset)
{
    Self(self).AddCopyCounterValue(HandleOf(source), HandleOf(destination), static_cast<int>(offset));
}

void CommandBuffer_SetRenderTarget_Single(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* target,
                                          int mipLevel, int cubeFace, int depthSlice)
{
    Self(self).AddSetRenderTarget(TargetOf(*target), mipLevel, cubeFace, depthSlice);
}

void CommandBuffer_SetRenderTarget_ColDepth(ScriptingObjectPtr self,
                                            const ScriptRenderTargetIdentifier* color,
                                            const ScriptRenderTargetIdentifier* depth, int mipLevel,
                                            int cubeFace, int depthSlice)
{
    const RenderTargetRef colors[1] = {TargetOf(*color)};
    Self(self).AddSetRenderTargetMulti(1, colors, TargetOf(*depth), mipLevel, cubeFace, depthSlice);
}

void CommandBuffer_SetRenderTarget_Multiple(ScriptingObjectPtr self, ScriptingArrayPtr colors,
                                            const ScriptRenderTargetIdentifier* depth)
{
    RenderingCommandBuffer& buffer = Self(self);
    const std::uint64_t length = colors != nullptr ? GetArrayLength64(colors) : 0;
    RenderTargetRef targets[rendercommand::kMaxColorTargets];
    const int count = length > rendercommand::kMaxColorTargets ? rendercommand::kMaxColorTargets + 1
                                                               : static_cast<int>(length);
    for (int i = 0; i < count && i < rendercommand::kMaxColorTargets; ++i)
        targets[i] = TargetOf(*static_cast<const ScriptRenderTargetIdentifier*>(
            GetScriptingArrayElementAddress(colors, i, sizeof(ScriptRenderTargetIdentifier))));
    buffer.AddSetRenderTargetMulti(count, targets, TargetOf(*depth), 0, -1, 0);
}

void CommandBuffer_INTERNAL_CALL_SetViewport(ScriptingObjectPtr self, const Rectf* rect)
{
    const int x0 = static_cast<int>(std::floor(rect->x + 0.5f));
    const int y0 = static_cast<int>(std::floor(rect->y + 0.5f));
    const int width = static_cast<int>(std::floor(rect->x + rect->width + 0.5f)) - x0;
    const int height = static_cast<int>(std::floor(rect->y + rect->height + 0.5f)) - y0;
    Self(self).AddSetViewport(x0, y0, width, height);
}

void CommandBuffer_INTERNAL_CALL_Blit_Texture(ScriptingObjectPtr self, ScriptingObjectPtr source,
                                              const ScriptRenderTargetIdentifier* destination,
                                              ScriptingObjectPtr material, int pass, const Vector2f* scale,
                                              const Vector2f* offset)
{
    const float scales[2] = {scale->x, scale->y};
    const float offsets[2] = {offset->x, offset->y};
    Self(self).AddBlit(TargetOfTexture(Optional<Texture>(source)), TargetOf(*destination),
                       Optional<Material>(material), pass, scales, offsets);
}

void CommandBuffer_INTERNAL_CALL_Blit_Identifier(ScriptingObjectPtr self,
                                                 const ScriptRenderTargetIdentifier* source,
                                                 const ScriptRenderTargetIdentifier* destination,
                                                 ScriptingObjectPtr material, int pass, const Vector2f* scale,
                                                 const Vector2f* offset)
{
    const float scales[2] = {scale->x, scale->y};
    const float offsets[2] = {offset->x, offset->y};
    Self(self).AddBlit(TargetOf(*source), TargetOf(*destination), Optional<Material>(material), pass, scales,
                       offsets);
}

void CommandBuffer_INTERNAL_CALL_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor,
                                                   const ColorRGBAf* color, float depth)
{
    const float values[4] = {color->r, color->g, color->b, color->a};
    Self(self).AddClearRenderTarget(clearDepth, clearColor, values, depth);
}

void CommandBuffer_GetTemporaryRT(ScriptingObjectPtr self, int name, int width, int height, int depthBits,
                                  int filter, int format, int readWrite, int antiAliasing, bool randomWrite,
                                  int memoryless)
{
    Self(self).AddGetTemporaryRTSimple(name, width, height, depthBits, filter, format, readWrite,
                                       antiAliasing, randomWrite, memoryless);
}

void CommandBuffer_GetTemporaryRTArray(ScriptingObjectPtr self, int name, int width, int height, int slices,
                                       int depthBits, int filter, int format, int readWrite, int antiAliasing,
                                       bool randomWrite)
{
    Self(self).AddGetTemporaryRTArray(name, width, height, slices, depthBits, filter, format, readWrite,
                                      antiAliasing, randomWrite);
}

void CommandBuffer_ReleaseTemporaryRT(ScriptingObjectPtr self, int name)
{
    Self(self).AddReleaseTemporaryRT(name);
}

void CommandBuffer_SetGlobalFloat(ScriptingObjectPtr self, int name, float value)
{
    Self(self).AddSetGlobalFloat(name, value);
}

// Colours are recorded as given: no conversion to the colour space happens at recording.
void CommandBuffer_INTERNAL_CALL_SetGlobalVector(ScriptingObjectPtr self, int name, const float* value)
{
    Self(self).AddSetGlobalVector(name, value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalMatrix(ScriptingObjectPtr self, int name, const Matrix4x4f* value)
{
    Self(self).AddSetGlobalMatrix(name, *value);
}

void CommandBuffer_SetGlobalTexture_Impl(ScriptingObjectPtr self, int name,
                                         const ScriptRenderTargetIdentifier* target)
{
    Self(self).AddSetGlobalTexture(name, TargetOf(*target));
}

void CommandBuffer_SetGlobalBuffer(ScriptingObjectPtr self, int name, ScriptingObjectPtr buffer)
{
    Self(self).AddSetGlobalBuffer(name, HandleOf(buffer));
}

void SetGlobalArray(ScriptingObjectPtr self, int name, ScriptingArrayPtr values, int kind, int elementSize)
{
    RenderingCommandBuffer& buffer = Self(self);
    if (values == nullptr)
        RaiseArgumentNullException("values");
    const std::uint64_t length = GetArrayLength64(values);
    if (length == 0)
        RaiseArgumentException("Zero-sized array is not allowed.");
    if (length > INT32_MAX / static_cast<std::uint64_t>(elementSize))
        RaiseArgumentException("The array of %llu values is too long.",
                               static_cast<unsigned long long>(length));
    buffer.AddSetGlobalArray(name, kind, GetScriptingArrayElementAddress(values, 0, elementSize),
                             static_cast<int>(length));
}

void CommandBuffer_SetGlobalFloatArray(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    SetGlobalArray(self, name, values, 0, 4);
}

void CommandBuffer_SetGlobalVectorArray(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    SetGlobalArray(self, name, values, 1, 16);
}

void CommandBuffer_SetGlobalMatrixArray(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    SetGlobalArray(self, name, values, 2, 64);
}

void CommandBuffer_EnableShaderKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetShaderKeyword(RegisterShaderKeyword(EngineTextOf(keyword)), true);
}

void CommandBuffer_DisableShaderKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    RenderingCommandBuffer& buffer = Self(self);
    buffer.AddSetShaderKeyword(RegisterShaderKeyword(EngineTextOf(keyword)), false);
}

void CommandBuffer_INTERNAL_CALL_SetViewMatrix(ScriptingObjectPtr self, const Matrix4x4f* view)
{
    Self(self).AddSetViewProjectionMatrices(view, nullptr);
}

void CommandBuffer_INTERNAL_CALL_SetProjectionMatrix(ScriptingObjectPtr self, const Matrix4x4f* projection)
{
    Self(self).AddSetViewProjectionMatrices(nullptr, projection);
}

void CommandBuffer_INTERNAL_CALL_SetViewProjectionMatrices(ScriptingObjectPtr self, const Matrix4x4f* view,
                                                           const Matrix4x4f* projection)
{
    Self(self).AddSetViewProjectionMatrices(view, projection);
}

void CommandBuffer_SetGlobalDepthBias(ScriptingObjectPtr self, float bias, float slopeBias)
{
    Self(self).AddSetGlobalDepthBias(bias, slopeBias);
}

void CommandBuffer_IssuePluginEventInternal(ScriptingObjectPtr self, void* callback, int eventID)
{
    Self(self).AddIssuePluginEvent(reinterpret_cast<rendercommand::PluginEventCallbackPointer>(callback),
                                   eventID);
}

void CommandBuffer_IssuePluginEventAndDataInternal(ScriptingObjectPtr self, void* callback, int eventID,
                                                   void* data)
{
    Self(self).AddIssuePluginEventAndData(
        reinterpret_cast<rendercommand::PluginEventAndDataCallbackPointer>(callback), eventID, data);
}

#define COMMAND_BUFFER_CALL(name)                                                                            \
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Rendering.CommandBuffer::" #name, CommandBuffer_##name)

const ScriptingInternalCall kInternalCalls[] = {
    COMMAND_BUFFER_CALL(InitBuffer),
    COMMAND_BUFFER_CALL(ReleaseBuffer),
    COMMAND_BUFFER_CALL(get_name),
    COMMAND_BUFFER_CALL(set_name),
    COMMAND_BUFFER_CALL(get_sizeInBytes),
    COMMAND_BUFFER_CALL(Clear),
    COMMAND_BUFFER_CALL(BeginSample),
    COMMAND_BUFFER_CALL(EndSample),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_Internal_DrawMesh),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_Internal_DrawProcedural),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_Internal_DrawProceduralIndirect),
    COMMAND_BUFFER_CALL(Internal_DrawMeshInstanced),
    COMMAND_BUFFER_CALL(Internal_DrawMeshInstancedIndirect),
    COMMAND_BUFFER_CALL(SetComputeFloatParam),
    COMMAND_BUFFER_CALL(SetComputeIntParam),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetComputeVectorParam),
    COMMAND_BUFFER_CALL(Internal_SetComputeFloats),
    COMMAND_BUFFER_CALL(Internal_SetComputeInts),
    COMMAND_BUFFER_CALL(Internal_SetComputeTextureParam),
    COMMAND_BUFFER_CALL(SetComputeBufferParam),
    COMMAND_BUFFER_CALL(Internal_DispatchCompute),
    COMMAND_BUFFER_CALL(Internal_DispatchComputeIndirect),
    COMMAND_BUFFER_CALL(CopyCounterValue),
    COMMAND_BUFFER_CALL(SetRenderTarget_Single),
    COMMAND_BUFFER_CALL(SetRenderTarget_ColDepth),
    COMMAND_BUFFER_CALL(SetRenderTarget_Multiple),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetViewport),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_Blit_Texture),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_Blit_Identifier),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_ClearRenderTarget),
    COMMAND_BUFFER_CALL(GetTemporaryRT),
    COMMAND_BUFFER_CALL(GetTemporaryRTArray),
    COMMAND_BUFFER_CALL(ReleaseTemporaryRT),
    COMMAND_BUFFER_CALL(SetGlobalFloat),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetGlobalVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor",
                            CommandBuffer_INTERNAL_CALL_SetGlobalVector),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetGlobalMatrix),
    COMMAND_BUFFER_CALL(SetGlobalTexture_Impl),
    COMMAND_BUFFER_CALL(SetGlobalBuffer),
    COMMAND_BUFFER_CALL(SetGlobalFloatArray),
    COMMAND_BUFFER_CALL(SetGlobalVectorArray),
    COMMAND_BUFFER_CALL(SetGlobalMatrixArray),
    COMMAND_BUFFER_CALL(EnableShaderKeyword),
    COMMAND_BUFFER_CALL(DisableShaderKeyword),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetViewMatrix),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetProjectionMatrix),
    COMMAND_BUFFER_CALL(INTERNAL_CALL_SetViewProjectionMatrices),
    COMMAND_BUFFER_CALL(SetGlobalDepthBias),
    COMMAND_BUFFER_CALL(IssuePluginEventInternal),
    COMMAND_BUFFER_CALL(IssuePluginEventAndDataInternal),
};

#undef COMMAND_BUFFER_CALL
} // namespace

void RegisterCommandBufferBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
