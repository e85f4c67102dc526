#include "Runtime/Shaders/ShaderLookup.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
Shader* s_ErrorShader = nullptr;
RuntimeShader* s_ErrorRuntimeShader = nullptr;
Shader* s_ClearShader = nullptr;
ShaderDataReleasedCallback s_ShaderDataReleased = nullptr;

bool IsShaderNamed(const Shader& shader, const core::string& name)
{
    return shader.GetShaderName() == name;
}
} // namespace

RuntimeShader* GetErrorRuntimeShader()
{
    return s_ErrorRuntimeShader;
}

Shader* GetErrorShader()
{
    if (s_ErrorShader != nullptr)
        return s_ErrorShader;
    Shader* shader = GetBuiltinResource<Shader>(core::string(kErrorShaderResourceName, kMemTempAlloc));
    if (shader == nullptr)
        return nullptr;
    s_ErrorShader = shader;
    shader->EnsureRuntimeShader();
    s_ErrorRuntimeShader = const_cast<RuntimeShader*>(shader->GetRuntimeShader());
    return shader;
}

void LoadErrorShader()
{
    if (s_ErrorShader == nullptr)
        GetErrorShader();
}

Shader* GetClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = GetBuiltinResource<Shader>(core::string(kClearShaderResourceName, kMemTempAlloc));
    return s_ClearShader;
}

void ForgetClearShader(const Shader* shader)
{
    if (shader != nullptr && shader == s_ClearShader)
        s_ClearShader = nullptr;
}

void ReleaseErrorShaderData()
{
    RuntimeShader* form = s_ErrorRuntimeShader;
    s_ErrorRuntimeShader = nullptr;
    if (form != nullptr)
    {
        Shader::DetachFromForm(form);
        MOXEL_DELETE(form, kMemShader);
    }
    ResetShaderSystemGlobals();
}

Shader* GetLoadedErrorShader()
{
    return s_ErrorShader;
}

void ForgetErrorShader(const Shader* shader)
{
    if (shader == nullptr || shader != s_ErrorShader)
        return;
    s_ErrorShader = nullptr;
    s_ErrorRuntimeShader = nullptr;
}

Shader* Shader::Find(const core::string& name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Shader* FindDependentShader(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked)
{
    Shader* found = nullptr;
    if (baked)
    {
        const char* newName = FindLegacyShaderName(name);
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = dependency.GetIfOfType();
            if (shader == nullptr)
                continue;
            // Its declared name is filled in while its form is built.
            if (shader->NeedsParsing())
                shader->EnsureRuntimeShader();
            if (IsShaderNamed(*shader, name) || (newName != nullptr && shader->GetShaderName() == newName))
            {
                found = shader;
                break;
            }
        }
    }
    else
        found = Shader::Find(name);
    if (found == nullptr || found->IsBuilding())
        return nullptr;
    if (found->NeedsParsing())
        found->EnsureRuntimeShader();
    if (!baked)
    {
        const PPtr<Shader> reference(found);
        bool listed = false;
        for (const PPtr<Shader>& dependency : dependencies)
            listed = listed || dependency == reference;
        if (!listed)
            dependencies.push_back(reference);
    }
    return found;
}

void SetShaderDataReleasedCallback(ShaderDataReleasedCallback callback)
{
    s_ShaderDataReleased = callback;
}

void NotifyShaderDataReleased(Shader* shader)
{
    if (s_ShaderDataReleased != nullptr)
        s_ShaderDataReleased(shader);
}
