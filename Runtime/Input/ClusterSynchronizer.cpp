#include "Runtime/Input/ClusterSynchronizer.h"

#include "Runtime/Input/ClusterSockets.h"

ClusterSynchronizer::ClusterSynchronizer(bool isMaster, std::int32_t nodeIndex)
    : m_IsMaster(isMaster), m_NodeIndex(nodeIndex)
{
}

void ClusterSynchronizer::SetTargets(const ClusterSyncTargets& targets)
{
    m_Targets = targets;
    m_HasOwnTargets = true;
}

ClusterSyncTargets ClusterSynchronizer::GetTargets() const
{
    return m_HasOwnTargets ? m_Targets : GetEngineClusterSyncTargets();
}

MasterSynchronizer::MasterSynchronizer(MasterSocket* socket, int expectedSlaves, int ackTimeoutMs)
    : ClusterSynchronizer(true, -1), m_Socket(socket), m_ExpectedSlaves(expectedSlaves), m_AckTimeout(ackTimeoutMs)
{
}

MasterSynchronizer::~MasterSynchronizer()
{
    MOXEL_DELETE(m_Socket, kMemClusterRenderer);
}

void MasterSynchronizer::Synchronize()
{
    if (!m_Started)
    {
        m_Socket->WaitForSubscribers(m_ExpectedSlaves);
        m_Socket->SendStart();
        m_Started = true;
    }
    dynamic_array<std::uint8_t> payload(kMemTempAlloc);
    WriteClusterSyncData(GetTargets(), payload);
    m_Socket->Publish(payload.data(), payload.size());
    m_Socket->WaitForAcknowledgements(m_AckTimeout);
}

SlaveSynchronizer::SlaveSynchronizer(SlaveSocket* socket, std::int32_t nodeIndex, int dataTimeoutMs)
    : ClusterSynchronizer(false, nodeIndex), m_Socket(socket), m_DataTimeout(dataTimeoutMs), m_Buffer(kMemTempAlloc)
{
}

SlaveSynchronizer::~SlaveSynchronizer()
{
    MOXEL_DELETE(m_Socket, kMemClusterRenderer);
}

void SlaveSynchronizer::Synchronize()
{
    if (m_Disconnected)
        return;
    if (!m_Started)
    {
        m_Socket->Subscribe();
        m_Socket->WaitForStart();
        m_Started = true;
    }
    std::size_t size = 0;
    if (!m_Socket->ReceiveSyncData(m_Buffer, size, m_DataTimeout))
    {
        m_Disconnected = true;
        return;
    }
    m_Socket->SendAck();
    ReadClusterSyncData(GetTargets(), m_Buffer.data(), size);
}
