#include "Runtime/Graphics/Materials/ShaderPassContext.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
ShaderPassContext* s_GlobalContext = nullptr;
} // namespace

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    word = source.word;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    stateFlag = source.stateFlag;
    graphicsJobs = source.graphicsJobs;
}

void CreateGlobalShaderPassContext(bool graphicsJobs)
{
    DestroyGlobalShaderPassContext();
    s_GlobalContext = MOXEL_NEW(ShaderPassContext, kMemShader, kMemShader);
    s_GlobalContext->graphicsJobs = graphicsJobs ? 1 : 0;
}

void DestroyGlobalShaderPassContext()
{
    MOXEL_DELETE(s_GlobalContext, kMemShader);
    s_GlobalContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContext()
{
    return s_GlobalContext;
}
