// The component's stored field: its owner as "m_GameObject" : "PPtr<GameObject>", which object
// copies through memory leave out.

#include "Runtime/BaseClasses/Component.h"

#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
        WriteStoredObjectReference(transfer, m_GameObject);
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.PushMetaFlag(kGameObjectLinkMetaFlags);
        const InstanceID mapped =
            transfer.MapInstanceID(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0);
        if (transfer.IsWritingBack())
            m_GameObject = static_cast<GameObject*>(ResolveInstanceIDOfClass(mapped, TypeOf<GameObject>()));
        transfer.PopMetaFlag();
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        BuildStoredObjectReferenceTree(transfer, "m_GameObject", "PPtr<GameObject>", &m_GameObject,
                                       kGameObjectLinkMetaFlags);
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.BeginField("m_GameObject", "PPtr<GameObject>", nullptr, true) ==
            SafeReadTransfer::kFieldAbsent)
            return;
        m_GameObject =
            static_cast<GameObject*>(SafeReadStoredObjectReference(transfer, TypeOf<GameObject>()));
        transfer.EndField();
    }
    else
        m_GameObject = static_cast<GameObject*>(ReadStoredObjectReference(transfer, TypeOf<GameObject>()));
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Component)
