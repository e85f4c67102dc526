#include "Runtime/Input/ClusterInputModule.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterInputDeviceMap.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterRendererModuleInterface.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

void InitializeClusterInput()
{
    if (!IsClusterRenderingEnabled())
        return;
    CreateClusterInputDeviceMap();
    GetPlayerLoopCallbacks().UpdateClusterInput = &UpdateClusterInputDevices;
}

void UpdateClusterInputDevices()
{
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    if (cluster != nullptr && !cluster->IsMasterOfCluster())
        return;
    if (ClusterInputManager* inputs = GetClusterInputManagerPtr())
        inputs->UpdateInputs();
    if (ClusterInputDeviceMap* devices = GetClusterInputDeviceMap())
        devices->Pump();
}

void CleanupClusterInput()
{
    if (GetPlayerLoopCallbacks().UpdateClusterInput == &UpdateClusterInputDevices)
        GetPlayerLoopCallbacks().UpdateClusterInput = nullptr;
    DestroyClusterInputDeviceMap();
}
