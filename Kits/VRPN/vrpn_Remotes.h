#pragma once
// Our VRPN remote clients: a tracker, an analog device and a button device on a server, each
// named "Device@host[:port]" and reached over its own vrpn_Connection (VrpnWireProtocol.h). The
// registered change handlers are called from mainloop, on the caller's thread, once per report
// that arrived, in arrival order. A remote whose name does not parse has no connection and
// reports nothing.

#include <cstdint>
#include <memory>
#include <sys/time.h>
#include <vector>

#include "Kits/VRPN/vrpn_Connection.h"

using vrpn_int32 = std::int32_t;
using vrpn_float64 = double;

constexpr vrpn_int32 vrpn_ALL_SENSORS = -1;
constexpr int vrpn_CHANNEL_MAX = kVrpnMaxAnalogChannels;

struct vrpn_TRACKERCB
{
    timeval msg_time;
    vrpn_int32 sensor;
    vrpn_float64 pos[3];
    vrpn_float64 quat[4]; // x, y, z, w
};

struct vrpn_ANALOGCB
{
    timeval msg_time;
    vrpn_int32 num_channel;
    vrpn_float64 channel[vrpn_CHANNEL_MAX];
};

struct vrpn_BUTTONCB
{
    timeval msg_time;
    vrpn_int32 button;
    vrpn_int32 state;
};

using vrpn_TRACKERCHANGEHANDLER = void (*)(void* userdata, const vrpn_TRACKERCB info);
using vrpn_ANALOGCHANGEHANDLER = void (*)(void* userdata, const vrpn_ANALOGCB info);
using vrpn_BUTTONCHANGEHANDLER = void (*)(void* userdata, const vrpn_BUTTONCB info);

// What the three remotes share: the connection made from the name, and the pump.
class vrpn_BaseClass
{
public:
    // The connection argument is accepted for the library's form only; every remote derives its
    // own connection from its name.
    explicit vrpn_BaseClass(const char* name, vrpn_Connection* connection = nullptr);
    virtual ~vrpn_BaseClass();

    // Null when the name did not parse.
    vrpn_Connection* connectionPtr() { return m_Connection.get(); }
    void mainloop();

protected:
    // Handles one received frame body (its kind byte first).
    virtual void Deliver(const std::vector<std::uint8_t>& body) = 0;

private:
    std::unique_ptr<vrpn_Connection> m_Connection;
    std::vector<std::vector<std::uint8_t>> m_Bodies;
};

class vrpn_Tracker_Remote : public vrpn_BaseClass
{
public:
    explicit vrpn_Tracker_Remote(const char* name, vrpn_Connection* connection = nullptr);
    // A handler for one sensor, or for all with vrpn_ALL_SENSORS; 0 on success, -1 otherwise.
    int register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler,
                                vrpn_int32 sensor = vrpn_ALL_SENSORS);

protected:
    void Deliver(const std::vector<std::uint8_t>& body) override;

private:
    struct Handler
    {
        void* userdata;
        vrpn_TRACKERCHANGEHANDLER function;
        vrpn_int32 sensor;
    };
    std::vector<Handler> m_Handlers;
};

class vrpn_Analog_Remote : public vrpn_BaseClass
{
public:
    explicit vrpn_Analog_Remote(const char* name, vrpn_Connection* connection = nullptr);
    int register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler);

protected:
    void Deliver(const std::vector<std::uint8_t>& body) override;

private:
    std::vector<std::pair<void*, vrpn_ANALOGCHANGEHANDLER>> m_Handlers;
};

class vrpn_Button_Remote : public vrpn_BaseClass
{
public:
    explicit vrpn_Button_Remote(const char* name, vrpn_Connection* connection = nullptr);
    int register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler);

protected:
    void Deliver(const std::vector<std::uint8_t>& body) override;

private:
    std::vector<std::pair<void*, vrpn_BUTTONCHANGEHANDLER>> m_Handlers;
};
