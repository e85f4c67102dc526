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
void Behaviour::TransferFields(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    // Any stored non-zero byte means enabled; the flag is kept as 0 or 1.
    m_Enabled = m_Enabled != 0 ? 1 : 0;
    transfer.Align();
}

void Behaviour::TransferStreamWrite(StreamWriteTransfer& transfer)
{
    TransferFields(transfer);
}

void Behaviour::TransferStreamRead(StreamReadTransfer& transfer)
{
    TransferFields(transfer);
}

void Behaviour::TransferRemap(PPtrRemapTransfer& transfer)
{
    TransferFields(transfer);
}

void Behaviour::TransferTypeTree(TypeTreeBuilder& transfer)
{
    TransferFields(transfer);
}

void Behaviour::TransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    TransferFields(transfer);
}

void Behaviour::TransferSafeRead(SafeReadTransfer& transfer)
{
    TransferFields(transfer);
}

void Behaviour::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)
{
    TransferStreamWrite(transfer);
}

void Behaviour::VirtualTransferStreamRead(StreamReadTransfer& transfer)
{
    TransferStreamRead(transfer);
}

void Behaviour::VirtualTransferRemap(PPtrRemapTransfer& transfer)
{
    TransferRemap(transfer);
}

void Behaviour::VirtualTransferTypeTree(TypeTreeBuilder& transfer)
{
    TransferTypeTree(transfer);
}

void Behaviour::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    TransferSwappedRead(transfer);
}

void Behaviour::VirtualTransferSafeRead(SafeReadTransfer& transfer)
{
    TransferSafeRead(transfer);
}
