// Material passes, tags, the render queue and the switches read at draw time.

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPassLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const RuntimeShader* RuntimeShaderOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}
} // namespace

int Material::GetPassCount() const
{
    const RuntimeShader* form = RuntimeShaderOf(GetShader());
    return form != nullptr ? GetSubShaderPassCount(*form, form->m_ActiveSubShader) : 0;
}

core::string Material::GetPassName(int pass) const
{
    const RuntimeShader* form = RuntimeShaderOf(GetShader());
    if (form == nullptr)
    {
        const core::string message =
            FormatString("Trying to access pass %d, but material '%s' has no shader.", pass, GetName());
        ErrorString(message.c_str());
        return core::string(kMemString);
    }
    const int count = GetSubShaderPassCount(*form, form->m_ActiveSubShader);
    const core::string* name =
        pass >= 0 && pass < count ? GetSubShaderPassName(*form, form->m_ActiveSubShader, pass) : nullptr;
    if (name == nullptr)
    {
        const core::string message = FormatString("Trying to access pass %d, but material '%s' has only %d passes.",
                                                  pass, GetName(), count);
        ErrorString(message.c_str());
        return core::string(kMemString);
    }
    return *name;
}

int Material::FindPass(const core::string& name) const
{
    const RuntimeShader* form = RuntimeShaderOf(GetShader());
    if (form == nullptr)
    {
        const core::string message =
            FormatString("Trying to find pass %s, but material '%s' has no shader.", name.c_str(), GetName());
        ErrorString(message.c_str());
        return -1;
    }
    const int count = GetSubShaderPassCount(*form, form->m_ActiveSubShader);
    for (int pass = 0; pass < count; ++pass)
    {
        const core::string* passName = GetSubShaderPassName(*form, form->m_ActiveSubShader, pass);
        if (passName != nullptr && std::strcmp(passName->c_str(), name.c_str()) == 0)
            return pass;
    }
    return -1;
}

int Material::SetPass(int pass, ShaderPassContext& context, int subShader, int flags)
{
    Shader* shader = GetShader();
    const RuntimeShader* form = RuntimeShaderOf(shader);
    // Callers index from scripts and recorded commands: an index the shader lacks would read past
    // its sub-shaders or passes.
    const int subShaders = form != nullptr ? GetSubShaderCount(*form) : 0;
    const int passes = subShader >= 0 && subShader < subShaders ? GetSubShaderPassCount(*form, subShader) : 0;
    if (pass < 0 || pass >= passes)
    {
        const core::string message =
            FormatString("Material '%s' cannot apply pass %d of sub-shader %d: its shader has %d sub-shaders and "
                         "%d passes there.",
                         GetName(), pass, subShader, subShaders, passes);
        ErrorString(message.c_str());
        return -1;
    }
    return ApplyPass(context, *shader, subShader, pass, flags);
}

int Material::ApplyPass(ShaderPassContext& context, Shader& shader, int subShader, int pass, int flags,
                        ShaderSubProgram** applied)
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData == nullptr)
        return -1;
    if (m_SharedMaterialData->HasFlag(kStateDirty))
        UpdateStateHashes();
    return ApplySubShaderPass(*m_SharedMaterialData, context, shader, subShader, pass, flags, applied);
}

void Material::SetShaderPassEnabled(int passNameID, bool enabled)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData == nullptr)
        return;
    dynamic_array<std::int32_t>& disabled = m_SharedMaterialData->disabledPasses;
    if (enabled)
    {
        for (std::size_t i = 0; i < disabled.size();)
            if (disabled[i] == passNameID)
            {
                disabled[i] = disabled.back();
                disabled.resize(disabled.size() - 1);
            }
            else
                ++i;
        return;
    }
    if (std::find(disabled.begin(), disabled.end(), passNameID) == disabled.end())
        disabled.push_back(passNameID);
}

bool Material::GetShaderPassEnabled(int passNameID) const
{
    if (m_SharedMaterialData == nullptr)
        return true;
    const dynamic_array<std::int32_t>& disabled = m_SharedMaterialData->disabledPasses;
    return std::find(disabled.begin(), disabled.end(), passNameID) == disabled.end();
}

void Material::SetOverrideTag(int tagID, int valueID)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->SetOverrideTag(tagID, valueID);
}

int Material::GetOverrideTag(int tagID) const
{
    return m_SharedMaterialData != nullptr ? m_SharedMaterialData->GetOverrideTag(tagID) : 0;
}

int Material::GetTagValue(int tagID, bool activeSubShaderOnly) const
{
    const int value = GetOverrideTag(tagID);
    if (value > 0)
        return value;
    // No error shader here: a material without a shader has no tags.
    const Shader* shader = m_Shader.GetIfOfType();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetTagValue(tagID, activeSubShaderOnly)
                                                                       : 0;
}

core::string Material::GetTag(const core::string& tag, bool activeSubShaderOnly,
                              const core::string& defaultValue) const
{
    const int value = GetTagValue(ShaderTagNameToID(tag), activeSubShaderOnly);
    return value > 0 ? ShaderTagIDToName(value) : core::string(defaultValue.c_str(), defaultValue.size(), kMemString);
}

void Material::SetEnableInstancing(bool enabled)
{
    m_EnableInstancingVariants = enabled;
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData == nullptr)
        return;
    if (enabled)
        m_SharedMaterialData->SetFlag(kInstancingEnabled);
    else
        m_SharedMaterialData->ClearFlag(kInstancingEnabled);
}
