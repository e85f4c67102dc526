#include "Runtime/Shaders/RuntimeSubShader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kPassCategories[kPassTypeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5, 6};

bool IsShadowCaster(const ShaderPass& pass)
{
    return FindShaderTagValue(pass.m_Tags, kShaderTagLightMode) == kShaderTagShadowCaster;
}

bool HasShadowVariants(const ShaderPass& pass)
{
    for (int stage = 0; stage < kPassProgramSlotCount; ++stage)
    {
        const Program* program = pass.GetState().GetProgram(stage);
        if (program != nullptr && program->HasShadowVariants())
            return true;
    }
    return false;
}
} // namespace

int GetPassCategory(int passType)
{
    return passType >= 0 && passType < kPassTypeCount ? kPassCategories[passType] : kPassCategoryNone;
}

RuntimeSubShader::~RuntimeSubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

RuntimeSubShader* RuntimeSubShader::Clone(const RuntimeSubShader& source)
{
    RuntimeSubShader* clone = MOXEL_NEW(RuntimeSubShader, kMemShader);
    if (clone == nullptr)
        return nullptr;
    for (ShaderPass* pass : source.m_Passes)
    {
        pass->AddRef();
        clone->m_Passes.push_back(pass);
    }
    clone->m_Tags.assign(source.m_Tags.begin(), source.m_Tags.end());
    clone->m_LOD = source.m_LOD;
    clone->m_CastsShadows = source.m_CastsShadows;
    clone->m_ShadowCasterPass = source.m_ShadowCasterPass;
    return clone;
}

void RuntimeSubShader::AddPass(ShaderPass* pass)
{
    m_Passes.push_back(pass);
}

void RuntimeSubShader::CollectPassesByName(const core::string& name, dynamic_array<ShaderPass*>& out) const
{
    for (ShaderPass* pass : m_Passes)
        if (pass->m_Name == name)
        {
            pass->AddRef();
            out.push_back(pass);
        }
}

int RuntimeSubShader::FindShadowCasterPassIndex() const
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (IsShadowCaster(*m_Passes[i]))
            return static_cast<int>(i);
    return -1;
}

void RuntimeSubShader::UpdateFlags(const Shader* shader)
{
    // Everything is recomputed: a pass removed since the last selection leaves no flag behind.
    m_PassCategoryMask = 0;
    m_HasVertexForwardOrPrepassPasses = false;
    m_ForwardAddShadows = false;
    m_HasForwardAddPass = false;
    m_HasOnlyDirectionalForwardBase = false;
    bool sawAlways = false;
    for (const ShaderPass* pass : m_Passes)
    {
        const int type = pass->GetLightMode();
        const int category = GetPassCategory(type);
        if (category != kPassCategoryNone)
            m_PassCategoryMask |= 1u << category;
        if ((m_PassCategoryMask & 13u) != 0)
            m_HasVertexForwardOrPrepassPasses = true;
        if (type == kPassTypeForwardAdd)
        {
            m_HasForwardAddPass = true;
            if (HasShadowVariants(*pass) || FindShaderTagValue(pass->m_Tags, kShaderTagShadowSupport) != 0)
                m_ForwardAddShadows = true;
        }
        if (type == kPassTypeForwardBase && (pass->GetPassFlags() & kPassFlagOnlyDirectional) != 0)
            m_HasOnlyDirectionalForwardBase = true;
        if (type == kPassTypeAlways)
            sawAlways = true;
    }
    if (m_PassCategoryMask == 0 && sawAlways)
        m_PassCategoryMask = 5;
    m_ShadowCasterPass = FindShadowCasterPassIndex();
    if (FindShaderTagValue(m_Tags, kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        m_CastsShadows = false;
    m_RenderQueue = -1;
    int queue = -1;
    if (ParseQueueTag(m_Tags, shader, queue))
        m_RenderQueue = queue;
}

void RuntimeSubShader::ErasePass(int index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

bool RuntimeSubShader::RemoveUnsupportedPasses(const core::string& shaderName)
{
    std::uint32_t removedTypes = 0;
    std::uint32_t removedCategories = 0;
    bool removed = false;
    for (int i = 0; i < static_cast<int>(m_Passes.size());)
    {
        ShaderPass& pass = *m_Passes[i];
        pass.ParseTagFlags();
        if (pass.IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        const int lightMode = FindShaderTagValue(pass.m_Tags, kShaderTagLightMode);
        if (lightMode == 0 || lightMode == kShaderTagVertex || lightMode == kShaderTagVertexLM ||
            lightMode == kShaderTagVertexLMRGBM)
            return false;
        const int type = pass.GetLightMode();
        removedTypes |= 1u << type;
        const int category = GetPassCategory(type);
        if (category != kPassCategoryNone)
            removedCategories |= 1u << category;
        ErasePass(i);
        removed = true;
    }
    if (removed)
    {
        // One unsupported pass of a kind takes the other passes of its kind and category along.
        for (int i = 0; i < static_cast<int>(m_Passes.size());)
        {
            const int type = m_Passes[i]->GetLightMode();
            const int category = GetPassCategory(type);
            const bool drop = (removedTypes & (1u << type)) != 0 ||
                              (category != kPassCategoryNone && (removedCategories & (1u << category)) != 0);
            if (drop)
                ErasePass(i);
            else
                ++i;
        }
        if (m_ShadowCasterPass >= 0)
            m_ShadowCasterPass = FindShadowCasterPassIndex();
    }
    if (!m_Passes.empty())
        return true;
    LogPrintf("WARNING: Shader ");
    LogPrintf("Unsupported: '%s' - All passes removed\n", shaderName.c_str());
    return false;
}

void ReportUndefinedQueue(const Shader* shader, const core::string& text)
{
    const char* name = shader != nullptr ? shader->GetName() : "Unknown";
    const core::string message = FormatString("Shader %s uses undefined Queue: '%s'", name, text.c_str());
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, shader != nullptr ? shader->GetInstanceID() : 0, 0,
                     0);
}

bool ParseQueueTag(const ShaderTagIDMap& tags, const Shader* shader, int& queue)
{
    const int value = FindShaderTagValue(tags, kShaderTagQueue);
    if (value == 0)
        return false;
    const core::string text = ShaderTagIDToName(value);
    if (ParseRenderQueue(text, queue))
        return true;
    ReportUndefinedQueue(shader, text);
    return false;
}
