#pragma once
// Our VRPN client connection: one TCP stream to a server, speaking the protocol of
// VrpnWireProtocol.h. It never blocks: the connect is started at creation and completed, and the
// stream read, by mainloop. A connection that cannot be made or breaks says so once on stderr (as
// the library it stands in for reports its own failures) and stays down. One thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/VRPN/VrpnWireProtocol.h"

class vrpn_Connection
{
public:
    // Connects to host:port and subscribes to device once connected.
    vrpn_Connection(const std::string& host, int port, const std::string& device);
    ~vrpn_Connection();
    vrpn_Connection(const vrpn_Connection&) = delete;
    vrpn_Connection& operator=(const vrpn_Connection&) = delete;

    // True while the stream is established and unbroken.
    bool connected() const { return m_State == State::kConnected; }

    // Completes the connect, sends the subscription, reads what arrived; the complete frame bodies
    // received are appended to bodies.
    void mainloop(std::vector<std::vector<std::uint8_t>>& bodies);

private:
    enum class State
    {
        kConnecting,
        kConnected,
        kFailed,
    };

    void Fail(const char* what);
    void FinishConnect();
    void Receive(std::vector<std::vector<std::uint8_t>>& bodies);

    int m_Socket = -1;
    State m_State = State::kFailed;
    std::string m_Server;
    std::vector<std::uint8_t> m_Subscription;
    VrpnFrameReader m_Reader;
};
