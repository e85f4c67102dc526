#pragma once
// A VRPN server of ours for tests: it listens on a free loopback port, takes the subscriptions of
// remotes (VrpnWireProtocol.h) and sends reports of a device to every remote subscribed to it.
// Single-threaded and non-blocking: the test calls Poll between pumps of its remotes.

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/VRPN/VrpnWireProtocol.h"

class VrpnTestServer
{
public:
    VrpnTestServer();
    ~VrpnTestServer();
    VrpnTestServer(const VrpnTestServer&) = delete;
    VrpnTestServer& operator=(const VrpnTestServer&) = delete;

    bool IsListening() const { return m_Listener >= 0; }
    int Port() const { return m_Port; }
    // "127.0.0.1:port", the server part of a remote's name.
    std::string Address() const;

    // Accepts waiting remotes and reads their subscriptions.
    void Poll();
    // How many remotes are subscribed to the device (after the last Poll).
    int SubscriberCount(const std::string& device) const;
    int ConnectionCount() const { return static_cast<int>(m_Clients.size()); }

    void SendTracker(const std::string& device, const VrpnTrackerReport& report);
    void SendAnalog(const std::string& device, const VrpnAnalogReport& report);
    void SendButton(const std::string& device, const VrpnButtonReport& report);
    // Any bytes, to the device's subscribers.
    void SendRaw(const std::string& device, const std::vector<std::uint8_t>& bytes);
    // Closes every remote's stream.
    void DropClients();

private:
    struct Client
    {
        int socket;
        std::string device;
        VrpnFrameReader reader;
    };

    int m_Listener = -1;
    int m_Port = 0;
    std::vector<Client> m_Clients;
};
