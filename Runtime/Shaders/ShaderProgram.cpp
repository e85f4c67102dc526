#include "Runtime/Shaders/ShaderProgram.h"

#include <climits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/ShaderVariantGeneration.h"

namespace
{
bool OnNullDevice()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return device != nullptr && device->GetRenderer() == kGfxRendererNull;
}

void DestroySubProgramOnDevice(ShaderSubProgram* subProgram)
{
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        device->DestroySubProgram(subProgram);
    else
        DeleteShaderSubProgram(subProgram);
}

bool Contains(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& keywords)
{
    for (const ShaderKeywordSet& set : sets)
        if (set == keywords)
            return true;
    return false;
}

int Score(const ShaderKeywordSet& request, const ShaderKeywordSet& candidate)
{
    int matches = 0;
    int extras = 0;
    for (int k = 0; k < 4; ++k)
    {
        matches += __builtin_popcountll(request.words[k] & candidate.words[k]);
        extras += __builtin_popcountll(candidate.words[k] & ~request.words[k]);
    }
    return matches - 16 * extras;
}

// SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE: built-in keywords 5, 6 and 7.
constexpr std::uint64_t kShadowKeywordBits = 0xE0u;
} // namespace

int FindBestVariant(const ShaderKeywordSet& request, const dynamic_array<ShaderKeywordSet>& candidates,
                    const dynamic_array<ShaderKeywordSet>* failed)
{
    int best = INT_MIN;
    int result = -1;
    for (size_t j = 0; j < candidates.size(); ++j)
    {
        const int score = Score(request, candidates[j]);
        if (result != -1 && score <= best)
            continue;
        if (failed != nullptr && Contains(*failed, candidates[j]))
            continue;
        best = score;
        result = static_cast<int>(j);
    }
    return result;
}

Program* Program::Create(MemLabelIdentifier label, size_t capacity, int stage)
{
    return MOXEL_NEW(Program, label, label, capacity, stage);
}

Program::Program(MemLabelIdentifier label, size_t capacity, int stage) : m_Label(label), m_Stage(stage)
{
    m_SubPrograms.reserve(capacity);
    m_KeywordSets.reserve(capacity);
}

Program::~Program()
{
    BumpShaderVariantGeneration();
    for (ShaderSubProgram* subProgram : m_SubPrograms)
        if (subProgram != nullptr)
            DestroySubProgramOnDevice(subProgram);
}

void Program::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = m_Label;
        MOXEL_DELETE(this, label);
    }
}

void Program::AddSubProgram(ShaderSubProgram* subProgram)
{
    m_HasAddedSubPrograms = true;
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram != nullptr && !gpuProgram->IsSupported() && !OnNullDevice())
    {
        m_FailedLock.WriteLock();
        m_FailedVariants.push_back(subProgram->GetKeywords());
        m_FailedLock.WriteUnlock();
        DeleteShaderSubProgram(subProgram);
        return;
    }
    m_SubPrograms.push_back(subProgram);
    m_KeywordSets.push_back(subProgram->GetKeywords());
}

void Program::UpdateShadowVariantFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& keywords : m_KeywordSets)
        if (keywords.words[0] & kShadowKeywordBits)
            m_HasShadowVariants = true;
}

ShaderSubProgram* Program::GetSubProgram(const ShaderKeywordSet& request, ShaderKeywordSet* failedKeywords,
                                         int* status)
{
    *status = kProgramVariantValid;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    const std::uint32_t hash = KeywordSetHash(request);
    ShaderSubProgram* cached = nullptr;
    m_CacheLock.ReadLock();
    const bool hit = m_Cache.Find(request, hash, &cached);
    m_CacheLock.ReadUnlock();
    if (hit)
        return cached;

    m_FailedLock.ReadLock();
    const int index = FindBestVariant(request, m_KeywordSets, &m_FailedVariants);
    m_FailedLock.ReadUnlock();
    ShaderSubProgram* chosen = index >= 0 ? m_SubPrograms[static_cast<size_t>(index)] : nullptr;
    if (chosen != nullptr)
        ValidateSubProgram(chosen, request, failedKeywords, status);
    if (*status == kProgramVariantRetry)
        return chosen;
    m_CacheLock.WriteLock();
    m_Cache.Insert(request, hash, chosen);
    m_CacheLock.WriteUnlock();
    return chosen;
}

void Program::ValidateSubProgram(ShaderSubProgram* subProgram, const ShaderKeywordSet& request,
                                 ShaderKeywordSet* failedKeywords, int* status)
{
    subProgram->EnsureGpuProgram();
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if ((gpuProgram != nullptr && gpuProgram->IsSupported()) || OnNullDevice())
        return;
    m_FailedLock.WriteLock();
    AddFailedLocked(request);
    if (failedKeywords != nullptr)
        AddFailedLocked(subProgram->GetKeywords());
    m_FailedLock.WriteUnlock();
    if (failedKeywords != nullptr)
        *failedKeywords = subProgram->GetKeywords();
    *status = kProgramVariantRetry;
}

void Program::AddFailedVariant(const ShaderKeywordSet& keywords)
{
    m_FailedLock.WriteLock();
    AddFailedLocked(keywords);
    m_FailedLock.WriteUnlock();
}

void Program::AddFailedLocked(const ShaderKeywordSet& keywords)
{
    if (!Contains(m_FailedVariants, keywords))
        m_FailedVariants.push_back(keywords);
}

const dynamic_array<ShaderKeywordSet>& Program::LockFailedListRead()
{
    m_FailedLock.ReadLock();
    return m_FailedVariants;
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const
{
    for (const ShaderKeywordSet& keywords : m_KeywordSets)
        if (Contains(sets, keywords))
            return true;
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    BumpShaderVariantGeneration();
    m_Cache.Clear();
    for (const ShaderKeywordSet& set : sets)
    {
        size_t k = 0;
        while (k < m_SubPrograms.size())
        {
            if (!(m_KeywordSets[k] == set))
            {
                ++k;
                continue;
            }
            DestroySubProgramOnDevice(m_SubPrograms[k]);
            m_SubPrograms[k] = m_SubPrograms.back();
            m_KeywordSets[k] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}
