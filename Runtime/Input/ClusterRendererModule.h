#pragma once
// The cluster renderer module: with cluster rendering on, the published ClusterRendererModuleInterface
// and the player-loop sync step. Its role comes from the command line:
//
//   -server <slaves> <own address> [<unused> <ack time-out ms> <packet size> <fragment size>]
//   -client <node index> <master's address> <own address> [<sync time-out ms> <packet size> <fragment size>]
//
// (time-outs 1000 ms, packet size 3500, fragment size 3000 by default; sizes keep their low 16
// bits); with neither option the machine runs alone. A role given too few values, or a slave count
// below 1, is refused with a report and the machine runs alone. Main thread only.

#include "Runtime/Input/ClusterRendererModuleInterface.h"
#include "Runtime/Utilities/CommandLine.h"

class ClusterSynchronizer;

class ClusterRendererModule : public ClusterRendererModuleInterface
{
public:
    ClusterRendererModule() = default;
    ~ClusterRendererModule() override;

    void InitializeFromCommandLine() override;
    void Synchronize() override;
    bool IsMasterOfCluster() override;
    bool IsDisconnected() override;
    void Shutdown() override;
    std::int32_t GetNodeIndex() override;
    void SetNodeIndex(std::int32_t index) override;

    // The role of the given option's values (the command line's, for InitializeFromCommandLine).
    void InitializeAsMaster(const CommandLineStrings& values);
    void InitializeAsSlave(const CommandLineStrings& values);
    ClusterSynchronizer* GetSynchronizer() { return m_Synchronizer; }

private:
    void Announce();

    ClusterSynchronizer* m_Synchronizer = nullptr;
};

// With cluster rendering on: writes the sync step into the player loop, publishes the module and
// lets it choose its role. Otherwise nothing.
void InitializeClusterRenderer();
// Once a quit is confirmed: the role ends (a slave disconnects from its master).
void ShutdownClusterRendererOnQuit();
// Engine clean-up: the module destroyed and unpublished, the step emptied.
void CleanupClusterRenderer();
// The player-loop step: the frame's exchange with the peers.
void ClusterRendererSyncStep();
