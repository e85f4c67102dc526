#include "Runtime/Input/ClusterInput.h"

#include "Runtime/Input/ClusterInputDeviceMap.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

const char* GetClusterInputTypeName(std::int32_t type)
{
    switch (type)
    {
    case kClusterInputButton:
        return "button";
    case kClusterInputAxis:
        return "axis";
    case kClusterInputTracker:
        return "tracker";
    case kClusterInputCustom:
        return "custom";
    default:
        return "";
    }
}

ClusterInput::ClusterInput() = default;

ClusterInput::ClusterInput(const core::string& name, const core::string& deviceName, const core::string& serverUrl,
                           std::int32_t index, std::int32_t type)
    : m_Name(name), m_DeviceName(deviceName), m_ServerUrl(serverUrl), m_Type(type), m_Index(index)
{
}

void ClusterInput::Redefine(const core::string& deviceName, const core::string& serverUrl, std::int32_t index,
                            std::int32_t type)
{
    m_DeviceName = deviceName;
    m_ServerUrl = serverUrl;
    m_Index = index;
    m_Type = type;
    m_DeviceKeyDirty = true;
}

void ClusterInput::Update()
{
    ClusterInputDeviceMap* devices = GetClusterInputDeviceMap();
    if (devices == nullptr)
        return;
    if (m_DeviceKeyDirty)
    {
        m_DeviceKeyDirty = false;
        m_DeviceKey = core::string(GetClusterInputTypeName(m_Type));
        m_DeviceKey += m_DeviceName;
    }
    switch (m_Type)
    {
    case kClusterInputAxis:
        m_AxisValue = devices->ReadAxis(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
        break;
    case kClusterInputTracker:
        m_TrackerPosition = devices->ReadTrackerPosition(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
        m_TrackerRotation = devices->ReadTrackerRotation(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
        break;
    case kClusterInputButton:
        m_ButtonState = devices->ReadButton(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index) ? 1 : 0;
        break;
    default:
        // Custom inputs keep what scripts set.
        break;
    }
}

namespace
{
template <class TransferFunction>
void TransferSyncBlock(TransferFunction& transfer, ClusterInput& input)
{
    transfer.TransferBasicData(input.m_ButtonState);
    transfer.TransferBasicData(input.m_AxisValue);
    transfer.TransferBasicData(input.m_TrackerPosition.x);
    transfer.TransferBasicData(input.m_TrackerPosition.y);
    transfer.TransferBasicData(input.m_TrackerPosition.z);
    transfer.TransferBasicData(input.m_TrackerRotation.x);
    transfer.TransferBasicData(input.m_TrackerRotation.y);
    transfer.TransferBasicData(input.m_TrackerRotation.z);
    transfer.TransferBasicData(input.m_TrackerRotation.w);
}
} // namespace

void ClusterInput::WriteSyncState(StreamWriteTransfer& transfer)
{
    TransferSyncBlock(transfer, *this);
}

void ClusterInput::ReadSyncState(StreamReadTransfer& transfer)
{
    TransferSyncBlock(transfer, *this);
    // A button is 0 or 1 whatever the sender wrote.
    m_ButtonState = m_ButtonState != 0 ? 1 : 0;
}

template <class TransferFunction>
void ClusterInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DeviceName, "m_DeviceName");
    transfer.Transfer(m_ServerUrl, "m_ServerUrl");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_Type, "m_Type");
    if constexpr (TransferFunction::IsReading())
        m_DeviceKeyDirty = true;
}

template void ClusterInput::Transfer<StreamWriteTransfer>(StreamWriteTransfer&);
template void ClusterInput::Transfer<StreamReadTransfer>(StreamReadTransfer&);
template void ClusterInput::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
template void ClusterInput::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void ClusterInput::Transfer<SwappedStreamReadTransfer>(SwappedStreamReadTransfer&);
template void ClusterInput::Transfer<SafeReadTransfer>(SafeReadTransfer&);
