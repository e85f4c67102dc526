#include "Runtime/ScriptBindings/ComputeShaderBindings.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The size of one dispatch's three group counts.
constexpr std::uint64_t kDispatchArgumentsSize = 12;

ComputeShader& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<ComputeShader>(self);
}

// A compute buffer argument: null, or one already released, raises NullReferenceException "GetRef".
ComputeBuffer& BufferArgument(ScriptingObjectPtr buffer)
{
    if (buffer == nullptr)
        RaiseNullReferenceExceptionFormatted("GetRef");
    return GetScriptingNativeBlockOrRaise<ComputeBuffer>(buffer);
}

int NameID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    core::string text(kMemTempAlloc);
    ScriptingStringToEngineString(text, name);
    return PropertyNameToID(text.c_str());
}

int ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const int id = NameID(name);
    const int kernel = Self(self).FindKernel(id);
    if (kernel < 0)
        RaiseMoxelException("FindKernel failed");
    return kernel;
}

bool ComputeShader_HasKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const int id = NameID(name);
    return Self(self).HasKernel(id);
}

void ComputeShader_GetKernelThreadGroupSizes(ScriptingObjectPtr self, int kernel, std::uint32_t* x, std::uint32_t* y,
                                             std::uint32_t* z)
{
    ComputeShader& shader = Self(self);
    if (!shader.GetKernelThreadGroupSizes(static_cast<std::uint32_t>(kernel), *x, *y, *z))
    {
        *x = *y = *z = 0;
        RaiseMoxelException("Invalid kernel index passed.");
    }
}

void ComputeShader_SetFloat(ScriptingObjectPtr self, int name, float value)
{
    Self(self).SetValueParam(name, 4, &value);
}

void ComputeShader_SetInt(ScriptingObjectPtr self, int name, int value)
{
    Self(self).SetValueParam(name, 4, &value);
}

void ComputeShader_INTERNAL_CALL_SetVector(ScriptingObjectPtr self, int name, const Vector4f* value)
{
    Self(self).SetValueParam(name, 16, value);
}

// The values of a script array (a null array has none).
void SetArrayValues(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    ComputeShader& shader = Self(self);
    const std::uint64_t length = values != nullptr ? GetArrayLength64(values) : 0;
    const int bytes = static_cast<int>(std::min<std::uint64_t>(length * 4, INT32_MAX & ~3));
    shader.SetValueParam(name, bytes, length != 0 ? GetScriptingArrayElementAddress(values, 0, 4) : nullptr);
}

void ComputeShader_Internal_SetFloats(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    SetArrayValues(self, name, values);
}

void ComputeShader_Internal_SetInts(ScriptingObjectPtr self, int name, ScriptingArrayPtr values)
{
    SetArrayValues(self, name, values);
}

void ComputeShader_SetTexture(ScriptingObjectPtr self, int kernel, int name, ScriptingObjectPtr texture)
{
    Texture* bound = ScriptingOptionalObject<Texture>(texture);
    if (bound == nullptr)
        RaiseNullReferenceExceptionFormatted("%s", "");
    if (!Self(self).SetTextureParam(static_cast<std::uint32_t>(kernel), name, bound->GetTextureID(),
                                    bound->GetDimension()))
        RaiseMoxelException("SetTexture failed");
}

void ComputeShader_SetTextureFromGlobal(ScriptingObjectPtr self, int kernel, int name, int globalName)
{
    ComputeShader& shader = Self(self);
    const ShaderPassContext* global = GetGlobalShaderPassContext();
    const int record = global != nullptr ? global->properties.FindTextureRecord(globalName) : -1;
    if (record < 0)
        RaiseMoxelException("SetTexture failed");
    // The record knows the bound texture's dimension; 2-D when it has none.
    const TexturePropertyRecord texture = global->properties.GetTextureRecord(record);
    const int dimension = texture.dimension != 0 ? texture.dimension : kTexDim2D;
    if (!shader.SetTextureParam(static_cast<std::uint32_t>(kernel), name, static_cast<TextureID>(texture.textureID),
                                dimension))
        RaiseMoxelException("SetTexture failed");
}

void ComputeShader_SetBuffer(ScriptingObjectPtr self, int kernel, int name, ScriptingObjectPtr buffer)
{
    const ComputeBuffer& bound = BufferArgument(buffer);
    Self(self).SetBufferParam(static_cast<std::uint32_t>(kernel), name, bound.GetBufferID());
}

void ComputeShader_Dispatch(ScriptingObjectPtr self, int kernel, int x, int y, int z)
{
    // Negative counts arrive as more groups than any device runs, and are refused as such.
    Self(self).Dispatch(static_cast<std::uint32_t>(kernel), static_cast<std::uint32_t>(x),
                        static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(z));
}

void ComputeShader_Internal_DispatchIndirect(ScriptingObjectPtr self, int kernel, ScriptingObjectPtr arguments,
                                             std::uint32_t offset)
{
    const ComputeBuffer& buffer = BufferArgument(arguments);
    ComputeShader& shader = Self(self);
    // The device would read the three counts from wherever the offset points.
    const std::uint64_t size = static_cast<std::uint64_t>(buffer.GetCount()) * buffer.GetStride();
    if (offset + kDispatchArgumentsSize > size)
    {
        ErrorStringObject(FormatString("DispatchIndirect: the arguments at byte offset %u lie outside the buffer of "
                                       "%llu bytes",
                                       offset, static_cast<unsigned long long>(size))
                              .c_str(),
                          shader.GetInstanceID());
        return;
    }
    shader.DispatchIndirect(static_cast<std::uint32_t>(kernel), buffer.GetBufferID(), offset);
}

#define COMPUTE_SHADER_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.ComputeShader::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    COMPUTE_SHADER_CALL("FindKernel", ComputeShader_FindKernel),
    COMPUTE_SHADER_CALL("HasKernel", ComputeShader_HasKernel),
    COMPUTE_SHADER_CALL("GetKernelThreadGroupSizes", ComputeShader_GetKernelThreadGroupSizes),
    COMPUTE_SHADER_CALL("SetFloat", ComputeShader_SetFloat),
    COMPUTE_SHADER_CALL("SetInt", ComputeShader_SetInt),
    COMPUTE_SHADER_CALL("INTERNAL_CALL_SetVector", ComputeShader_INTERNAL_CALL_SetVector),
    COMPUTE_SHADER_CALL("Internal_SetFloats", ComputeShader_Internal_SetFloats),
    COMPUTE_SHADER_CALL("Internal_SetInts", ComputeShader_Internal_SetInts),
    COMPUTE_SHADER_CALL("SetTexture", ComputeShader_SetTexture),
    COMPUTE_SHADER_CALL("SetTextureFromGlobal", ComputeShader_SetTextureFromGlobal),
    COMPUTE_SHADER_CALL("SetBuffer", ComputeShader_SetBuffer),
    COMPUTE_SHADER_CALL("Dispatch", ComputeShader_Dispatch),
    COMPUTE_SHADER_CALL("Internal_DispatchIndirect", ComputeShader_Internal_DispatchIndirect),
};

#undef COMPUTE_SHADER_CALL
} // namespace

void RegisterComputeShaderBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
