// The component's stored field: its owner as "m_GameObject" : "PPtr<GameObject>", which object
// copies through memory leave out.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

void Component::TransferStreamWrite(StreamWriteTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    WriteStoredObjectReference(transfer, m_GameObject);
}

void Component::TransferStreamRead(StreamReadTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    m_GameObject = static_cast<GameObject*>(ReadStoredObjectReference(transfer, TypeOf<GameObject>()));
}

void Component::TransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    m_GameObject = static_cast<GameObject*>(ReadStoredObjectReference(transfer, TypeOf<GameObject>()));
}

void Component::TransferRemap(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    transfer.PushMetaFlag(kGameObjectLinkMetaFlags);
    const InstanceID mapped =
        transfer.MapInstanceID(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0);
    if (transfer.IsWritingBack())
        m_GameObject = static_cast<GameObject*>(ResolveInstanceIDOfClass(mapped, TypeOf<GameObject>()));
    transfer.PopMetaFlag();
}

void Component::TransferTypeTree(TypeTreeBuilder& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    BuildStoredObjectReferenceTree(transfer, "m_GameObject", "PPtr<GameObject>", &m_GameObject,
                                   kGameObjectLinkMetaFlags);
}

void Component::TransferSafeRead(SafeReadTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    if (transfer.BeginField("m_GameObject", "PPtr<GameObject>", nullptr, true) ==
        SafeReadTransfer::kFieldAbsent)
        return;
    m_GameObject = static_cast<GameObject*>(SafeReadStoredObjectReference(transfer, TypeOf<GameObject>()));
    transfer.EndField();
}

void Component::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)
{
    TransferStreamWrite(transfer);
}

void Component::VirtualTransferStreamRead(StreamReadTransfer& transfer)
{
    TransferStreamRead(transfer);
}

void Component::VirtualTransferRemap(PPtrRemapTransfer& transfer)
{
    TransferRemap(transfer);
}

void Component::VirtualTransferTypeTree(TypeTreeBuilder& transfer)
{
    TransferTypeTree(transfer);
}

void Component::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    TransferSwappedRead(transfer);
}

void Component::VirtualTransferSafeRead(SafeReadTransfer& transfer)
{
    TransferSafeRead(transfer);
}
