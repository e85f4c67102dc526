#include "Runtime/Input/ClusterInputManager.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/ClusterInputDeviceMap.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Logging/LogAssert.h"

TypeInfo ClusterInputManager::s_TypeInfo;

void ClusterInputManager::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<GlobalGameManager>();
    record.factory = &ProduceClassObject<ClusterInputManager>;
    record.name = "ClusterInputManager";
    record.classID = kClassID;
    record.size = static_cast<std::int32_t>(sizeof(ClusterInputManager));
    record.isAbstract = false;
    record.isSealed = true;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

namespace
{
ClusterInput* FindIn(dynamic_array<ClusterInput>& inputs, const core::string& name)
{
    for (ClusterInput& input : inputs)
    {
        if (input.m_Name == name)
            return &input;
    }
    return nullptr;
}
} // namespace

ClusterInputManager::ClusterInputManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_Inputs(kMemClusterInput), m_RuntimeInputs(kMemClusterInput)
{
}

ClusterInput* ClusterInputManager::FindInput(const core::string& name)
{
    ClusterInput* stored = FindIn(m_Inputs, name);
    return stored != nullptr ? stored : FindIn(m_RuntimeInputs, name);
}

bool ClusterInputManager::AddInput(const core::string& name, const core::string& deviceName,
                                   const core::string& serverUrl, std::int32_t index, std::int32_t type)
{
    if (FindIn(m_Inputs, name) != nullptr)
    {
        LogPrintf("Cluster Input : Cannot add input %s. It existed in serialized Cluster Input. Check Project "
                  "Settings > Cluster Input.\n",
                  name.c_str());
        return false;
    }
    if (FindIn(m_RuntimeInputs, name) != nullptr)
    {
        LogPrintf("Cluster Input : Cannot add input %s. It was added before. Use EditInput if you like to edit "
                  "added input.\n",
                  name.c_str());
        return false;
    }
    m_RuntimeInputs.push_back(ClusterInput(name, deviceName, serverUrl, index, type));
    return true;
}

bool ClusterInputManager::EditInput(const core::string& name, const core::string& deviceName,
                                    const core::string& serverUrl, std::int32_t index, std::int32_t type)
{
    if (FindIn(m_Inputs, name) != nullptr)
    {
        LogPrintf("Cluster Input : Cannot Edit input %s. It existed in serialized Cluster Input. Edit at Project "
                  "Settings > Cluster Input.\n",
                  name.c_str());
        return false;
    }
    ClusterInput* added = FindIn(m_RuntimeInputs, name);
    if (added == nullptr)
    {
        LogPrintf("Cluster Input : Cannot find input %s. Use AddInput if you like to add a new input entry.\n",
                  name.c_str());
        return false;
    }
    added->Redefine(deviceName, serverUrl, index, type);
    return true;
}

bool ClusterInputManager::CheckConnectionToServer(const core::string& name)
{
    const ClusterInput* input = FindInput(name);
    const ClusterInputDeviceMap* devices = GetClusterInputDeviceMap();
    return input != nullptr && devices != nullptr && devices->IsConnected(input->m_DeviceKey);
}

void ClusterInputManager::UpdateInputs()
{
    for (ClusterInput& input : m_Inputs)
        input.Update();
    for (ClusterInput& input : m_RuntimeInputs)
        input.Update();
}

void ClusterInputManager::WriteSyncState(StreamWriteTransfer& transfer)
{
    for (ClusterInput& input : m_Inputs)
        input.WriteSyncState(transfer);
    for (ClusterInput& input : m_RuntimeInputs)
        input.WriteSyncState(transfer);
}

void ClusterInputManager::ReadSyncState(StreamReadTransfer& transfer)
{
    for (ClusterInput& input : m_Inputs)
        input.ReadSyncState(transfer);
    for (ClusterInput& input : m_RuntimeInputs)
        input.ReadSyncState(transfer);
}

std::size_t ClusterInputManager::GetSyncStateSize() const
{
    return (m_Inputs.size() + m_RuntimeInputs.size()) * ClusterInput::kSyncStateSize;
}

bool ClusterInputManager::IsDataPresent() const
{
    return IsClusterRenderingEnabled();
}

void ClusterInputManager::Reset()
{
    Super::Reset();
    m_Inputs.clear();
    m_RuntimeInputs.clear();
}

ClusterInputManager* GetClusterInputManagerPtr()
{
    return GetManagerOfTypeFromContext<ClusterInputManager>(kClusterInputManagerIndex);
}
