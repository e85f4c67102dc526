#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Static storage: every slot starts null before anything runs.
ManagerContext s_ManagerContext;

const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "MoxelAnalyticsManager",
    "MoxelConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidIndex(std::int32_t index)
{
    return index >= 0 && index < kManagerCount;
}

const char* ClassNameOf(const Object* object)
{
    const TypeInfo* type = object->GetTypeInfo();
    return type != nullptr && type->name != nullptr ? type->name : "";
}
} // namespace

void ManagerContext::InitializeTypes()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerTypes[i] = nullptr;
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerTypes[i] = FindTypeByName(kManagerClassNames[i], 0);
}

const char* GetManagerContextClassName(std::int32_t index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : nullptr;
}

void InitializeManagerContextTypes()
{
    s_ManagerContext.InitializeTypes();
}

Object* GetManagerFromContext(std::int32_t index)
{
    Object* manager = GetManagerPtrFromContext(index);
    if (manager == nullptr)
    {
        const char* name = GetManagerContextClassName(index);
        ErrorString(FormatString("The manager '%s' (manager index #%i) is not loaded.",
                                 name != nullptr ? name : "<none>", index)
                        .c_str());
    }
    return manager;
}

Object* GetManagerPtrFromContext(std::int32_t index)
{
    return IsValidIndex(index) ? s_ManagerContext.m_Managers[index] : nullptr;
}

bool IsManagerOfContextSlotClass(std::int32_t index, const Object* manager)
{
    if (!IsValidIndex(index))
        return false;
    if (manager == nullptr)
        return true;
    const TypeInfo* slotType = s_ManagerContext.m_ManagerTypes[index];
    return slotType != nullptr && manager->IsDerivedFrom(slotType);
}

bool SetManagerPtrInContext(std::int32_t index, Object* manager)
{
    if (!IsValidIndex(index))
    {
        ErrorString(FormatString("Manager index #%i is outside the manager context.", index).c_str());
        return false;
    }
    if (!IsManagerOfContextSlotClass(index, manager))
    {
        ReportLogMessage(
            FormatString("A manager of class '%s' cannot take the place of '%s' (manager index #%i).",
                         ClassNameOf(manager), kManagerClassNames[index], index)
                .c_str(),
            0, "", 0, kLogModeError, manager->GetInstanceID(), 0, 0);
        s_ManagerContext.m_Managers[index] = nullptr;
        return false;
    }
    s_ManagerContext.m_Managers[index] = manager;
    return true;
}

bool IsManagerLoaded(std::int32_t index)
{
    return GetManagerPtrFromContext(index) != nullptr;
}

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}
