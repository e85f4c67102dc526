#include "Runtime/Input/ClusterSockets.h"

#include <algorithm>
#include <climits>

#include "Runtime/Input/ClusterAddress.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/Transport/KestTransportManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void ReportTransportError(const char* what, std::uint8_t error)
{
    ErrorString(FormatString("%s KEST Error code: %d", what, error).c_str());
}

void SleepOneMillisecond()
{
    Thread::Sleep(0.001);
}
} // namespace

ClusterSocket::ClusterSocket(std::uint16_t packetSize)
{
    KestGlobalConfig config;
    config.ThreadAwakeTimeout = 1;
    config.MaxPacketSize = packetSize;
    m_Transport = MOXEL_NEW(KestTransportManager, kMemClusterRenderer, config);
}

ClusterSocket::~ClusterSocket()
{
    if (m_Transport != nullptr)
        MOXEL_DELETE(m_Transport, kMemClusterRenderer);
}

int ClusterSocket::OpenHost(const core::string& address, int maxConnections, std::uint16_t packetSize,
                            std::uint16_t fragmentSize)
{
    core::string ip;
    int port = 0;
    if (m_Transport == nullptr || !ParseClusterAddress(address, ip, port))
        return -1;
    KestHostTopology topology;
    KestConnectionConfig& config = topology.defaultConfig;
    config.PacketSize = packetSize;
    config.FragmentSize = fragmentSize;
    config.DisconnectTimeout = 100000;
    config.AcksType = 2;
    config.MinUpdateTimeout = 1;
    config.AddChannel(kKestReliable);
    config.AddChannel(kKestReliable);
    config.AddChannel(kKestReliableFragmented);
    topology.maxDefaultConnections = static_cast<std::uint16_t>(std::clamp(maxConnections, 0, 65535));
    return m_Transport->AddHost(topology, ip[0] == '*' ? nullptr : ip.c_str(), port, 0, 0);
}

int ClusterSocket::GetBoundPort() const
{
    return m_Transport != nullptr ? m_Transport->GetHostPort(m_HostId) : 0;
}

MasterSocket::MasterSocket(const core::string& address, int slaves, std::uint16_t packetSize,
                           std::uint16_t fragmentSize)
    : ClusterSocket(packetSize), m_SlaveConnections(kMemDynamicArray)
{
    m_HostId = OpenHost(address, slaves, packetSize, fragmentSize);
    if (m_HostId == -1)
        ErrorString("Master : Failed to open socket.");
}

void MasterSocket::WaitForSubscribers(int count)
{
    std::uint8_t buffer[3];
    while (static_cast<int>(m_SlaveConnections.size()) < count)
    {
        int connection = 0, channel = 0, size = 0;
        std::uint8_t error = 0;
        const int event = m_Transport->ReceiveFromHost(m_HostId, &connection, &channel, buffer, sizeof(buffer), &size,
                                                       &error);
        if (error != 0)
            ReportTransportError("Failed to wait for subscriber.", error);
        if (event == kKestConnectEvent)
            m_SlaveConnections.push_back(connection);
        else if (event == kKestDisconnectEvent)
            return;
        else if (event == kKestNothingEvent || error != 0)
            SleepOneMillisecond();
    }
}

void MasterSocket::SendStart()
{
    for (int connection : m_SlaveConnections)
    {
        std::uint8_t error = 0;
        if (!m_Transport->Send(m_HostId, connection, kClusterStartChannel, &kClusterStartMessage, 1, &error))
            ReportTransportError("Failed to send start message.", error);
    }
}

void MasterSocket::Publish(const std::uint8_t* payload, std::size_t size)
{
    // The transport refuses, with its report, anything longer than its largest message.
    const int length = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    for (int connection : m_SlaveConnections)
    {
        std::uint8_t error = 0;
        if (!m_Transport->Send(m_HostId, connection, kClusterSyncChannel, payload, length, &error))
            ReportTransportError("Failed to publish.", error);
    }
}

void MasterSocket::WaitForAcknowledgements(int timeoutMs)
{
    const int start = KestTransportManager::GetNetworkTimestamp();
    dynamic_array<int> acknowledged(kMemTempAlloc);
    if (m_SlaveConnections.empty())
        return;
    auto isListed = [](const dynamic_array<int>& list, int connection) {
        return std::find(list.begin(), list.end(), connection) != list.end();
    };
    for (;;)
    {
        const std::size_t polls = 2 * m_SlaveConnections.size();
        for (std::size_t i = 0; i < polls; ++i)
        {
            int connection = 0, channel = 0, size = 0;
            std::uint8_t error = 0;
            std::uint8_t byte = 0;
            const int event = m_Transport->ReceiveFromHost(m_HostId, &connection, &channel, &byte, 1, &size, &error);
            if (error != 0)
                ReportTransportError("Failed to read ack.", error);
            // An acknowledgement counts once per listed slave: a repeated one, or one from a
            // connection that is not a listed slave, would let the frame go on without a slave.
            if (event == kKestDataEvent && error == 0 && channel == kClusterAckChannel && size == 1 &&
                byte == kClusterAckMessage && isListed(m_SlaveConnections, connection) &&
                !isListed(acknowledged, connection))
                acknowledged.push_back(connection);
            if (event == kKestDisconnectEvent && isListed(m_SlaveConnections, connection))
            {
                ErrorString(FormatString("Server gets a disconnection signal from client %d.", connection).c_str());
                m_SlaveConnections.erase(std::find(m_SlaveConnections.begin(), m_SlaveConnections.end(), connection));
                auto stale = std::find(acknowledged.begin(), acknowledged.end(), connection);
                if (stale != acknowledged.end())
                    acknowledged.erase(stale);
            }
            const int waited = KestTransportManager::GetNetworkTimestamp() - start;
            if (waited > timeoutMs)
            {
                ErrorString(FormatString("Server timed out waiting for client's acknowledgement. Waited : %d "
                                         "milliseconds and left : %d clients",
                                         waited, static_cast<int>(acknowledged.size()))
                                .c_str());
                m_SlaveConnections.assign(acknowledged.begin(), acknowledged.end());
                return;
            }
            if (acknowledged.size() >= m_SlaveConnections.size())
                return;
        }
        SleepOneMillisecond();
    }
}

SlaveSocket::SlaveSocket(const core::string& ownAddress, const core::string& serverAddress,
                         std::uint16_t packetSize, std::uint16_t fragmentSize)
    : ClusterSocket(packetSize), m_ServerAddress(serverAddress)
{
    m_HostId = OpenHost(ownAddress, 1, packetSize, fragmentSize);
    if (m_HostId == -1)
        ErrorString("Slave : Failed to open socket.");
}

SlaveSocket::~SlaveSocket()
{
    Unsubscribe();
}

void SlaveSocket::Subscribe()
{
    core::string ip;
    int port = 0;
    std::uint8_t error = 0;
    if (!ParseClusterAddress(m_ServerAddress, ip, port))
        error = kKestDNSFailure;
    else
        m_ConnectionId = m_Transport->Connect(m_HostId, ip.c_str(), port, 0, &error);
    if (error != 0)
        ReportTransportError("Failed to subscribe.", error);
}

bool SlaveSocket::WaitForStart()
{
    for (;;)
    {
        int connection = 0, channel = 0, size = 0;
        std::uint8_t error = 0;
        std::uint8_t byte = 0;
        const int event = m_Transport->ReceiveFromHost(m_HostId, &connection, &channel, &byte, 1, &size, &error);
        if (error != 0)
            ReportTransportError("Failed to listen to start.", error);
        if (event == kKestDataEvent && error == 0 && connection == m_ConnectionId &&
            channel == kClusterStartChannel && size == 1 && byte == kClusterStartMessage)
            return true;
        if (event == kKestNothingEvent || error != 0)
            SleepOneMillisecond();
    }
}

bool SlaveSocket::ReceiveSyncData(dynamic_array<std::uint8_t>& buffer, std::size_t& size, int timeoutMs)
{
    buffer.resize(static_cast<std::size_t>(m_ReceiveBufferSize));
    const int start = KestTransportManager::GetNetworkTimestamp();
    for (;;)
    {
        int connection = 0, channel = 0, received = 0;
        std::uint8_t error = 0;
        const int event = m_Transport->ReceiveFromHost(m_HostId, &connection, &channel, buffer.data(),
                                                       static_cast<int>(buffer.size()), &received, &error);
        if (error == kKestMessageToLong)
        {
            // The transport holds the message and says how long it is, at most its largest
            // message; the buffer keeps its size for the frames after.
            m_ReceiveBufferSize = static_cast<int>(1.1f * static_cast<float>(received));
            buffer.resize(static_cast<std::size_t>(m_ReceiveBufferSize));
            continue;
        }
        if (error != 0)
            ReportTransportError("Failed to get sync data.", error);
        // Sync data counts only from the master's connection.
        if (event == kKestDataEvent && error == 0 && channel == kClusterSyncChannel && connection == m_ConnectionId)
        {
            size = static_cast<std::size_t>(received);
            return true;
        }
        const int waited = KestTransportManager::GetNetworkTimestamp() - start;
        if (waited > timeoutMs)
        {
            ErrorString(
                FormatString("Client timed out waiting for server's data. Waited : %d milliseconds.", waited).c_str());
            return false;
        }
        if (event == kKestNothingEvent)
            SleepOneMillisecond();
    }
}

void SlaveSocket::SendAck()
{
    std::uint8_t error = 0;
    if (!m_Transport->Send(m_HostId, m_ConnectionId, kClusterAckChannel, &kClusterAckMessage, 1, &error))
        ReportTransportError("Failed to send ack.", error);
}

void SlaveSocket::Unsubscribe()
{
    if (m_ConnectionId == 0)
        return;
    std::uint8_t error = 0;
    m_Transport->Disconnect(m_HostId, m_ConnectionId, &error);
    if (error != 0)
        ReportTransportError("Failed to unsubscibe.", error);
    m_ConnectionId = 0;
}
