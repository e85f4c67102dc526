// The behaviour's stored field after the component's: "m_Enabled" : "UInt8", followed by
// alignment to 4 bytes.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr TransferMetaFlags kEnabledMetaFlags = 0x101;
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    // Any stored non-zero byte means enabled; the flag is kept as 0 or 1.
    m_Enabled = m_Enabled != 0 ? 1 : 0;
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
