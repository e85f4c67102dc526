#include "Runtime/ScriptBindings/MaterialBindings.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr int kHideFlagsNone = 0;

Material& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<Material>(self);
}

core::string EngineString(ScriptingStringPtr text)
{
    core::string out(kMemTempAlloc);
    if (text != nullptr)
        ScriptingStringToEngineString(out, text);
    return out;
}

// MaterialPropertyBlock: the block owns one reference to its property store.
ShaderPropertyStore& Block(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<ShaderPropertyStore>(self);
}

void MaterialPropertyBlock_InitBlock(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    void* memory =
        AllocateWithLabel(sizeof(ShaderPropertyStore), 16, kMemShader, kAllocDefault, __FILE__, __LINE__);
    if (memory == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "material property block");
    SetScriptingNativeBlock(self, new (memory) ShaderPropertyStore(kMemShader));
}

void MaterialPropertyBlock_DestroyBlock(ScriptingObjectPtr self)
{
    auto* store = static_cast<ShaderPropertyStore*>(GetScriptingWrapperNativePointer(self));
    if (store == nullptr)
        return;
    SetScriptingNativeBlock(self, nullptr);
    store->Release();
}

bool MaterialPropertyBlock_get_isEmpty(ScriptingObjectPtr self)
{
    return Block(self).IsEmpty();
}

void MaterialPropertyBlock_Clear(ScriptingObjectPtr self)
{
    Block(self).Clear(true);
}

void MaterialPropertyBlock_SetFloatImpl(ScriptingObjectPtr self, int id, float value)
{
    Block(self).SetFloat(id, 0, value);
}

void MaterialPropertyBlock_SetVectorImpl(ScriptingObjectPtr self, int id, const Vector4f* value)
{
    Block(self).SetVector(id, *value, 0);
}

void MaterialPropertyBlock_SetColorImpl(ScriptingObjectPtr self, int id, const Vector4f* value)
{
    Block(self).SetVector(id, *value, kShaderPropFlagColor);
}

void MaterialPropertyBlock_SetMatrixImpl(ScriptingObjectPtr self, int id, const Matrix4x4f* value)
{
    Block(self).SetMatrix(id, *value, 0);
}

void MaterialPropertyBlock_SetTextureImpl(ScriptingObjectPtr self, int id, ScriptingObjectPtr texture)
{
    Block(self).SetTextureByID(id, ScriptingOptionalObject<Texture>(texture));
}

float MaterialPropertyBlock_GetFloatImpl(ScriptingObjectPtr self, int id)
{
    const ShaderPropertyStore& store = Block(self);
    const int index = store.Find(id, kShaderPropFloat);
    return index >= 0 ? store.GetRawFloatAt(index) : 0.0f;
}

// Material.
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    RaiseNullReferenceIfNull(self);
    Material& from = ScriptingObjectArgument<Material>(source);
    Material* material = Material::CreateMaterialCopy(from, kHideFlagsNone);
    if (material == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "material");
    CreateScriptingWrapperForObject(self, material);
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    RaiseNullReferenceIfNull(self);
    Material* material = Material::CreateMaterial(&ScriptingObjectArgument<Shader>(shader), kHideFlagsNone);
    if (material == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "material");
    CreateScriptingWrapperForObject(self, material);
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    Shader* shader = Self(self).GetShader();
    return shader != nullptr ? ScriptingWrapperForObject(shader) : nullptr;
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Self(self).SetShader(ScriptingOptionalObject<Shader>(shader));
}

int Material_get_renderQueue(ScriptingObjectPtr self)
{
    return Self(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, int queue)
{
    Self(self).SetCustomRenderQueue(queue);
}

int Material_get_passCount(ScriptingObjectPtr self)
{
    return Self(self).GetPassCount();
}

bool Material_get_enableInstancing(ScriptingObjectPtr self)
{
    return Self(self).GetEnableInstancing();
}

void Material_set_enableInstancing(ScriptingObjectPtr self, bool enabled)
{
    Self(self).SetEnableInstancing(enabled);
}

bool Material_get_doubleSidedGI(ScriptingObjectPtr self)
{
    return Self(self).GetDoubleSidedGI();
}

void Material_set_doubleSidedGI(ScriptingObjectPtr self, bool enabled)
{
    Self(self).SetDoubleSidedGI(enabled);
}

int Material_get_globalIlluminationFlags(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetLightmapFlags());
}

void Material_set_globalIlluminationFlags(ScriptingObjectPtr self, int flags)
{
    Self(self).SetLightmapFlags(static_cast<std::uint32_t>(flags));
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int id, float value)
{
    Self(self).SetFloat(id, value);
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int id)
{
    return Self(self).GetFloat(id);
}

void Material_SetColorImpl(ScriptingObjectPtr self, int id, const ColorRGBAf* value)
{
    Self(self).SetColor(id, *value);
}

void Material_SetVectorImpl(ScriptingObjectPtr self, int id, const Vector4f* value)
{
    // Vectors and colours share the saved colour entries.
    Self(self).SetColor(id, ColorRGBAf(value->x, value->y, value->z, value->w));
}

void Material_GetColorImpl(ScriptingObjectPtr self, int id, ColorRGBAf* value)
{
    *value = Self(self).GetColor(id);
}

void Material_SetMatrixImpl(ScriptingObjectPtr self, int id, const Matrix4x4f* value)
{
    Self(self).SetMatrix(id, *value);
}

void Material_GetMatrixImpl(ScriptingObjectPtr self, int id, Matrix4x4f* value)
{
    *value = Self(self).GetMatrix(id);
}

void Material_SetTextureImpl(ScriptingObjectPtr self, int id, ScriptingObjectPtr texture)
{
    Texture* bound = ScriptingOptionalObject<Texture>(texture);
    Self(self).SetTexture(id, bound != nullptr ? bound->GetInstanceID() : 0);
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int id)
{
    return ScriptingWrapperForObject(Self(self).GetTexture(id));
}

void Material_SetFloatArrayImpl(ScriptingObjectPtr self, int id, ScriptingArrayPtr values, int count)
{
    Material& material = Self(self);
    RaiseNullReferenceIfNull(values);
    if (count < 0 || static_cast<std::uint32_t>(count) > GetArrayLength(values))
        RaiseArgumentException("The count %d does not fit the array of %u values", count, GetArrayLength(values));
    material.SetFloatArray(id, static_cast<const float*>(GetScriptingArrayElementAddress(values, 0, sizeof(float))),
                           count);
}

ScriptingArrayPtr Material_GetFloatArrayImpl(ScriptingObjectPtr self, int id)
{
    int count = 0;
    const std::uint8_t* values = Self(self).GetArray(id, kShaderPropFloat, count);
    if (values == nullptr)
        return nullptr;
    ScriptingArrayPtr array =
        NewScriptingArray(GetCorlibScriptingClasses().single, sizeof(float), static_cast<std::uint32_t>(count));
    if (array != nullptr)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(float)), values,
                    static_cast<std::size_t>(count) * sizeof(float));
    return array;
}

bool Material_HasProperty(ScriptingObjectPtr self, int id)
{
    return Self(self).HasProperty(id);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = Self(self);
    material.EnableKeyword(EngineString(keyword));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = Self(self);
    material.DisableKeyword(EngineString(keyword));
}

bool Material_IsKeywordEnabled(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = Self(self);
    return material.IsKeywordEnabled(EngineString(keyword));
}

bool Material_SetPass(ScriptingObjectPtr self, int pass)
{
    Material& material = Self(self);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        RaiseInvalidOperationException("SetPass needs graphics to be initialised");
    // The immediate mesh draws after it draw with the channels the pass reads.
    const int channels = material.SetPass(pass, *context, 0, 1);
    RecordScriptSetPass(material.GetInstanceID(), channels);
    return channels != -1;
}

ScriptingStringPtr Material_GetPassName(ScriptingObjectPtr self, int pass)
{
    return ScriptingStringFromEngineString(Self(self).GetPassName(pass));
}

int Material_FindPass(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Material& material = Self(self);
    return material.FindPass(EngineString(name));
}

void Material_SetShaderPassEnabled(ScriptingObjectPtr self, ScriptingStringPtr passName, bool enabled)
{
    Material& material = Self(self);
    material.SetShaderPassEnabled(ShaderTagNameToID(EngineString(passName)), enabled);
}

bool Material_GetShaderPassEnabled(ScriptingObjectPtr self, ScriptingStringPtr passName)
{
    Material& material = Self(self);
    return material.GetShaderPassEnabled(ShaderTagNameToID(EngineString(passName)));
}

void Material_SetOverrideTag(ScriptingObjectPtr self, ScriptingStringPtr tag, ScriptingStringPtr value)
{
    Material& material = Self(self);
    material.SetOverrideTag(EngineString(tag), EngineString(value));
}

ScriptingStringPtr Material_GetTag(ScriptingObjectPtr self, ScriptingStringPtr tag, bool searchFallbacks,
                                   ScriptingStringPtr defaultValue)
{
    Material& material = Self(self);
    return ScriptingStringFromEngineString(
        material.GetTag(EngineString(tag), !searchFallbacks, EngineString(defaultValue)));
}

void Material_Lerp(ScriptingObjectPtr self, ScriptingObjectPtr start, ScriptingObjectPtr end, float t)
{
    Material& material = Self(self);
    Material& from = ScriptingObjectArgument<Material>(start);
    Material& to = ScriptingObjectArgument<Material>(end);
    material.LerpProperties(from, to, t);
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material& material = Self(self);
    material.CopyPropertiesFromMaterial(ScriptingObjectArgument<Material>(source));
}

#define BLOCK_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.MaterialPropertyBlock::" name, native)
#define MATERIAL_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.Material::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    BLOCK_CALL("InitBlock", MaterialPropertyBlock_InitBlock),
    BLOCK_CALL("DestroyBlock", MaterialPropertyBlock_DestroyBlock),
    BLOCK_CALL("get_isEmpty", MaterialPropertyBlock_get_isEmpty),
    BLOCK_CALL("Clear", MaterialPropertyBlock_Clear),
    BLOCK_CALL("SetFloatImpl", MaterialPropertyBlock_SetFloatImpl),
    BLOCK_CALL("INTERNAL_CALL_SetVectorImpl", MaterialPropertyBlock_SetVectorImpl),
    BLOCK_CALL("INTERNAL_CALL_SetColorImpl", MaterialPropertyBlock_SetColorImpl),
    BLOCK_CALL("INTERNAL_CALL_SetMatrixImpl", MaterialPropertyBlock_SetMatrixImpl),
    BLOCK_CALL("SetTextureImpl", MaterialPropertyBlock_SetTextureImpl),
    BLOCK_CALL("GetFloatImpl", MaterialPropertyBlock_GetFloatImpl),
    MATERIAL_CALL("Internal_CreateWithMaterial", Material_Internal_CreateWithMaterial),
    MATERIAL_CALL("Internal_CreateWithShader", Material_Internal_CreateWithShader),
    MATERIAL_CALL("get_shader", Material_get_shader),
    MATERIAL_CALL("set_shader", Material_set_shader),
    MATERIAL_CALL("get_renderQueue", Material_get_renderQueue),
    MATERIAL_CALL("set_renderQueue", Material_set_renderQueue),
    MATERIAL_CALL("get_passCount", Material_get_passCount),
    MATERIAL_CALL("get_enableInstancing", Material_get_enableInstancing),
    MATERIAL_CALL("set_enableInstancing", Material_set_enableInstancing),
    MATERIAL_CALL("get_doubleSidedGI", Material_get_doubleSidedGI),
    MATERIAL_CALL("set_doubleSidedGI", Material_set_doubleSidedGI),
    MATERIAL_CALL("get_globalIlluminationFlags", Material_get_globalIlluminationFlags),
    MATERIAL_CALL("set_globalIlluminationFlags", Material_set_globalIlluminationFlags),
    MATERIAL_CALL("SetFloatImpl", Material_SetFloatImpl),
    MATERIAL_CALL("GetFloatImpl", Material_GetFloatImpl),
    MATERIAL_CALL("INTERNAL_CALL_SetColorImpl", Material_SetColorImpl),
    MATERIAL_CALL("INTERNAL_CALL_SetVectorImpl", Material_SetVectorImpl),
    MATERIAL_CALL("INTERNAL_CALL_GetColorImpl", Material_GetColorImpl),
    MATERIAL_CALL("INTERNAL_CALL_SetMatrixImpl", Material_SetMatrixImpl),
    MATERIAL_CALL("INTERNAL_CALL_GetMatrixImpl", Material_GetMatrixImpl),
    MATERIAL_CALL("SetTextureImpl", Material_SetTextureImpl),
    MATERIAL_CALL("GetTextureImpl", Material_GetTextureImpl),
    MATERIAL_CALL("SetFloatArrayImpl", Material_SetFloatArrayImpl),
    MATERIAL_CALL("GetFloatArrayImpl", Material_GetFloatArrayImpl),
    MATERIAL_CALL("HasProperty", Material_HasProperty),
    MATERIAL_CALL("EnableKeyword", Material_EnableKeyword),
    MATERIAL_CALL("DisableKeyword", Material_DisableKeyword),
    MATERIAL_CALL("IsKeywordEnabled", Material_IsKeywordEnabled),
    MATERIAL_CALL("SetPass", Material_SetPass),
    MATERIAL_CALL("GetPassName", Material_GetPassName),
    MATERIAL_CALL("FindPass", Material_FindPass),
    MATERIAL_CALL("SetShaderPassEnabled", Material_SetShaderPassEnabled),
    MATERIAL_CALL("GetShaderPassEnabled", Material_GetShaderPassEnabled),
    MATERIAL_CALL("SetOverrideTag", Material_SetOverrideTag),
    MATERIAL_CALL("GetTag", Material_GetTag),
    MATERIAL_CALL("Lerp", Material_Lerp),
    MATERIAL_CALL("CopyPropertiesFromMaterial", Material_CopyPropertiesFromMaterial),
};
} // namespace

void RegisterMaterialBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
