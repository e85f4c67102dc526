#pragma once
// Test helper: a cluster role that answers as it was made (master or slave, connected or not) for
// the code that asks the cluster renderer's interface; it synchronises nothing and keeps the node
// index it is given. Publish it with SetClusterRendererModuleInterface and take it back after.

#include "Runtime/Input/ClusterRendererModuleInterface.h"

class FixedClusterRole : public ClusterRendererModuleInterface
{
public:
    FixedClusterRole(bool master, bool disconnected) : m_Master(master), m_Disconnected(disconnected) {}

    void InitializeFromCommandLine() override {}
    void Synchronize() override {}
    bool IsMasterOfCluster() override { return m_Master; }
    bool IsDisconnected() override { return m_Disconnected; }
    void Shutdown() override {}
    std::int32_t GetNodeIndex() override { return m_NodeIndex; }
    void SetNodeIndex(std::int32_t index) override { m_NodeIndex = index; }

private:
    bool m_Master;
    bool m_Disconnected;
    std::int32_t m_NodeIndex = 0;
};
