#include "Runtime/Graphics/Materials/ShaderPassLookup.h"

#include "Runtime/Shaders/RuntimeShader.h"

int GetSubShaderCount(const RuntimeShader& shader)
{
    return static_cast<int>(shader.m_SubShaders.size());
}

int GetSubShaderPassCount(const RuntimeShader&, int)
{
    // Sub-shaders of this build hold no passes.
    return 0;
}

const core::string* GetSubShaderPassName(const RuntimeShader&, int, int)
{
    return nullptr;
}

int ApplySubShaderPass(SharedMaterialData&, ShaderPassContext&, Shader&, int, int, int)
{
    return -1;
}
