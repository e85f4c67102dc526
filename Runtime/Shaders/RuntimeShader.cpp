#include "Runtime/Shaders/RuntimeShader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/PropertyNameText.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{
struct NamedQueue
{
    const char* name;
    int value;
};
const NamedQueue kNamedQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
constexpr int kLargestLOD = 2147483647;
int s_GlobalMaximumLOD = kLargestLOD;
bool s_ShaderSystemInitialized = false;

core::string& GlobalRenderPipeline()
{
    static core::string name(kMemShader);
    return name;
}

void DeleteSubShaders(dynamic_array<RuntimeSubShader*>& subShaders)
{
    for (RuntimeSubShader* subShader : subShaders)
        MOXEL_DELETE(subShader, kMemShader);
    subShaders.clear();
}

bool MatchesRenderPipeline(const RuntimeSubShader& subShader)
{
    const int value = FindShaderTagValue(subShader.m_Tags, kShaderTagRenderPipeline);
    if (value == 0)
        return true;
    const core::string& global = GetGlobalRenderPipeline();
    return !global.empty() && ShaderTagIDToName(value) == global;
}
} // namespace

RuntimeShader::RuntimeShader() : m_DefaultProperties(kMemShader) {}

RuntimeShader::~RuntimeShader()
{
    DeleteSubShaders(m_RemovedSubShaders);
    DeleteSubShaders(m_SubShaders);
}

RuntimeSubShader* RuntimeShader::GetActiveSubShader() const
{
    if (m_ActiveSubShader < 0 || m_ActiveSubShader >= GetSubShaderCount())
        return nullptr;
    return m_SubShaders[m_ActiveSubShader];
}

int RuntimeShader::GetTag(int tagName, bool activeOnly) const
{
    if (activeOnly)
    {
        const RuntimeSubShader* active = GetActiveSubShader();
        return active != nullptr ? FindShaderTagValue(active->m_Tags, tagName) : 0;
    }
    for (const RuntimeSubShader* subShader : m_SubShaders)
    {
        const int value = FindShaderTagValue(subShader->m_Tags, tagName);
        if (value != 0)
            return value;
    }
    return 0;
}

const core::string* RuntimeShader::FindDependency(const core::string& name) const
{
    for (const std::pair<core::string, core::string>& dependency : m_DependencyNames)
        if (dependency.first == name)
            return &dependency.second;
    return nullptr;
}

int RuntimeShader::GetSubShaderRenderQueue(int subShader) const
{
    if (subShader < 0 || subShader >= GetSubShaderCount() || m_SubShaders[subShader]->m_RenderQueue == -1)
        return m_RenderQueue;
    return m_SubShaders[subShader]->m_RenderQueue;
}

ShaderPropertyStore* RuntimeShader::CopyDefaultProperties(MemLabelIdentifier label) const
{
    return ShaderPropertyStore::CreateCopy(label, m_DefaultProperties);
}

void RuntimeShader::PrepareStateBlocks(std::int32_t stateKey, const ShaderPropertyStore* local,
                                       const ShaderPropertyStore* global)
{
    for (RuntimeSubShader* subShader : m_SubShaders)
        for (ShaderPass* pass : subShader->m_Passes)
            pass->GetState().EnsureStateObjects(stateKey, local, global);
}

void RuntimeShader::SelectActiveSubShader(const Shader* shader)
{
    m_HasVertexForwardOrPrepassPasses = false;
    for (RuntimeSubShader* subShader : m_SubShaders)
    {
        subShader->UpdateFlags(shader);
        m_HasVertexForwardOrPrepassPasses |= subShader->m_HasVertexForwardOrPrepassPasses;
    }
    const int limit = m_MaximumLOD == -1 ? GetGlobalMaximumLOD() : m_MaximumLOD;
    m_ActiveSubShader = -1;
    const int count = GetSubShaderCount();
    for (int category = 0; category < kPassCategoryCount; ++category)
    {
        m_CategorySubShader[category] = -1;
        for (int i = 0; i < count; ++i)
        {
            const RuntimeSubShader& subShader = *m_SubShaders[i];
            if (subShader.GetValidPassCount() <= 0 || subShader.m_LOD > limit || !MatchesRenderPipeline(subShader))
                continue;
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = i;
            if ((subShader.m_PassCategoryMask & (1u << category)) != 0)
            {
                m_CategorySubShader[category] = i;
                break;
            }
        }
        // A category served only by a later sub-shader than an earlier category's is not used;
        // the vertex-lit lightmap category stands apart.
        if (category == kPassCategoryVertexLM)
            continue;
        for (int earlier = 0; earlier < category; ++earlier)
            if (m_CategorySubShader[earlier] != -1 && m_CategorySubShader[earlier] < m_CategorySubShader[category])
            {
                m_CategorySubShader[category] = -1;
                break;
            }
    }
    if (m_ActiveSubShader == -1 && count > 0)
        m_ActiveSubShader = 0;

    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    const RuntimeSubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    int queue = kDefaultRenderQueue;
    if (ParseQueueTag(active->m_Tags, shader, queue))
        m_RenderQueue = queue;
    m_IgnoreProjector = FindShaderTagValue(active->m_Tags, kShaderTagIgnoreProjector) == kShaderTagTrue;
    const int batching = FindShaderTagValue(active->m_Tags, kShaderTagDisableBatching);
    m_DisableBatching = batching == kShaderTagTrue ? 1 : batching == kShaderTagLodFading ? 2 : 0;
}

void RuntimeShader::SetMaximumLOD(const Shader* shader, int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    SelectActiveSubShader(shader);
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    for (int i = GetSubShaderCount(); i-- > 0;)
    {
        RuntimeSubShader* subShader = m_SubShaders[i];
        if (subShader->RemoveUnsupportedPasses(m_Name))
            continue;
        m_RemovedSubShaders.push_back(subShader);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void RuntimeShader::DeleteRemovedSubShaders()
{
    DeleteSubShaders(m_RemovedSubShaders);
}

ShaderPass* RuntimeShader::FindShadowCasterPass(int& passIndex) const
{
    passIndex = 0;
    for (const RuntimeSubShader* subShader : m_SubShaders)
    {
        const int index = subShader->FindShadowCasterPassIndex();
        if (index >= 0)
        {
            passIndex = index;
            return subShader->GetPass(index);
        }
    }
    return nullptr;
}

int GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

void SetGlobalMaximumLODValue(int lod)
{
    s_GlobalMaximumLOD = lod;
}

const core::string& GetGlobalRenderPipeline()
{
    return GlobalRenderPipeline();
}

void SetGlobalRenderPipelineValue(const core::string& name)
{
    GlobalRenderPipeline().assign(name.c_str(), name.size());
}

void InitShaderSystemGlobals()
{
    if (s_ShaderSystemInitialized)
        return;
    s_ShaderSystemInitialized = true;
    s_GlobalMaximumLOD = kLargestLOD;
}

void ResetShaderSystemGlobals()
{
    s_ShaderSystemInitialized = false;
}

bool ParseRenderQueue(const core::string& text, int& queue)
{
    core::string upper(text.c_str(), text.size(), kMemTempAlloc);
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    for (const NamedQueue& named : kNamedQueues)
    {
        const size_t length = std::strlen(named.name);
        if (upper.size() < length || std::memcmp(upper.c_str(), named.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = named.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end == rest)
            continue;
        // Clamped so a huge offset cannot overflow the queue.
        long long sum = static_cast<long long>(named.value) + offset;
        if (sum > INT_MAX)
            sum = INT_MAX;
        if (sum < INT_MIN)
            sum = INT_MIN;
        queue = static_cast<int>(sum);
        return true;
    }
    return false;
}

void BuildDefaultProperties(const SerializedShader& parsed, ShaderPropertyStore& store)
{
    store.Clear(true);
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const int id = InternPropertyName(property.m_Name);
        if (id == -1)
            continue;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2],
                             property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropColor:
            store.SetVector(id, value, kShaderPropFlagColor);
            break;
        case kSerializedPropVector:
            store.SetVector(id, value, 0);
            break;
        case kSerializedPropFloat:
        case kSerializedPropRange:
            store.SetFloat(id, 0, property.m_DefValue[0]);
            break;
        case kSerializedPropTexture:
            if (store.FindTextureRecord(id) < 0)
                store.AddTexturePropertyFromDefault(
                    FastTexturePropertyName(id),
                    property.m_DefTexture.m_DefaultName.empty()
                        ? -1
                        : InternPropertyName(property.m_DefTexture.m_DefaultName),
                    property.m_DefTexture.m_TexDim);
            break;
        default:
            break;
        }
    }
}
