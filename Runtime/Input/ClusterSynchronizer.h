#pragma once
// The per-frame lock step of a display cluster. The master, in its first frame, waits for all its
// slaves and sends each the start message; every frame it sends each slave the sync payload
// (ClusterSyncData.h) and waits for their acknowledgements or the time-out, after which only the
// slaves that acknowledged stay. A slave, in its first frame, connects and waits for the start;
// every frame it waits for the master's payload, acknowledges and applies it, and once a payload is
// late it is disconnected for good and runs on its own clock. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Input/ClusterSyncData.h"

class MasterSocket;
class SlaveSocket;

class ClusterSynchronizer
{
public:
    ClusterSynchronizer(bool isMaster, std::int32_t nodeIndex);
    virtual ~ClusterSynchronizer() = default;
    ClusterSynchronizer(const ClusterSynchronizer&) = delete;
    ClusterSynchronizer& operator=(const ClusterSynchronizer&) = delete;

    virtual void Synchronize() = 0;
    virtual bool IsDisconnected() const = 0;

    bool IsMaster() const { return m_IsMaster; }
    std::int32_t GetNodeIndex() const { return m_NodeIndex; }
    void SetNodeIndex(std::int32_t index) { m_NodeIndex = index; }
    // The state sent or applied: the engine's own unless set otherwise.
    void SetTargets(const ClusterSyncTargets& targets);

protected:
    ClusterSyncTargets GetTargets() const;

    bool m_IsMaster;
    std::int32_t m_NodeIndex;

private:
    bool m_HasOwnTargets = false;
    ClusterSyncTargets m_Targets;
};

class MasterSynchronizer : public ClusterSynchronizer
{
public:
    MasterSynchronizer(MasterSocket* socket, int expectedSlaves, int ackTimeoutMs);
    ~MasterSynchronizer() override;

    void Synchronize() override;
    bool IsDisconnected() const override { return false; }
    MasterSocket& GetSocket() { return *m_Socket; }

private:
    MasterSocket* m_Socket;
    bool m_Started = false;
    int m_ExpectedSlaves;
    int m_AckTimeout;
};

class SlaveSynchronizer : public ClusterSynchronizer
{
public:
    SlaveSynchronizer(SlaveSocket* socket, std::int32_t nodeIndex, int dataTimeoutMs);
    ~SlaveSynchronizer() override;

    void Synchronize() override;
    bool IsDisconnected() const override { return m_Disconnected; }
    SlaveSocket& GetSocket() { return *m_Socket; }

private:
    SlaveSocket* m_Socket;
    int m_DataTimeout;
    bool m_Disconnected = false;
    bool m_Started = false;
    dynamic_array<std::uint8_t> m_Buffer;
};
