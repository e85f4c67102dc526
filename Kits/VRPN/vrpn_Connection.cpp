#include "Kits/VRPN/vrpn_Connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Resolves numerically or through the resolver; IPv4 only, as the servers we meet are.
bool ResolveIPv4(const std::string& host, int port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
        return true;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}
} // namespace

vrpn_Connection::vrpn_Connection(const std::string& host, int port, const std::string& device)
    : m_Server(host + ":" + std::to_string(port)), m_Subscription(EncodeVrpnSubscribe(device))
{
    sockaddr_in address;
    if (!ResolveIPv4(host, port, address))
    {
        Fail("cannot resolve the server");
        return;
    }
    m_Socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_Socket < 0)
    {
        Fail("cannot open a socket");
        return;
    }
    const int one = 1;
    setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_State = State::kConnecting;
    if (connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        FinishConnect();
    else if (errno != EINPROGRESS)
        Fail("cannot connect");
}

vrpn_Connection::~vrpn_Connection()
{
    if (m_Socket >= 0)
        close(m_Socket);
}

void vrpn_Connection::Fail(const char* what)
{
    std::fprintf(stderr, "vrpn_Connection: %s (%s)\n", what, m_Server.c_str());
    m_State = State::kFailed;
    if (m_Socket >= 0)
        close(m_Socket);
    m_Socket = -1;
}

void vrpn_Connection::FinishConnect()
{
    const ssize_t sent = send(m_Socket, m_Subscription.data(), m_Subscription.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(m_Subscription.size()))
    {
        Fail("cannot subscribe");
        return;
    }
    m_State = State::kConnected;
}

void vrpn_Connection::mainloop(std::vector<std::vector<std::uint8_t>>& bodies)
{
    if (m_State == State::kConnecting)
    {
        pollfd writable = {m_Socket, POLLOUT, 0};
        if (poll(&writable, 1, 0) <= 0)
            return;
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(m_Socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        {
            Fail("cannot connect");
            return;
        }
        FinishConnect();
    }
    if (m_State == State::kConnected)
        Receive(bodies);
}

void vrpn_Connection::Receive(std::vector<std::vector<std::uint8_t>>& bodies)
{
    std::uint8_t buffer[4096];
    for (;;)
    {
        const ssize_t got = recv(m_Socket, buffer, sizeof(buffer), 0);
        if (got > 0)
        {
            m_Reader.Append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
            Fail("the server closed the connection");
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Fail("the connection broke");
        break;
    }
    std::vector<std::uint8_t> body;
    while (m_Reader.Next(body))
        bodies.push_back(body);
    if (m_State == State::kConnected && !m_Reader.Append(nullptr, 0))
        Fail("the server sent a malformed frame");
}
