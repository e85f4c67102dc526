// The stored form of the input manager: its axes, each with its buttons as key names.

#include <type_traits>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr int kAxisLayoutVersion = 3;

// A button is stored as its key's name: "" for none (and for codes without a name), and a name
// that is no key's reads as none.
template <class TransferFunction>
void TransferButton(TransferFunction& transfer, std::int32_t& keyCode, const char* fieldName)
{
    core::string name(GetKeyName(keyCode));
    transfer.Transfer(name, fieldName);
    if constexpr (TransferFunction::IsReading())
        keyCode = name.empty() ? 0 : StringToKey(name);
}
} // namespace

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kAxisLayoutVersion);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, negativeButton, "negativeButton");
    TransferButton(transfer, positiveButton, "positiveButton");
    TransferButton(transfer, altNegativeButton, "altNegativeButton");
    TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    // The name's hash follows the name, whatever changed it.
    m_NameHash = HashAxisName(m_Name.c_str(), m_Name.size());
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kLayoutVersion);
    m_AxisNames.Invalidate();
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    // Data from before the Submit and Cancel axes gains them.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsVersionAtMost(1))
            AddSubmitCancelAxes();
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(InputManager)
