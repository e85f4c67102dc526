#pragma once
// The cluster renderer's module interface, published through GetClusterRendererModuleInterface
// (Runtime/Core/Modules/ModuleInterfaces.h) only while cluster rendering is on. The time step, cluster
// input and the scripts ask it for the machine's role; the player loop's sync step calls
// Synchronize once a frame. Main thread only.

#include <cstdint>

class ClusterRendererModuleInterface
{
public:
    virtual ~ClusterRendererModuleInterface() = default;

    // Chooses the role from the command line ("-server" master, "-client" slave, else alone).
    virtual void InitializeFromCommandLine() = 0;
    // The frame's exchange with the peers; nothing when alone.
    virtual void Synchronize() = 0;
    // A machine alone is its own master, and counts as disconnected.
    virtual bool IsMasterOfCluster() = 0;
    virtual bool IsDisconnected() = 0;
    // Ends the role (a slave first disconnects from its master).
    virtual void Shutdown() = 0;
    // -1 alone; reported only, the protocol does not use it.
    virtual std::int32_t GetNodeIndex() = 0;
    virtual void SetNodeIndex(std::int32_t index) = 0;
};
