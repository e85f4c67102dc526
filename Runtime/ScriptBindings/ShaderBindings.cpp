#include "Runtime/ScriptBindings/ShaderBindings.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ShaderWarmup.h"

namespace
{
// The awake mode of objects made by scripts.
constexpr int kAwakeFromScript = 4;

Shader& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<Shader>(self);
}

core::string EngineString(ScriptingStringPtr text)
{
    core::string out(kMemTempAlloc);
    if (text != nullptr)
        ScriptingStringToEngineString(out, text);
    return out;
}

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    Shader* shader = Shader::Find(EngineString(name));
    return shader != nullptr ? ScriptingWrapperForObject(shader) : nullptr;
}

int Shader_PropertyToID(ScriptingStringPtr name)
{
    return PropertyNameToID(EngineString(name).c_str());
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return Self(self).IsSupported();
}

int Shader_get_renderQueue(ScriptingObjectPtr self)
{
    return Self(self).GetRenderQueue();
}

int Shader_get_disableBatching(ScriptingObjectPtr self)
{
    return Self(self).GetDisableBatching();
}

int Shader_get_maximumLOD(ScriptingObjectPtr self)
{
    return Self(self).GetMaximumLOD();
}

void Shader_set_maximumLOD(ScriptingObjectPtr self, int lod)
{
    Self(self).SetMaximumLOD(lod);
}

int Shader_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

void Shader_set_globalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumLOD(lod);
}

ScriptingStringPtr Shader_get_globalRenderPipeline()
{
    return ScriptingStringFromEngineString(Shader::GetGlobalRenderPipeline());
}

void Shader_set_globalRenderPipeline(ScriptingStringPtr name)
{
    Shader::SetGlobalRenderPipeline(EngineString(name));
}

void Shader_WarmupAllShaders()
{
    WarmupAllShaders();
}

ShaderVariantCollection& Collection(ScriptingObjectPtr self)
{
    return ScriptingSelf<ShaderVariantCollection>(self);
}

// The names of a managed string array as a keyword set (null elements are empty names).
ShaderKeywordSet KeywordsFromScript(ScriptingArrayPtr names)
{
    dynamic_array<core::string> engineNames(kMemTempAlloc);
    const std::uint32_t count = GetArrayLength(names);
    for (std::uint32_t i = 0; i < count; ++i)
        engineNames.push_back(EngineString(GetScriptingArrayStringElement(names, static_cast<int>(i))));
    return KeywordSetFromNames(engineNames);
}

void Collection_Internal_Create(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    auto* collection = static_cast<ShaderVariantCollection*>(
        ProduceObject(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (collection == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "shader variant collection");
    collection->Reset();
    CreateScriptingWrapperForObject(self, collection);
    collection->AwakeFromLoad(kAwakeFromScript);
}

// The names become keywords before anything is checked, as the native calls do.
bool Collection_AddInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int passType, ScriptingArrayPtr names)
{
    const ShaderKeywordSet keywords = KeywordsFromScript(names);
    return Collection(self).AddVariant(ScriptingOptionalObject<Shader>(shader), passType, keywords);
}

bool Collection_RemoveInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int passType,
                               ScriptingArrayPtr names)
{
    const ShaderKeywordSet keywords = KeywordsFromScript(names);
    return Collection(self).RemoveVariant(ScriptingOptionalObject<Shader>(shader), passType, keywords);
}

bool Collection_ContainsInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int passType,
                                 ScriptingArrayPtr names)
{
    const ShaderKeywordSet keywords = KeywordsFromScript(names);
    return Collection(self).ContainsVariant(ScriptingOptionalObject<Shader>(shader), passType, keywords);
}

void Collection_Clear(ScriptingObjectPtr self)
{
    Collection(self).Clear();
}

int Collection_get_shaderCount(ScriptingObjectPtr self)
{
    return Collection(self).GetShaderCount();
}

int Collection_get_variantCount(ScriptingObjectPtr self)
{
    return Collection(self).GetVariantCount();
}

bool Collection_get_isWarmedUp(ScriptingObjectPtr self)
{
    return Collection(self).IsWarmedUp();
}

void Collection_WarmUp(ScriptingObjectPtr self)
{
    WarmUpShaderVariantCollection(Collection(self));
}

void Variant_Internal_CheckVariant(ScriptingObjectPtr, int, ScriptingArrayPtr) {}

#define COLLECTION_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.ShaderVariantCollection::" name, native)

const ScriptingInternalCall kCollectionCalls[] = {
    COLLECTION_CALL("Internal_Create", Collection_Internal_Create),
    COLLECTION_CALL("AddInternal", Collection_AddInternal),
    COLLECTION_CALL("RemoveInternal", Collection_RemoveInternal),
    COLLECTION_CALL("ContainsInternal", Collection_ContainsInternal),
    COLLECTION_CALL("Clear", Collection_Clear),
    COLLECTION_CALL("get_shaderCount", Collection_get_shaderCount),
    COLLECTION_CALL("get_variantCount", Collection_get_variantCount),
    COLLECTION_CALL("get_isWarmedUp", Collection_get_isWarmedUp),
    COLLECTION_CALL("WarmUp", Collection_WarmUp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant",
                            Variant_Internal_CheckVariant),
};

#define SHADER_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.Shader::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    SHADER_CALL("Find", Shader_Find),
    SHADER_CALL("PropertyToID", Shader_PropertyToID),
    SHADER_CALL("get_isSupported", Shader_get_isSupported),
    SHADER_CALL("get_renderQueue", Shader_get_renderQueue),
    SHADER_CALL("get_disableBatching", Shader_get_disableBatching),
    SHADER_CALL("get_maximumLOD", Shader_get_maximumLOD),
    SHADER_CALL("set_maximumLOD", Shader_set_maximumLOD),
    SHADER_CALL("get_globalMaximumLOD", Shader_get_globalMaximumLOD),
    SHADER_CALL("set_globalMaximumLOD", Shader_set_globalMaximumLOD),
    SHADER_CALL("get_globalRenderPipeline", Shader_get_globalRenderPipeline),
    SHADER_CALL("set_globalRenderPipeline", Shader_set_globalRenderPipeline),
    SHADER_CALL("WarmupAllShaders", Shader_WarmupAllShaders),
};
} // namespace

void RegisterShaderBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
    RegisterScriptingInternalCalls(kCollectionCalls);
}
