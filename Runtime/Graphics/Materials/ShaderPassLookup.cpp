#include "Runtime/Graphics/Materials/ShaderPassLookup.h"

#include "Runtime/Graphics/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

int GetSubShaderCount(const RuntimeShader& shader)
{
    return shader.GetSubShaderCount();
}

int GetSubShaderPassCount(const RuntimeShader& shader, int subShader)
{
    if (subShader < 0 || subShader >= shader.GetSubShaderCount())
        return 0;
    return shader.GetSubShader(subShader).GetValidPassCount();
}

const core::string* GetSubShaderPassName(const RuntimeShader& shader, int subShader, int pass)
{
    if (pass < 0 || pass >= GetSubShaderPassCount(shader, subShader))
        return nullptr;
    return &shader.GetSubShader(subShader).GetPass(pass)->m_Name;
}

int ApplySubShaderPass(SharedMaterialData& data, ShaderPassContext& context, Shader& shader, int subShader,
                       int pass, int flags, ShaderSubProgram** applied)
{
    const RuntimeShader* form = shader.GetRuntimeShader();
    if (form == nullptr || pass < 0 || pass >= GetSubShaderPassCount(*form, subShader))
        return -1;
    ShaderPass& chosen = *form->GetSubShader(subShader).GetPass(pass);
    return data.ApplyPassWithMaterialKeywords(context, &shader, chosen, pass, (flags & kApplyPassUseCache) != 0,
                                              nullptr, applied);
}
