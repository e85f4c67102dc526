#include "Kits/VRPN/TestServer/VrpnTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

VrpnTestServer::VrpnTestServer()
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_Listener < 0)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listener, 16) != 0 ||
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(m_Listener);
        m_Listener = -1;
        return;
    }
    m_Port = ntohs(address.sin_port);
}

VrpnTestServer::~VrpnTestServer()
{
    DropClients();
    if (m_Listener >= 0)
        close(m_Listener);
}

std::string VrpnTestServer::Address() const
{
    return "127.0.0.1:" + std::to_string(m_Port);
}

void VrpnTestServer::Poll()
{
    if (m_Listener < 0)
        return;
    for (;;)
    {
        const int client = accept4(m_Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            break;
        m_Clients.push_back({client, std::string(), VrpnFrameReader()});
    }
    for (Client& client : m_Clients)
    {
        std::uint8_t buffer[512];
        ssize_t got;
        while ((got = recv(client.socket, buffer, sizeof(buffer), 0)) > 0)
            client.reader.Append(buffer, static_cast<std::size_t>(got));
        std::vector<std::uint8_t> body;
        while (client.reader.Next(body))
        {
            if (!body.empty() && body[0] == kVrpnSubscribe)
                DecodeVrpnSubscribe(body.data() + 1, body.size() - 1, client.device);
        }
    }
}

int VrpnTestServer::SubscriberCount(const std::string& device) const
{
    int count = 0;
    for (const Client& client : m_Clients)
        count += client.device == device ? 1 : 0;
    return count;
}

void VrpnTestServer::SendRaw(const std::string& device, const std::vector<std::uint8_t>& bytes)
{
    for (const Client& client : m_Clients)
    {
        if (client.device == device)
            send(client.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
}

void VrpnTestServer::SendTracker(const std::string& device, const VrpnTrackerReport& report)
{
    SendRaw(device, EncodeVrpnTracker(report));
}

void VrpnTestServer::SendAnalog(const std::string& device, const VrpnAnalogReport& report)
{
    SendRaw(device, EncodeVrpnAnalog(report));
}

void VrpnTestServer::SendButton(const std::string& device, const VrpnButtonReport& report)
{
    SendRaw(device, EncodeVrpnButton(report));
}

void VrpnTestServer::DropClients()
{
    for (const Client& client : m_Clients)
        close(client.socket);
    m_Clients.clear();
}
