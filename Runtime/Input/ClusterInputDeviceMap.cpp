#include "Runtime/Input/ClusterInputDeviceMap.h"

#include "Kits/VRPN/vrpn_Remotes.h"

// One client and the values its handler last wrote.
struct ClusterInputDevice
{
    struct TrackerSensor
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    };
    union Values
    {
        TrackerSensor sensors[kClusterInputSlots];
        float channels[kClusterInputSlots];
        std::uint8_t buttons[kClusterInputSlots];
        Values() : sensors() {}
    };

    vrpn_BaseClass* remote = nullptr;
    Values values;
};

namespace
{
ClusterInputDeviceMap* s_DeviceMap = nullptr;

bool IsSlot(int index)
{
    return index >= 0 && index < kClusterInputSlots;
}

template <class Remote, class Handler>
vrpn_BaseClass* MakeRemote(const core::string& name, Handler handler, ClusterInputDevice::Values* values)
{
    Remote* remote = MOXEL_NEW(Remote, kMemClusterInput, name.c_str());
    if (remote != nullptr)
        remote->register_change_handler(values, handler);
    return remote;
}
} // namespace

void OnVrpnTrackerChange(void* values, const vrpn_TRACKERCB info)
{
    // The sensor number comes from the network.
    if (!IsSlot(info.sensor))
        return;
    ClusterInputDevice::TrackerSensor& sensor = static_cast<ClusterInputDevice::Values*>(values)->sensors[info.sensor];
    sensor.position = Vector3f(static_cast<float>(info.pos[0]), static_cast<float>(info.pos[1]),
                               static_cast<float>(info.pos[2]));
    sensor.rotation = Quaternionf(static_cast<float>(info.quat[0]), static_cast<float>(info.quat[1]),
                                  static_cast<float>(info.quat[2]), static_cast<float>(info.quat[3]));
}

void OnVrpnAnalogChange(void* values, const vrpn_ANALOGCB info)
{
    float* channels = static_cast<ClusterInputDevice::Values*>(values)->channels;
    const int count = info.num_channel < kClusterInputSlots ? info.num_channel : kClusterInputSlots;
    for (int i = 0; i < count; ++i)
        channels[i] = static_cast<float>(info.channel[i]);
}

void OnVrpnButtonChange(void* values, const vrpn_BUTTONCB info)
{
    if (!IsSlot(info.button))
        return;
    static_cast<ClusterInputDevice::Values*>(values)->buttons[info.button] = info.state != 0 ? 1 : 0;
}

ClusterInputDeviceMap::ClusterInputDeviceMap() = default;

ClusterInputDeviceMap::~ClusterInputDeviceMap()
{
    for (auto& [key, device] : m_Devices)
    {
        if (device->remote != nullptr)
            MOXEL_DELETE(device->remote, kMemClusterInput);
        MOXEL_DELETE(device, kMemClusterInput);
    }
}

ClusterInputDevice* ClusterInputDeviceMap::FindOrCreate(const core::string& key, const core::string& deviceName,
                                                        const core::string& server, Kind kind)
{
    auto found = m_Devices.find(key);
    if (found != m_Devices.end())
        return found->second;
    ClusterInputDevice* device = MOXEL_NEW(ClusterInputDevice, kMemClusterInput);
    if (device == nullptr)
        return nullptr;
    core::string name(deviceName);
    name += "@";
    name += server;
    switch (kind)
    {
    case Kind::kTracker:
        // Every sensor of the tracker reaches the one handler.
        device->remote = MakeRemote<vrpn_Tracker_Remote>(name, &OnVrpnTrackerChange, &device->values);
        break;
    case Kind::kAnalog:
        device->remote = MakeRemote<vrpn_Analog_Remote>(name, &OnVrpnAnalogChange, &device->values);
        break;
    case Kind::kButton:
        device->remote = MakeRemote<vrpn_Button_Remote>(name, &OnVrpnButtonChange, &device->values);
        break;
    }
    m_Devices.emplace(key, device);
    return device;
}

float ClusterInputDeviceMap::ReadAxis(const core::string& key, const core::string& deviceName,
                                      const core::string& server, int index)
{
    if (server.empty() || !IsSlot(index))
        return 0.0f;
    const ClusterInputDevice* device = FindOrCreate(key, deviceName, server, Kind::kAnalog);
    return device != nullptr ? device->values.channels[index] : 0.0f;
}

bool ClusterInputDeviceMap::ReadButton(const core::string& key, const core::string& deviceName,
                                       const core::string& server, int index)
{
    if (server.empty() || !IsSlot(index))
        return false;
    const ClusterInputDevice* device = FindOrCreate(key, deviceName, server, Kind::kButton);
    return device != nullptr && device->values.buttons[index] != 0;
}

Vector3f ClusterInputDeviceMap::ReadTrackerPosition(const core::string& key, const core::string& deviceName,
                                                    const core::string& server, int index)
{
    if (server.empty() || !IsSlot(index))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const ClusterInputDevice* device = FindOrCreate(key, deviceName, server, Kind::kTracker);
    return device != nullptr ? device->values.sensors[index].position : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf ClusterInputDeviceMap::ReadTrackerRotation(const core::string& key, const core::string& deviceName,
                                                       const core::string& server, int index)
{
    if (server.empty() || !IsSlot(index))
        return Quaternionf::Identity();
    const ClusterInputDevice* device = FindOrCreate(key, deviceName, server, Kind::kTracker);
    return device != nullptr ? device->values.sensors[index].rotation : Quaternionf::Identity();
}

bool ClusterInputDeviceMap::IsConnected(const core::string& key) const
{
    auto found = m_Devices.find(key);
    if (found == m_Devices.end() || found->second->remote == nullptr)
        return false;
    vrpn_Connection* connection = found->second->remote->connectionPtr();
    return connection != nullptr && connection->connected();
}

void ClusterInputDeviceMap::Pump()
{
    for (auto& [key, device] : m_Devices)
    {
        if (device->remote != nullptr)
            device->remote->mainloop();
    }
}

void CreateClusterInputDeviceMap()
{
    if (s_DeviceMap == nullptr)
        s_DeviceMap = MOXEL_NEW(ClusterInputDeviceMap, kMemClusterInput);
}

ClusterInputDeviceMap* GetClusterInputDeviceMap()
{
    return s_DeviceMap;
}

void DestroyClusterInputDeviceMap()
{
    if (s_DeviceMap != nullptr)
        MOXEL_DELETE(s_DeviceMap, kMemClusterInput);
    s_DeviceMap = nullptr;
}
