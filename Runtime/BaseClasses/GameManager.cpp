#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

TypeInfo GameManager::s_TypeInfo;
TypeInfo LevelGameManager::s_TypeInfo;
TypeInfo GlobalGameManager::s_TypeInfo;

namespace
{
void RegisterAbstractManagerClass(TypeInfo* storage, const char* name, ClassID classID, const TypeInfo* base,
                                  std::int32_t size)
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = base;
    record.factory = &ProduceNoObject;
    record.name = name;
    record.namespaceName = "";
    record.classID = classID;
    record.size = size;
    record.isAbstract = true;
    record.storage = storage;
    registry->RegisterClass(&record);
}

// The class name by the object's cached type index, as the runtime type array has it.
const char* ManagerClassName(const Object& object)
{
    const RuntimeTypeArray& types = GetRuntimeTypes();
    std::uint32_t index = object.GetCachedTypeIndex();
    if (index >= types.count || types.types[index] == nullptr)
        return "";
    return types.types[index]->name;
}

const TypeInfo* SlotType(int index)
{
    return GetManagerContext().m_ManagerTypes[index];
}
} // namespace

void GameManager::RegisterClass()
{
    RegisterAbstractManagerClass(&s_TypeInfo, "GameManager", 9, TypeOf<Object>(), sizeof(GameManager));
}

void LevelGameManager::RegisterClass()
{
    RegisterAbstractManagerClass(&s_TypeInfo, "LevelGameManager", 3, TypeOf<GameManager>(),
                                 sizeof(LevelGameManager));
}

void GlobalGameManager::RegisterClass()
{
    RegisterAbstractManagerClass(&s_TypeInfo, "GlobalGameManager", 6, TypeOf<GameManager>(),
                                 sizeof(GlobalGameManager));
}

void GameManager::RemoveFromManagerContext()
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (context.m_Managers[i] == this)
            SetManagerPtrInContext(i, nullptr);
    }
}

const char* LevelGameManager::GetName() const
{
    return ManagerClassName(*this);
}

const char* GlobalGameManager::GetName() const
{
    return ManagerClassName(*this);
}

GameManager* GetGameManagerIfExists(std::int32_t index)
{
    return GetManagerOfTypeFromContext<GameManager>(index);
}

void CreateMissingGlobalManagers()
{
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        const TypeInfo* type = SlotType(i);
        if (GetManagerPtrFromContext(i) != nullptr || type == nullptr)
            continue;
        Object* manager = ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        manager->SetName(type->name);
        SetManagerPtrInContext(i, manager);
    }
}

void RegisterGlobalGameManager(GlobalGameManager* manager)
{
    if (manager == nullptr || !manager->IsDerivedFrom<GlobalGameManager>())
        return;
    const TypeInfo* type = manager->GetTypeInfo();
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if (SlotType(i) != type)
            continue;
        Object* previous = GetManagerPtrFromContext(i);
        if (previous != nullptr && previous != manager)
        {
            ReportLogMessage(
                FormatString("GlobalGameManager of type '%s' already exists.", type->name).c_str(), 0, "", 0,
                kLogModeError, manager->GetInstanceID(), 0, 0);
        }
        SetManagerPtrInContext(i, manager);
        return;
    }
}

void ValidateLoadedGlobalManagers()
{
    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameManager>(), managers, false);

    core::string report(kMemTempAlloc);
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        const TypeInfo* type = SlotType(i);
        if (type == nullptr)
            continue;
        int count = 0;
        for (Object* manager : managers)
        {
            if (manager->IsDerivedFrom(type))
                ++count;
        }
        if (count > 1)
            report += FormatString("Multiple managers are loaded of type: %s\n", type->name);
        else if (count == 0)
            report += FormatString("No managers are loaded of type: %s\n", type->name);
    }
    if (!report.empty())
        ErrorString(report.c_str());
}

void CollectLevelManagerInstanceIDs(dynamic_array<InstanceID>& out, bool onlyWithData)
{
    for (int i = 0; i < kManagerCount; ++i)
    {
        LevelGameManager* manager = GetManagerOfTypeFromContext<LevelGameManager>(i);
        if (manager == nullptr)
            continue;
        if (onlyWithData && !manager->IsDataPresent())
            continue;
        out.push_back(manager->GetInstanceID());
    }
}
