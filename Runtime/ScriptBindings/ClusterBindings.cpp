#include "Runtime/ScriptBindings/ClusterBindings.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterRendererModuleInterface.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
core::string ToEngine(ScriptingStringPtr text)
{
    core::string out;
    ScriptingStringToEngineString(out, text);
    return out;
}

// The manager, when cluster input can be used at all.
ClusterInputManager* ClusterInputs()
{
    ClusterInputManager* manager = GetClusterInputManagerPtr();
    return manager != nullptr && GetClusterRendererModuleInterface() != nullptr ? manager : nullptr;
}

ClusterInput* FindInput(ScriptingStringPtr name)
{
    ClusterInputManager* manager = ClusterInputs();
    return manager != nullptr ? manager->FindInput(ToEngine(name)) : nullptr;
}

ClusterInput* FindCustomInput(ScriptingStringPtr name)
{
    ClusterInput* input = FindInput(name);
    return input != nullptr && input->m_Type == kClusterInputCustom ? input : nullptr;
}

float ClusterInput_GetAxis(ScriptingStringPtr name)
{
    const ClusterInput* input = FindInput(name);
    return input != nullptr ? input->m_AxisValue : 0.0f;
}

bool ClusterInput_GetButton(ScriptingStringPtr name)
{
    const ClusterInput* input = FindInput(name);
    return input != nullptr && input->m_ButtonState != 0;
}

void ClusterInput_GetTrackerPosition(ScriptingStringPtr name, Vector3f* value)
{
    const ClusterInput* input = FindInput(name);
    *value = input != nullptr ? input->m_TrackerPosition : Vector3f(0.0f, 0.0f, 0.0f);
}

void ClusterInput_GetTrackerRotation(ScriptingStringPtr name, Quaternionf* value)
{
    const ClusterInput* input = FindInput(name);
    *value = input != nullptr ? input->m_TrackerRotation : Quaternionf::Identity();
}

void ClusterInput_SetAxis(ScriptingStringPtr name, float value)
{
    if (ClusterInput* input = FindCustomInput(name))
        input->m_AxisValue = value;
}

void ClusterInput_SetButton(ScriptingStringPtr name, bool value)
{
    if (ClusterInput* input = FindCustomInput(name))
        input->m_ButtonState = value ? 1 : 0;
}

void ClusterInput_SetTrackerPosition(ScriptingStringPtr name, const Vector3f* value)
{
    if (ClusterInput* input = FindCustomInput(name))
        input->m_TrackerPosition = *value;
}

void ClusterInput_SetTrackerRotation(ScriptingStringPtr name, const Quaternionf* value)
{
    if (ClusterInput* input = FindCustomInput(name))
        input->m_TrackerRotation = *value;
}

bool ClusterInput_AddInput(ScriptingStringPtr name, ScriptingStringPtr deviceName, ScriptingStringPtr serverUrl,
                           int index, int type)
{
    ClusterInputManager* manager = ClusterInputs();
    return manager != nullptr &&
           manager->AddInput(ToEngine(name), ToEngine(deviceName), ToEngine(serverUrl), index, type);
}

bool ClusterInput_EditInput(ScriptingStringPtr name, ScriptingStringPtr deviceName, ScriptingStringPtr serverUrl,
                            int index, int type)
{
    ClusterInputManager* manager = ClusterInputs();
    return manager != nullptr &&
           manager->EditInput(ToEngine(name), ToEngine(deviceName), ToEngine(serverUrl), index, type);
}

bool ClusterInput_CheckConnectionToServer(ScriptingStringPtr name)
{
    ClusterInputManager* manager = ClusterInputs();
    return manager != nullptr && manager->CheckConnectionToServer(ToEngine(name));
}

bool ClusterNetwork_get_isMasterOfCluster()
{
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    return cluster != nullptr && cluster->IsMasterOfCluster();
}

bool ClusterNetwork_get_isDisconnected()
{
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    return cluster == nullptr || cluster->IsDisconnected();
}

int ClusterNetwork_get_nodeIndex()
{
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    return cluster != nullptr ? cluster->GetNodeIndex() : -1;
}

void ClusterNetwork_set_nodeIndex(int index)
{
    if (ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface())
        cluster->SetNodeIndex(index);
}

#define CLUSTER_INPUT_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.ClusterInput::" name, native)
#define CLUSTER_NETWORK_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.ClusterNetwork::" name, native)

const ScriptingInternalCall kClusterCalls[] = {
    CLUSTER_INPUT_CALL("GetAxis", ClusterInput_GetAxis),
    CLUSTER_INPUT_CALL("GetButton", ClusterInput_GetButton),
    CLUSTER_INPUT_CALL("INTERNAL_CALL_GetTrackerPosition", ClusterInput_GetTrackerPosition),
    CLUSTER_INPUT_CALL("INTERNAL_CALL_GetTrackerRotation", ClusterInput_GetTrackerRotation),
    CLUSTER_INPUT_CALL("SetAxis", ClusterInput_SetAxis),
    CLUSTER_INPUT_CALL("SetButton", ClusterInput_SetButton),
    CLUSTER_INPUT_CALL("INTERNAL_CALL_SetTrackerPosition", ClusterInput_SetTrackerPosition),
    CLUSTER_INPUT_CALL("INTERNAL_CALL_SetTrackerRotation", ClusterInput_SetTrackerRotation),
    CLUSTER_INPUT_CALL("AddInput", ClusterInput_AddInput),
    CLUSTER_INPUT_CALL("EditInput", ClusterInput_EditInput),
    CLUSTER_INPUT_CALL("CheckConnectionToServer", ClusterInput_CheckConnectionToServer),
    CLUSTER_NETWORK_CALL("get_isMasterOfCluster", ClusterNetwork_get_isMasterOfCluster),
    CLUSTER_NETWORK_CALL("get_isDisconnected", ClusterNetwork_get_isDisconnected),
    CLUSTER_NETWORK_CALL("get_nodeIndex", ClusterNetwork_get_nodeIndex),
    CLUSTER_NETWORK_CALL("set_nodeIndex", ClusterNetwork_set_nodeIndex),
};
} // namespace

void RegisterClusterBindings()
{
    RegisterScriptingInternalCalls(kClusterCalls);
}
