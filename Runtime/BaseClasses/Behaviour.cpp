#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"

TypeInfo Behaviour::s_TypeInfo;

void Behaviour::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<Component>();
    record.factory = &ProduceNoObject;
    record.name = "Behaviour";
    record.namespaceName = "";
    record.classID = 8;
    record.size = sizeof(Behaviour);
    record.isAbstract = true;
    record.storage = &s_TypeInfo;
    record.initializeHook = &Behaviour::InitializeClass;
    record.cleanupHook = &Behaviour::CleanupClass;
    registry->RegisterClass(&record);
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateRunningState();
}

void Behaviour::Deactivate(int operation)
{
    (void)operation;
    RemoveFromManagerIfAdded();
}

void Behaviour::SetEnabled(bool enabled)
{
    const std::uint8_t value = enabled ? 1 : 0;
    if (m_Enabled == value)
        return;
    m_Enabled = value;
    UpdateRunningState();
}

void Behaviour::RemoveFromManagerIfAdded()
{
    if (m_RegisteredWithManagers == 0)
        return;
    m_RegisteredWithManagers = 0;
    RemoveFromManager();
}

void Behaviour::UpdateRunningState()
{
    GameObject* go = GetGameObjectPtr();
    const bool running = go != nullptr && go->IsActiveInHierarchy() && m_Enabled != 0;
    if (running == (m_RegisteredWithManagers != 0))
        return;
    // The flag goes first: the subclass may run code that asks for it.
    m_RegisteredWithManagers = running ? 1 : 0;
    if (running)
        AddToManager();
    else
        RemoveFromManager();
}
