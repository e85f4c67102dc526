#pragma once
// ClusterInput: one named input of a display cluster: a VRPN device channel, button or tracker
// sensor on a server, or a value that scripts set (Custom). The master (or a machine alone) reads
// the devices every frame through the device map (ClusterInputDeviceMap.h); the slaves get the
// values in the cluster's sync message instead, through the 33-byte sync block below. Main thread
// only.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class StreamReadTransfer;
class StreamWriteTransfer;

enum ClusterInputType : std::int32_t
{
    kClusterInputButton = 0,
    kClusterInputAxis = 1,
    kClusterInputTracker = 2,
    kClusterInputCustom = 3,
};

// "button", "axis", "tracker", "custom"; "" for any other value.
const char* GetClusterInputTypeName(std::int32_t type);

class ClusterInput
{
public:
    MOXEL_DECLARE_SERIALIZE(ClusterInput)

    // The size of the block WriteSyncState writes and ReadSyncState reads.
    static constexpr int kSyncStateSize = 33;

    ClusterInput();
    ClusterInput(const core::string& name, const core::string& deviceName, const core::string& serverUrl,
                 std::int32_t index, std::int32_t type);

    // Reads the input's device (none for Custom or an unknown type); nothing while the device map
    // does not exist.
    void Update();

    // Button state, axis value, tracker position and rotation, packed, in this machine's byte order.
    void WriteSyncState(StreamWriteTransfer& transfer);
    void ReadSyncState(StreamReadTransfer& transfer);

    // Points the input at another device; its key is rebuilt at the next update, its values stay.
    void Redefine(const core::string& deviceName, const core::string& serverUrl, std::int32_t index,
                  std::int32_t type);

    core::string m_Name;
    core::string m_DeviceName;
    core::string m_ServerUrl;
    std::uint8_t m_ButtonState = 0;
    float m_AxisValue = 0.0f;
    Vector3f m_TrackerPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_TrackerRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    std::int32_t m_Type = kClusterInputButton;
    std::int32_t m_Index = 0;
    core::string m_DeviceKey;
    bool m_DeviceKeyDirty = true;
};
