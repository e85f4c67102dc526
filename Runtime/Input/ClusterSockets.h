#pragma once
// The two ends of the cluster synchronisation over the Kest transport. Each socket owns its
// transport (a 1-millisecond worker wake-up) and one host with three reliable channels: 0 the start
// message, 1 the acknowledgements, 2 the sync messages (fragmented). The master's host takes as
// many connections as there are slaves; a slave's host takes one, its connection to the master.
// Transport failures are reported as "<what> KEST Error code: <n>" and the operation goes on. Main
// thread only; the waits block it, polling every millisecond.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class KestTransportManager;

constexpr std::uint8_t kClusterStartMessage = 0x53;
constexpr std::uint8_t kClusterAckMessage = 0x01;
constexpr int kClusterStartChannel = 0;
constexpr int kClusterAckChannel = 1;
constexpr int kClusterSyncChannel = 2;

class ClusterSocket
{
public:
    explicit ClusterSocket(std::uint16_t packetSize);
    virtual ~ClusterSocket();
    ClusterSocket(const ClusterSocket&) = delete;
    ClusterSocket& operator=(const ClusterSocket&) = delete;

    // The host for address (ParseClusterAddress), or -1.
    int OpenHost(const core::string& address, int maxConnections, std::uint16_t packetSize,
                 std::uint16_t fragmentSize);
    // The port the host is bound to (the one picked when the address asked for port 0).
    int GetBoundPort() const;
    int GetHostId() const { return m_HostId; }

protected:
    KestTransportManager* m_Transport = nullptr;
    int m_HostId = -1;
};

class MasterSocket : public ClusterSocket
{
public:
    MasterSocket(const core::string& address, int slaves, std::uint16_t packetSize, std::uint16_t fragmentSize);

    // Until count slaves have connected, or one disconnects; no time limit.
    void WaitForSubscribers(int count);
    void SendStart();
    void Publish(const std::uint8_t* payload, std::size_t size);
    // Until every listed slave has acknowledged, or the time-out passed: then only the slaves that
    // acknowledged stay listed.
    void WaitForAcknowledgements(int timeoutMs);

    const dynamic_array<int>& GetSlaveConnections() const { return m_SlaveConnections; }

private:
    dynamic_array<int> m_SlaveConnections;
};

class SlaveSocket : public ClusterSocket
{
public:
    SlaveSocket(const core::string& ownAddress, const core::string& serverAddress, std::uint16_t packetSize,
                std::uint16_t fragmentSize);
    ~SlaveSocket() override;

    void Subscribe();
    // Until the master's start message; no time limit.
    bool WaitForStart();
    // The master's next sync message at the start of buffer (its length in size); false after the
    // time-out without one.
    bool ReceiveSyncData(dynamic_array<std::uint8_t>& buffer, std::size_t& size, int timeoutMs);
    void SendAck();
    void Unsubscribe();

    int GetReceiveBufferSize() const { return m_ReceiveBufferSize; }

private:
    core::string m_ServerAddress;
    int m_ReceiveBufferSize = 64;
    int m_ConnectionId = 0;
};
