#include "Runtime/Renderers/RendererUpdateManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kEveryTransformChange = TransformChangeDispatch::kInterestedInPosition |
                                                TransformChangeDispatch::kInterestedInRotation |
                                                TransformChangeDispatch::kInterestedInScale;

struct JobRun
{
    RendererTransformJob job;
    const RendererJobData* data;
};

// Registrations outlive a dispatch made again (engine restarts in one process); their systems are
// then not registered with the current one.
bool IsLive(const TransformChangeDispatch& dispatch, std::int32_t system)
{
    return system >= 0 && (dispatch.GetRegisteredSystems() & (1u << system)) != 0;
}

void RunJobOnBatch(void* userData, std::uint32_t, const TransformAccess* transforms, std::uint32_t count)
{
    const JobRun& run = *static_cast<const JobRun*>(userData);
    run.job(*run.data, transforms, count);
}
} // namespace

RendererJobData* CreateRendererJobData(MemLabelIdentifier label)
{
    RendererJobData* data = MOXEL_NEW(RendererJobData, label);
    if (data != nullptr)
        data->updateStamp = -1;
    return data;
}

void FreeRendererJobData(RendererJobData* data, MemLabelIdentifier label)
{
    MOXEL_DELETE(data, label);
}

bool RendererUpdateManager::RegisterRendererType(RendererType type, RendererTransformJob job,
                                                 RendererJobDataCreator create, RendererJobDataFree free)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (type > kRendererTypeIntermediate || job == nullptr || create == nullptr || free == nullptr ||
        dispatch == nullptr)
    {
        ErrorString("A renderer type's transform job could not be registered");
        return false;
    }
    std::int32_t system = -1;
    for (const TypeEntry& other : m_Types)
    {
        if (IsLive(*dispatch, other.systemIndex) && other.job == job && other.create == create &&
            other.free == free)
            system = other.systemIndex;
    }
    if (system < 0)
        system = dispatch->RegisterSystem(kEveryTransformChange);
    if (system < 0)
        return false;
    m_Types[type] = TypeEntry{job, create, free, system};
    return true;
}

std::int32_t RendererUpdateManager::GetSystemIndex(RendererType type) const
{
    return type <= kRendererTypeIntermediate ? m_Types[type].systemIndex : -1;
}

void RendererUpdateManager::UpdateChangedRenderers()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    ++m_UpdateStamp;
    std::uint32_t systemsRun = 0;
    for (const TypeEntry& type : m_Types)
    {
        // Types that share a system share its job too; it runs once over their changes.
        if (!IsLive(*dispatch, type.systemIndex) || (systemsRun & (1u << type.systemIndex)) != 0)
            continue;
        systemsRun |= 1u << type.systemIndex;
        RendererJobData* data = type.create(kMemTempAlloc);
        if (data == nullptr)
            continue;
        data->updateStamp = m_UpdateStamp;
        JobRun run{type.job, data};
        dispatch->ForEachChangedTransform(type.systemIndex, &RunJobOnBatch, &run, nullptr);
        type.free(data, kMemTempAlloc);
    }
}

RendererUpdateManager& GetRendererUpdateManager()
{
    static RendererUpdateManager s_Manager;
    return s_Manager;
}
