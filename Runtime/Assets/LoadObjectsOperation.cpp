#include "Runtime/Assets/LoadObjectsOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Serialize/PersistentManager.h"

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
} // namespace

LoadObjectsOperation::LoadObjectsOperation(MemLabelIdentifier label)
    : PreloadOperation(label), m_InstanceIDs(label),
      m_LoadedObjectQueue(kMemSerialization, kFirstChunkEntries), m_Name(kMemString), m_ThreadProgress(0.0f)
{
}

void LoadObjectsOperation::OnObjectLoaded(Object* object, void* userData)
{
    LoadObjectsOperation* operation = static_cast<LoadObjectsOperation*>(userData);
    operation->SetProgress(operation->m_ThreadProgress);
    if (object != nullptr && IsIntegratedEarly(*object))
        operation->m_LoadedObjectQueue.Push(object->GetInstanceID());
}

void LoadObjectsOperation::RunOnPreloadThread()
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager != nullptr && !m_InstanceIDs.empty())
    {
        LoadProgress progress(&m_ThreadProgress, kReadProgressShare,
                              static_cast<float>(m_InstanceIDs.size()));
        progress.callbacks.push_back({&LoadObjectsOperation::OnObjectLoaded, this});
        manager->LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), progress);

        // Everything read and not integrated yet, in awake order; IDs handed over early come again
        // and are skipped at integration.
        dynamic_array<InstanceID> waiting(kMemTempAlloc);
        manager->HandOverActivations(waiting);
        for (const InstanceID id : waiting)
            m_LoadedObjectQueue.Push(id);
    }
    m_InstanceIDs.clear();
    m_InstanceIDs.shrink_to_fit();
    SetProgress(1.0f);
}

bool LoadObjectsOperation::IntegrateIncrementally(int budgetMs)
{
    if (m_LoadedObjectQueue.IsEmpty())
        return true;
    PersistentObjectManager* manager = GetPersistentObjectManager();
    const std::int64_t start = GetPreloadClockNanoseconds();
    InstanceID id = 0;
    while ((GetPreloadClockNanoseconds() - start) / 1000000 < budgetMs && m_LoadedObjectQueue.Peek(id))
    {
        if (manager != nullptr)
        {
            // The loading thread holds it while it reads: try again in a later step.
            if (!manager->TryLockActivations())
                return false;
            // An ID whose object no longer waits is skipped.
            manager->IntegrateThreadedObject(id);
        }
        // Removed only once integrated, so a refused lock loses nothing.
        m_LoadedObjectQueue.Pop();
    }
    return m_LoadedObjectQueue.IsEmpty();
}

void LoadObjectsOperation::CompleteOnMainThread()
{
    m_LoadedObjectQueue.Clear();
}
