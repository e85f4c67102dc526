#include "Kits/VRPN/vrpn_Remotes.h"

#include <string>

namespace
{
timeval Now()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return now;
}

bool IsKind(const std::vector<std::uint8_t>& body, VrpnFrameKind kind)
{
    return !body.empty() && body[0] == kind;
}
} // namespace

vrpn_BaseClass::vrpn_BaseClass(const char* name, vrpn_Connection*)
{
    std::string device, host;
    int port = 0;
    if (name != nullptr && ParseVrpnDeviceName(name, device, host, port))
        m_Connection = std::make_unique<vrpn_Connection>(host, port, device);
}

vrpn_BaseClass::~vrpn_BaseClass() = default;

void vrpn_BaseClass::mainloop()
{
    if (m_Connection == nullptr)
        return;
    m_Bodies.clear();
    m_Connection->mainloop(m_Bodies);
    for (const std::vector<std::uint8_t>& body : m_Bodies)
        Deliver(body);
}

vrpn_Tracker_Remote::vrpn_Tracker_Remote(const char* name, vrpn_Connection* connection)
    : vrpn_BaseClass(name, connection)
{
}

int vrpn_Tracker_Remote::register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler,
                                                 vrpn_int32 sensor)
{
    if (handler == nullptr || sensor < vrpn_ALL_SENSORS)
        return -1;
    m_Handlers.push_back({userdata, handler, sensor});
    return 0;
}

void vrpn_Tracker_Remote::Deliver(const std::vector<std::uint8_t>& body)
{
    VrpnTrackerReport report;
    if (!IsKind(body, kVrpnTrackerReport) || !DecodeVrpnTracker(body.data() + 1, body.size() - 1, report))
        return;
    vrpn_TRACKERCB info = {Now(), report.sensor, {}, {}};
    for (int i = 0; i < 3; ++i)
        info.pos[i] = report.position[i];
    for (int i = 0; i < 4; ++i)
        info.quat[i] = report.rotation[i];
    for (const Handler& handler : m_Handlers)
    {
        if (handler.sensor == vrpn_ALL_SENSORS || handler.sensor == report.sensor)
            handler.function(handler.userdata, info);
    }
}

vrpn_Analog_Remote::vrpn_Analog_Remote(const char* name, vrpn_Connection* connection)
    : vrpn_BaseClass(name, connection)
{
}

int vrpn_Analog_Remote::register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler)
{
    if (handler == nullptr)
        return -1;
    m_Handlers.emplace_back(userdata, handler);
    return 0;
}

void vrpn_Analog_Remote::Deliver(const std::vector<std::uint8_t>& body)
{
    VrpnAnalogReport report;
    if (!IsKind(body, kVrpnAnalogReport) || !DecodeVrpnAnalog(body.data() + 1, body.size() - 1, report))
        return;
    vrpn_ANALOGCB info = {Now(), report.count, {}};
    for (int i = 0; i < report.count; ++i)
        info.channel[i] = report.channels[i];
    for (const auto& [userdata, function] : m_Handlers)
        function(userdata, info);
}

vrpn_Button_Remote::vrpn_Button_Remote(const char* name, vrpn_Connection* connection)
    : vrpn_BaseClass(name, connection)
{
}

int vrpn_Button_Remote::register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler)
{
    if (handler == nullptr)
        return -1;
    m_Handlers.emplace_back(userdata, handler);
    return 0;
}

void vrpn_Button_Remote::Deliver(const std::vector<std::uint8_t>& body)
{
    VrpnButtonReport report;
    if (!IsKind(body, kVrpnButtonReport) || !DecodeVrpnButton(body.data() + 1, body.size() - 1, report))
        return;
    const vrpn_BUTTONCB info = {Now(), report.button, report.state};
    for (const auto& [userdata, function] : m_Handlers)
        function(userdata, info);
}
