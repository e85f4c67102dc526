// The stored form of the cluster input manager: its stored inputs (the run-time ones never are).

#include <type_traits>

#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

template <class TransferFunction>
void ClusterInputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The inputs hold no references, so the remap visits the base alone.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.Transfer(m_Inputs, "m_Inputs");
        transfer.Align();
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ClusterInputManager)
