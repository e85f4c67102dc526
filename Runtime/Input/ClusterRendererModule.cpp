#include "Runtime/Input/ClusterRendererModule.h"

#include <cstdlib>

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Input/ClusterSockets.h"
#include "Runtime/Input/ClusterSynchronizer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
constexpr int kDefaultTimeout = 1000;
constexpr int kDefaultPacketSize = 3500;
constexpr int kDefaultFragmentSize = 3000;

// Decimal text, 0 for text that is no number; a missing value gives the default.
int NumberAt(const CommandLineStrings& values, std::size_t position, int fallback)
{
    return position < values.size() ? std::atoi(values[position].c_str()) : fallback;
}

std::uint16_t LowBits(int value)
{
    return static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu);
}

ClusterRendererModule* s_Module = nullptr;
} // namespace

ClusterRendererModule::~ClusterRendererModule()
{
    Shutdown();
}

void ClusterRendererModule::InitializeAsMaster(const CommandLineStrings& values)
{
    const int slaves = NumberAt(values, 0, 0);
    if (values.size() < 2 || slaves < 1)
    {
        ErrorString("Cluster Renderer : -server needs the number of slaves (at least 1) and the master's address.");
        return;
    }
    MasterSocket* socket =
        MOXEL_NEW(MasterSocket, kMemClusterRenderer, values[1], slaves, LowBits(NumberAt(values, 4, kDefaultPacketSize)),
                  LowBits(NumberAt(values, 5, kDefaultFragmentSize)));
    m_Synchronizer =
        MOXEL_NEW(MasterSynchronizer, kMemClusterRenderer, socket, slaves, NumberAt(values, 3, kDefaultTimeout));
    Announce();
}

void ClusterRendererModule::InitializeAsSlave(const CommandLineStrings& values)
{
    if (values.size() < 3)
    {
        ErrorString("Cluster Renderer : -client needs the node index, the master's address and its own address.");
        return;
    }
    SlaveSocket* socket =
        MOXEL_NEW(SlaveSocket, kMemClusterRenderer, values[2], values[1],
                  LowBits(NumberAt(values, 4, kDefaultPacketSize)), LowBits(NumberAt(values, 5, kDefaultFragmentSize)));
    m_Synchronizer = MOXEL_NEW(SlaveSynchronizer, kMemClusterRenderer, socket, NumberAt(values, 0, 0),
                               NumberAt(values, 3, kDefaultTimeout));
    Announce();
}

void ClusterRendererModule::Announce()
{
    LogPrintf("Cluster Renderer Log : ARG list\n");
    PrintCommandLine();
    ReportLogMessage("ClusterReady", 0, __FILE__, __LINE__, kLogModeLog, 0, 0, 0);
    RequestClusterRunInBackground();
}

void ClusterRendererModule::InitializeFromCommandLine()
{
    if (HasCommandLineArgument(core::string("server")))
        InitializeAsMaster(GetCommandLineOptionValues(core::string("server")));
    else if (HasCommandLineArgument(core::string("client")))
        InitializeAsSlave(GetCommandLineOptionValues(core::string("client")));
}

void ClusterRendererModule::Synchronize()
{
    if (m_Synchronizer != nullptr)
        m_Synchronizer->Synchronize();
}

bool ClusterRendererModule::IsMasterOfCluster()
{
    return m_Synchronizer == nullptr || m_Synchronizer->IsMaster();
}

bool ClusterRendererModule::IsDisconnected()
{
    return m_Synchronizer == nullptr || m_Synchronizer->IsDisconnected();
}

void ClusterRendererModule::Shutdown()
{
    if (m_Synchronizer != nullptr)
        MOXEL_DELETE(m_Synchronizer, kMemClusterRenderer);
    m_Synchronizer = nullptr;
}

std::int32_t ClusterRendererModule::GetNodeIndex()
{
    return m_Synchronizer != nullptr ? m_Synchronizer->GetNodeIndex() : -1;
}

void ClusterRendererModule::SetNodeIndex(std::int32_t index)
{
    if (m_Synchronizer != nullptr)
        m_Synchronizer->SetNodeIndex(index);
}

void ClusterRendererSyncStep()
{
    if (ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface())
        cluster->Synchronize();
}

void InitializeClusterRenderer()
{
    if (!IsClusterRenderingEnabled() || s_Module != nullptr)
        return;
    GetPlayerLoopCallbacks().ClusterRendererSync = &ClusterRendererSyncStep;
    s_Module = MOXEL_NEW(ClusterRendererModule, kMemClusterRenderer);
    SetClusterRendererModuleInterface(s_Module);
    if (s_Module != nullptr)
        s_Module->InitializeFromCommandLine();
}

void ShutdownClusterRendererOnQuit()
{
    if (ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface())
        cluster->Shutdown();
}

void CleanupClusterRenderer()
{
    if (GetPlayerLoopCallbacks().ClusterRendererSync == &ClusterRendererSyncStep)
        GetPlayerLoopCallbacks().ClusterRendererSync = nullptr;
    if (s_Module == nullptr)
        return;
    if (GetClusterRendererModuleInterface() == s_Module)
        SetClusterRendererModuleInterface(nullptr);
    MOXEL_DELETE(s_Module, kMemClusterRenderer);
    s_Module = nullptr;
}
