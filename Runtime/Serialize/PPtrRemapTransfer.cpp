#include "Runtime/Serialize/PPtrRemapTransfer.h"

#include "Runtime/Logging/LogAssert.h"

PPtrRemapTransfer::PPtrRemapTransfer(TransferFlags flags, bool writeBack)
    : m_Mapping(nullptr), m_PushedMetaFlags(kMemTempAlloc), m_BaseMetaFlags(kNoMetaFlags),
      m_CurrentMetaFlags(kNoMetaFlags), m_UnrecordedPushes(0), m_WriteBack(writeBack),
      m_ReportedMissingMapping(false)
{
    ResetBase(flags);
    m_PushedMetaFlags.reserve(4);
}

TransferMetaFlags& PPtrRemapTransfer::Top()
{
    return m_PushedMetaFlags.empty() ? m_BaseMetaFlags : m_PushedMetaFlags.back();
}

void PPtrRemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_CurrentMetaFlags = flags | m_CurrentMetaFlags;
    if (m_UnrecordedPushes == 0 && m_PushedMetaFlags.push_back(m_CurrentMetaFlags))
        return;
    // The flags still reach the references below; the matching pops are counted off first.
    if (m_UnrecordedPushes == 0)
        ErrorString("The reference remapper could not grow its meta-flag stack");
    ++m_UnrecordedPushes;
}

void PPtrRemapTransfer::PopMetaFlag()
{
    if (m_UnrecordedPushes > 0)
    {
        if (--m_UnrecordedPushes == 0)
            m_CurrentMetaFlags = Top();
        return;
    }
    if (m_PushedMetaFlags.empty())
    {
        ErrorString("The reference remapper's meta flags were popped more often than pushed");
        return;
    }
    m_PushedMetaFlags.pop_back();
    m_CurrentMetaFlags = Top();
}

void PPtrRemapTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    m_CurrentMetaFlags |= flags;
    if (m_UnrecordedPushes == 0)
        Top() = m_CurrentMetaFlags;
}

InstanceID PPtrRemapTransfer::MapInstanceID(InstanceID id)
{
    if (m_Mapping == nullptr)
    {
        if (!m_ReportedMissingMapping)
            ErrorString("The reference remapper has no instance-ID mapping; references are left as they are");
        m_ReportedMissingMapping = true;
        return id;
    }
    return m_Mapping->MapInstanceID(id, m_CurrentMetaFlags);
}
