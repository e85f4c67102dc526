// The stage programs of a pass and the variants of them that failed on the device.

#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderProgram.h"

PassState::~PassState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void PassState::SetProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kPassProgramSlotCount)
        return;
    if (!program->HasSubPrograms())
    {
        m_Unsupported = true;
        return;
    }
    MergeFailedVariants(*program);
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->AddRef();
    program->UpdateShadowVariantFlag();
}

void PassState::MergeFailedVariants(Program& program)
{
    m_FailedLock.WriteLock();
    const dynamic_array<ShaderKeywordSet>& failed = program.LockFailedListRead();
    for (const ShaderKeywordSet& keywords : failed)
        m_FailedVariants.push_back(keywords);
    program.UnlockFailedListRead();
    m_FailedLock.WriteUnlock();
}

bool PassState::HasShadowVariants() const
{
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasShadowVariants())
            return true;
    return false;
}

bool PassState::HasFailedVariantMatch() const
{
    m_FailedLock.ReadLock();
    bool match = false;
    if (!m_FailedVariants.empty())
        for (const Program* program : m_Programs)
            match = match || (program != nullptr && program->HasVariantIn(m_FailedVariants));
    m_FailedLock.ReadUnlock();
    return match;
}

void PassState::RemoveFailedVariants()
{
    if (!HasFailedVariantMatch())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(m_FailedVariants);
        if (!program->HasSubPrograms())
            m_Unsupported = true;
    }
}
