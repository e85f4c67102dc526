#include "Runtime/Shaders/RuntimeShaderBuild.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassStateFromSerialized.h"
#include "Runtime/Shaders/PropertyNameText.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderProgramCreation.h"
#include "Runtime/Shaders/RuntimeSubShader.h"

namespace
{
// Inserts or replaces one pair, keeping the map ascending by name id.
void SetTag(ShaderTagIDMap& tags, int name, int value)
{
    size_t i = 0;
    while (i < tags.size() && tags[i].first < name)
        ++i;
    if (i < tags.size() && tags[i].first == name)
        tags[i].second = value;
    else
        tags.insert(tags.begin() + i, std::pair<int, int>(name, value));
}

const ShaderPropertyStore* GlobalProperties()
{
    const ShaderPassContext* context = GetGlobalShaderPassContext();
    return context != nullptr ? &context->properties : nullptr;
}

// The passes of a use-pass name "Shader/Name/Pass": the part after the last '/' names passes of
// the first sub-shader of the shader named by the part before it; nothing without a shader name.
void CollectUsePasses(const core::string& useName, dynamic_array<PPtr<Shader>>& dependencies, bool baked,
                      dynamic_array<ShaderPass*>& out)
{
    const char* text = useName.c_str();
    size_t slash = useName.size();
    while (slash > 0 && text[slash - 1] != '/')
        --slash;
    if (slash <= 1)
        return;
    const core::string shaderName(text, slash - 1, kMemTempAlloc);
    const core::string passName(text + slash, useName.size() - slash, kMemTempAlloc);
    Shader* shader = FindDependentShader(shaderName, dependencies, baked);
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return;
    form->GetSubShader(0).CollectPassesByName(passName, out);
}

void AppendFallback(RuntimeShader& form, const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                    bool baked)
{
    if (form.m_FallbackName.empty())
        return;
    Shader* fallback = FindDependentShader(form.m_FallbackName, dependencies, baked);
    if (fallback == nullptr)
    {
        LogPrintf("Shader '%s': fallback shader '%s' not found\n", parsed.m_Name.c_str(),
                  form.m_FallbackName.c_str());
        return;
    }
    const RuntimeShader* source = fallback->GetRuntimeShader();
    if (source == nullptr)
    {
        LogPrintf("Shader '%s': failed to set fallback shader '%s'\n", parsed.m_Name.c_str(),
                  form.m_FallbackName.c_str());
        return;
    }
    for (int i = 0; i < source->GetSubShaderCount(); ++i)
        if (RuntimeSubShader* clone = RuntimeSubShader::Clone(source->GetSubShader(i)))
            form.m_SubShaders.push_back(clone);
}

void ResolveDependencies(RuntimeShader& form, const SerializedShader& parsed,
                         dynamic_array<PPtr<Shader>>& dependencies, bool baked)
{
    for (const std::pair<core::string, core::string>& dependency : form.m_DependencyNames)
        if (FindDependentShader(dependency.second, dependencies, baked) == nullptr)
            LogPrintf("Shader '%s': dependency '%s' shader '%s' not found\n", parsed.m_Name.c_str(),
                      dependency.first.c_str(), dependency.second.c_str());
    form.RemoveUnsupportedSubShaders();
    form.DeleteRemovedSubShaders();
    for (RuntimeSubShader* subShader : form.m_SubShaders)
        for (ShaderPass* pass : subShader->m_Passes)
        {
            dynamic_array<int> names(kMemTempAlloc);
            PassState& state = pass->GetState();
            state.SetDynamic(state.CollectReferencedProperties(&form.m_DefaultProperties, names));
            for (int name : names)
            {
                bool listed = false;
                for (int known : form.m_StateProperties)
                    listed = listed || known == name;
                if (!listed)
                    form.m_StateProperties.push_back(name);
            }
        }
}
} // namespace

ShaderPass* BuildNormalPass(const SerializedPass& stored, Shader* shader)
{
    const SerializedShaderState& state = stored.m_State;
    if (!GetGraphicsCaps()->deferredShadingAvailable &&
        FindShaderTagValue(state.m_Tags.tags, kShaderTagLightMode) == GetPassTypeLightModeTag(kPassTypeDeferred))
        return nullptr;
    ShaderPass* pass = ShaderPass::Create(kSerializedPassNormal);
    if (pass == nullptr)
        return nullptr;
    BuildPassStateFromSerialized(pass->GetState(), state, &pass->m_UsedProperties, GlobalProperties());
    pass->m_Tags.assign(state.m_Tags.tags.begin(), state.m_Tags.tags.end());
    // A lit pass without a light mode is a vertex-lit pass.
    if (state.lighting && FindShaderTagValue(pass->m_Tags, kShaderTagLightMode) == 0)
        SetTag(pass->m_Tags, kShaderTagLightMode, kShaderTagVertex);
    pass->m_HasInstancingVariant = stored.m_HasInstancingVariant;
    pass->m_Name.assign(state.m_Name.c_str(), state.m_Name.size());
    for (int stage = 0; stage < kSerializedProgramSlotCount; ++stage)
    {
        if ((stored.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = CreateProgram(stored.m_Programs[stage].m_SubPrograms, stage, state.gpuProgramID,
                                         &pass->m_UsedProperties, shader);
        pass->GetState().SetProgram(stage, program);
        if (program != nullptr)
            program->Release();
    }
    pass->GetState().RemoveFailedVariants();
    pass->ParseTagFlags();
    return pass;
}

ShaderPass* BuildGrabPass(const SerializedPass& stored)
{
    ShaderPass* pass = ShaderPass::Create(kSerializedPassGrab);
    if (pass == nullptr)
        return nullptr;
    pass->m_Name.assign(stored.m_Name.c_str(), stored.m_Name.size());
    pass->m_Tags.assign(stored.m_Tags.tags.begin(), stored.m_Tags.tags.end());
    if (!stored.m_TextureName.empty())
        pass->m_GrabTextureName = InternPropertyName(stored.m_TextureName);
    pass->ParseTagFlags();
    return pass;
}

RuntimeSubShader* BuildSubShader(const SerializedSubShader& stored, dynamic_array<PPtr<Shader>>& dependencies, bool baked,
                          Shader* shader)
{
    RuntimeSubShader* subShader = MOXEL_NEW(RuntimeSubShader, kMemShader);
    if (subShader == nullptr)
        return nullptr;
    for (const SerializedPass& pass : stored.m_Passes)
    {
        if (pass.m_Type == kSerializedPassNormal)
        {
            if (ShaderPass* built = BuildNormalPass(pass, shader))
                subShader->AddPass(built);
        }
        else if (pass.m_Type == kSerializedPassUse)
        {
            dynamic_array<ShaderPass*> found(kMemTempAlloc);
            CollectUsePasses(pass.m_UseName, dependencies, baked, found);
            if (found.empty())
            {
                MOXEL_DELETE(subShader, kMemShader);
                return nullptr;
            }
            for (ShaderPass* shared : found)
                subShader->AddPass(shared);
        }
        else if (pass.m_Type == kSerializedPassGrab)
        {
            if (ShaderPass* built = BuildGrabPass(pass))
                subShader->AddPass(built);
        }
    }
    subShader->m_Tags.assign(stored.m_Tags.tags.begin(), stored.m_Tags.tags.end());
    subShader->m_LOD = stored.m_LOD;
    return subShader;
}

RuntimeShader* BuildRuntimeShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                  bool baked, Shader* shader)
{
    if (!baked)
        dependencies.clear();
    RuntimeShader* form = MOXEL_NEW(RuntimeShader, kMemShader);
    if (form == nullptr)
        return nullptr;
    if (!parsed.m_FallbackName.empty() && !(parsed.m_FallbackName == parsed.m_Name))
        form->m_FallbackName.assign(parsed.m_FallbackName.c_str(), parsed.m_FallbackName.size());
    form->m_Name.assign(parsed.m_Name.c_str(), parsed.m_Name.size());
    form->m_CustomEditorName.assign(parsed.m_CustomEditorName.c_str(), parsed.m_CustomEditorName.size());
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        form->m_DependencyNames.push_back(std::pair<core::string, core::string>(dependency.from, dependency.to));
    BuildDefaultProperties(parsed, form->m_DefaultProperties);
    for (const SerializedSubShader& stored : parsed.m_SubShaders)
        if (RuntimeSubShader* subShader = BuildSubShader(stored, dependencies, baked, shader))
            form->m_SubShaders.push_back(subShader);
    AppendFallback(*form, parsed, dependencies, baked);
    ResolveDependencies(*form, parsed, dependencies, baked);
    return form;
}

RuntimeShader* CreateRuntimeShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                   bool baked, Shader* shader)
{
    RuntimeShader* form = BuildRuntimeShader(parsed, dependencies, baked, shader);
    if (form != nullptr && form->GetSubShaderCount() > 0)
        return form;
    if (!parsed.m_DisableNoSubshadersMessage)
    {
        LogPrintf("ERROR: Shader ");
        LogPrintf("%s", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    if (form != nullptr)
        MOXEL_DELETE(form, kMemShader);
    return nullptr;
}
