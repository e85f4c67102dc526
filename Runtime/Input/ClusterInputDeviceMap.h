#pragma once
// The VRPN clients of cluster input, one per device key (the input type's name followed by the
// device name), each with the value block its change handler writes: 32 tracker sensors, 32
// analog channels or 32 buttons. A device is created by the first read of its key and lives until
// the map is destroyed at engine clean-up; inputs of the same type and device name share it and
// the server the first of them named. Reports for a sensor, channel or button outside the 32 slots
// are dropped, and reads of an index outside them give the defaults. Main thread only: the
// handlers run inside Pump.

#include <cstdint>
#include <map>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class vrpn_BaseClass;

constexpr int kClusterInputSlots = 32;

struct ClusterInputDevice;

class ClusterInputDeviceMap
{
public:
    ClusterInputDeviceMap();
    ~ClusterInputDeviceMap();
    ClusterInputDeviceMap(const ClusterInputDeviceMap&) = delete;
    ClusterInputDeviceMap& operator=(const ClusterInputDeviceMap&) = delete;

    // Slot index of the device under key (created as deviceName@server when missing). An empty
    // server gives the default and touches no device.
    float ReadAxis(const core::string& key, const core::string& deviceName, const core::string& server, int index);
    bool ReadButton(const core::string& key, const core::string& deviceName, const core::string& server, int index);
    Vector3f ReadTrackerPosition(const core::string& key, const core::string& deviceName,
                                 const core::string& server, int index);
    Quaternionf ReadTrackerRotation(const core::string& key, const core::string& deviceName,
                                    const core::string& server, int index);

    // Whether a device exists under key and its connection is up; creates nothing.
    bool IsConnected(const core::string& key) const;
    // Calls mainloop on every device's remote, in key order.
    void Pump();

    std::size_t GetDeviceCount() const { return m_Devices.size(); }

private:
    enum class Kind
    {
        kTracker,
        kAnalog,
        kButton,
    };
    ClusterInputDevice* FindOrCreate(const core::string& key, const core::string& deviceName,
                                     const core::string& server, Kind kind);

    using DevicePointer = ClusterInputDevice*;
    std::map<core::string, DevicePointer, std::less<core::string>,
             stl_allocator<std::pair<const core::string, DevicePointer>, kMemClusterInput>>
        m_Devices;
};

// The one map of the process: made when cluster input starts, null before and after.
void CreateClusterInputDeviceMap();
ClusterInputDeviceMap* GetClusterInputDeviceMap();
void DestroyClusterInputDeviceMap();

// The change handlers, each given the device's value block as user data (the VRPN kit's report
// records are passed by value, as the remotes declare them).
struct vrpn_TRACKERCB;
struct vrpn_ANALOGCB;
struct vrpn_BUTTONCB;
void OnVrpnTrackerChange(void* values, const vrpn_TRACKERCB info);
void OnVrpnAnalogChange(void* values, const vrpn_ANALOGCB info);
void OnVrpnButtonChange(void* values, const vrpn_BUTTONCB info);
