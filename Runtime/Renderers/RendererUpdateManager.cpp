#include "Runtime/Renderers/RendererUpdateManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Camera/RendererScene.h"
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

RendererJobData* CreateRendererJobData(RendererScene* scene, MemLabelIdentifier label)
{
    RendererJobData* data = MOXEL_NEW(RendererJobData, label);
    if (data != nullptr)
        *data = RendererJobData{scene != nullptr ? scene->GetBoundsArray() : nullptr, -1};
    return data;
}

RendererJobData* CreateSingleRendererJobData(RendererScene* scene, Renderer& renderer, MemLabelIdentifier label)
{
    // Outside the scene there is no bounds entry to write; the job checks the handle.
    return CreateRendererJobData(renderer.GetSceneHandle() >= 0 ? scene : nullptr, label);
}

void FreeRendererJobData(RendererJobData* data, MemLabelIdentifier label)
{
    MOXEL_DELETE(data, label);
}

bool RendererUpdateManager::RegisterRendererType(RendererType type, RendererTransformJob job,
                                                 RendererJobDataCreator create,
                                                 SingleRendererJobDataCreator createSingle, RendererJobDataFree free)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (type > kRendererTypeIntermediate || job == nullptr || create == nullptr || createSingle == nullptr ||
        free == nullptr || dispatch == nullptr)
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
    m_Types[type] = TypeEntry{job, create, createSingle, free, system};
    return true;
}

std::int32_t RendererUpdateManager::GetSystemIndex(RendererType type) const
{
    return type <= kRendererTypeIntermediate ? m_Types[type].systemIndex : -1;
}

void RendererUpdateManager::UpdateChangedRenderers(RendererScene* scene)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    // What moved in the last update has its current matrix as the previous one from now on;
    // what moves again in this update replaces it below.
    if (scene != nullptr)
        scene->UpdatePreviousMatrices(m_UpdateStamp);
    ++m_UpdateStamp;
    std::uint32_t systemsRun = 0;
    for (const TypeEntry& type : m_Types)
    {
        // Types that share a system share its job too; it runs once over their changes.
        if (!IsLive(*dispatch, type.systemIndex) || (systemsRun & (1u << type.systemIndex)) != 0)
            continue;
        systemsRun |= 1u << type.systemIndex;
        RendererJobData* data = type.create(scene, kMemTempAlloc);
        if (data == nullptr)
            continue;
        data->updateStamp = m_UpdateStamp;
        JobRun run{type.job, data};
        dispatch->ForEachChangedTransform(type.systemIndex, &RunJobOnBatch, &run, nullptr);
        type.free(data, kMemTempAlloc);
    }
}

bool RendererUpdateManager::UpdateSingleRenderer(Renderer& renderer, RendererScene* scene)
{
    const RendererType rendererType = renderer.GetRendererType();
    if (rendererType > kRendererTypeIntermediate || m_Types[rendererType].job == nullptr)
        return false;
    const TypeEntry& type = m_Types[rendererType];
    const GameObject* go = renderer.GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const TransformAccess access = transform != nullptr ? transform->GetTransformAccess() : TransformAccess{};
    if (access.hierarchy == nullptr)
        return false;
    RendererJobData* data = type.createSingle(scene, renderer, kMemTempAlloc);
    if (data == nullptr)
        return false;
    data->updateStamp = m_UpdateStamp;
    type.job(*data, &access, 1);
    type.free(data, kMemTempAlloc);
    return true;
}

RendererUpdateManager& GetRendererUpdateManager()
{
    static RendererUpdateManager s_Manager;
    return s_Manager;
}
