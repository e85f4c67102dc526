#pragma once
// LoadObjectsOperation: the preload operation that reads a list of objects by InstanceID on the
// preload thread and integrates them on the main thread a few at a time. Objects read on the
// thread wait, completed, in the persistent manager until the main thread registers and wakes
// them; the thread hands their IDs over through a lock-free queue, clips, textures, audio clips
// and meshes at once as they are read (so they can be integrated while the load still runs), the
// rest in awake order when the list is done.
//
// Contract: fill the instance-ID list on the main thread before queueing; after that only the
// preload thread touches it. Integration never waits for the loading thread: it only tries the
// persistent manager's integration lock and resumes in a later step when that is taken.

#include "Runtime/Assets/GrowableRingQueue.h"
#include "Runtime/Assets/PreloadOperation.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PersistentManager.h"

class Object;

class LoadObjectsOperation : public PreloadOperation
{
public:
    // The first chunk of the hand-over queue holds this many IDs.
    static constexpr size_t kFirstChunkEntries = 1024;
    // Share of the progress the reading covers; handing over and integration make up the rest.
    static constexpr float kReadProgressShare = 0.9f;

    explicit LoadObjectsOperation(MemLabelIdentifier label);

    void RunOnPreloadThread() override;
    bool IntegrateIncrementally(int budgetMs) override;
    void CompleteOnMainThread() override;

    dynamic_array<InstanceID>& GetInstanceIDs() { return m_InstanceIDs; }
    size_t GetQueuedObjectCount() const { return m_LoadedObjectQueue.GetCount(); }
    size_t GetUploadWaitCount() const { return m_UploadWaitQueue.GetCount(); }

protected:
    ~LoadObjectsOperation() override = default;

    // A loaded texture whose upload had not finished: its fence and the value it must pass.
    struct UploadWait
    {
        const void* fence;
        std::int32_t fenceValue;
        InstanceID instanceID;
    };

    // Preload thread, once per object read.
    static void OnObjectLoaded(Object* object, void* userData);
    // Preload thread: the progress record of a load of objectCount objects that feeds the queues.
    LoadProgress MakeLoadProgress(float objectCount);
    // Preload thread: everything read and not yet integrated, in awake order.
    void QueuePendingActivations();
    // Both queues' chunks freed; they take no entries afterwards.
    void FreeQueues();

    dynamic_array<InstanceID> m_InstanceIDs;
    GrowableRingQueue<InstanceID> m_LoadedObjectQueue;
    GrowableRingQueue<UploadWait> m_UploadWaitQueue;
    core::string m_Name;

private:
    // Written by the persistent manager's progress on the preload thread, published from there.
    float m_ThreadProgress;
};
