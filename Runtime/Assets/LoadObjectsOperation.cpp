#include "Runtime/Assets/LoadObjectsOperation.h"

#include "Runtime/Assets/PreloadModuleHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"

namespace
{
// Classes whose objects are integrated as soon as they are read: animation clips, textures, audio
// clips and meshes, with their derived classes.
constexpr ClassID kEarlyIntegratedClasses[] = {74, 27, 83, 43};

bool IsIntegratedEarly(const Object& object)
{
    for (const ClassID classID : kEarlyIntegratedClasses)
    {
        const TypeInfo* type = GetCoreClassType(classID);
        if (type != nullptr && object.IsDerivedFrom(type))
            return true;
    }
    return false;
}

bool IsWithinBudget(std::int64_t start, int budgetMs)
{
    // Whole milliseconds, checked before each object: a step overruns by at most one object.
    return (GetPreloadClockNanoseconds() - start) / 1000000 < budgetMs;
}
} // namespace

LoadObjectsOperation::LoadObjectsOperation(MemLabelIdentifier label)
    : PreloadOperation(label), m_InstanceIDs(label), m_LoadedObjectQueue(kMemSerialization, kFirstChunkEntries),
      m_UploadWaitQueue(kMemSerialization, kFirstChunkEntries), m_Name(kMemString), m_ThreadProgress(0.0f)
{
}

void LoadObjectsOperation::OnObjectLoaded(Object* object, void* userData)
{
    LoadObjectsOperation* operation = static_cast<LoadObjectsOperation*>(userData);
    operation->SetProgress(operation->m_ThreadProgress);
    if (object == nullptr)
        return;
    const AsyncUploadHooks* uploads = GetAsyncUploadHooks();
    UploadWait wait{nullptr, 0, object->GetInstanceID()};
    if (uploads != nullptr && uploads->findPendingUpload != nullptr &&
        uploads->findPendingUpload(*object, wait.fence, wait.fenceValue))
    {
        operation->m_UploadWaitQueue.Push(wait);
        return;
    }
    if (IsIntegratedEarly(*object))
        operation->m_LoadedObjectQueue.Push(object->GetInstanceID());
}

LoadProgress LoadObjectsOperation::MakeLoadProgress(float objectCount)
{
    LoadProgress progress(&m_ThreadProgress, kReadProgressShare, objectCount);
    progress.callbacks.push_back({&LoadObjectsOperation::OnObjectLoaded, this});
    return progress;
}

void LoadObjectsOperation::QueuePendingActivations()
{
    // IDs handed over early come again and are skipped at integration.
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return;
    dynamic_array<InstanceID> waiting(kMemTempAlloc);
    manager->HandOverActivations(waiting);
    for (const InstanceID id : waiting)
        m_LoadedObjectQueue.Push(id);
}

void LoadObjectsOperation::RunOnPreloadThread()
{
    if (const ProceduralLoadHooks* procedural = GetProceduralLoadHooks())
    {
        if (procedural->loadStarted != nullptr)
            procedural->loadStarted();
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager != nullptr && !m_InstanceIDs.empty())
    {
        LoadProgress progress = MakeLoadProgress(static_cast<float>(m_InstanceIDs.size()));
        manager->LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), progress);
        QueuePendingActivations();
    }
    m_InstanceIDs.clear();
    m_InstanceIDs.shrink_to_fit();
    SetProgress(1.0f);
}

bool LoadObjectsOperation::IntegrateIncrementally(int budgetMs)
{
    if (!m_UploadWaitQueue.IsEmpty() || !m_LoadedObjectQueue.IsEmpty())
    {
        PersistentObjectManager* manager = GetPersistentObjectManager();
        const AsyncUploadHooks* uploads = GetAsyncUploadHooks();
        const std::int64_t start = GetPreloadClockNanoseconds();
        UploadWait wait{};
        while (IsWithinBudget(start, budgetMs) && m_UploadWaitQueue.Peek(wait))
        {
            // Everything behind an upload still running waits for it.
            if (uploads != nullptr && uploads->isUploadFinished != nullptr &&
                !uploads->isUploadFinished(wait.fence, wait.fenceValue))
                return false;
            // The loading thread holds it while it reads: try again in a later step.
            if (manager != nullptr && !manager->TryLockActivations())
                return false;
            if (manager != nullptr)
                manager->IntegrateThreadedObject(wait.instanceID);
            // Removed only once integrated, so a refused lock loses nothing.
            m_UploadWaitQueue.Pop();
        }
        InstanceID id = 0;
        while (IsWithinBudget(start, budgetMs) && m_LoadedObjectQueue.Peek(id))
        {
            if (manager != nullptr && !manager->TryLockActivations())
                return false;
            // An ID whose object no longer waits is skipped.
            if (manager != nullptr)
                manager->IntegrateThreadedObject(id);
            m_LoadedObjectQueue.Pop();
        }
        if (!m_UploadWaitQueue.IsEmpty() || !m_LoadedObjectQueue.IsEmpty())
            return false;
    }
    return !ProceduralSystemHasPendingWork();
}

void LoadObjectsOperation::FreeQueues()
{
    m_LoadedObjectQueue.Clear();
    m_UploadWaitQueue.Clear();
}

void LoadObjectsOperation::CompleteOnMainThread()
{
    FreeQueues();
}
