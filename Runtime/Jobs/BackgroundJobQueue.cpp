#include "Runtime/Jobs/BackgroundJobQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// What a main-thread job node's first payload word points at. The record stays with the node
// that the queue hands back, and both are recycled through the node pool together.
struct MainThreadJobRecord
{
    MainThreadJobFunc function;
    void* userData;
};

MainThreadJobRecord* RecordOf(const AtomicNode* node)
{
    return static_cast<MainThreadJobRecord*>(node->GetData(0));
}

BackgroundJobQueue* s_BackgroundJobQueue = nullptr;

const char* const kNoQueueMessage = "The background job queue does not exist: the job was not scheduled.";
} // namespace

bool BackgroundJobQueue::Initialize()
{
    m_Queue = MOXEL_NEW(JobQueue, kMemJobScheduler, kThreadCount, kTempAllocatorSize, -1, "BackgroundWorker",
                        "BackgroundWorker");
    m_MainThreadJobs = CreateAtomicQueue(m_NodeLabel);
    m_NodePool = CreateAtomicStack();
    if (m_Queue == nullptr || m_MainThreadJobs == nullptr || m_NodePool == nullptr)
        return false;
    m_Queue->SetThreadsPriority(kThreadPriorityLowest);
    return true;
}

void BackgroundJobQueue::Cleanup()
{
    if (m_Queue != nullptr)
    {
        m_Queue->Shutdown(kJobQueueStopWhenNoWork);
        MOXEL_DELETE(m_Queue, kMemJobScheduler);
        m_Queue = nullptr;
    }
    if (m_MainThreadJobs != nullptr)
    {
        // Jobs that never ran are dropped: their nodes, each with its record, join the pool.
        while (AtomicNode* node = m_MainThreadJobs->Dequeue())
            m_NodePool->Push(node);
    }
    if (m_NodePool != nullptr)
    {
        for (AtomicNode* node = m_NodePool->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            MOXEL_FREE(m_NodeLabel, RecordOf(node));
            MOXEL_DELETE(node, m_NodeLabel);
            node = next;
        }
        DestroyAtomicStack(m_NodePool);
        m_NodePool = nullptr;
    }
    if (m_MainThreadJobs != nullptr)
    {
        // The queue's last node is its dummy; the record pointer it still carries belongs to the
        // node that was handed back before it, so only the node itself goes.
        DestroyAtomicQueue(m_MainThreadJobs, m_NodeLabel);
        m_MainThreadJobs = nullptr;
    }
}

JobFence BackgroundJobQueue::ScheduleJob(JobFunc jobFunc, void* userData, const JobFence& dependsOn)
{
    return m_Queue->ScheduleJobInternal(jobFunc, userData, dependsOn.group, dependsOn.version, 0);
}

bool BackgroundJobQueue::ScheduleMainThreadJob(MainThreadJobFunc function, void* userData)
{
    AtomicNode* node = m_NodePool->Pop();
    if (node == nullptr)
    {
        node = MOXEL_NEW(AtomicNode, m_NodeLabel);
        void* record = MOXEL_MALLOC(m_NodeLabel, sizeof(MainThreadJobRecord));
        if (node == nullptr || record == nullptr)
        {
            MOXEL_DELETE(node, m_NodeLabel);
            MOXEL_FREE(m_NodeLabel, record);
            ErrorString("Out of memory: the main-thread job was not scheduled.");
            return false;
        }
        node->SetData(0, record);
    }
    MainThreadJobRecord* record = RecordOf(node);
    record->function = function;
    record->userData = userData;
    m_MainThreadJobs->Enqueue(node);
    return true;
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        const MainThreadJobRecord job = *RecordOf(node);
        // The node goes back first so that the job can post again without allocating.
        m_NodePool->Push(node);
        job.function(job.userData);
    }
}

bool CreateBackgroundJobQueue()
{
    if (s_BackgroundJobQueue != nullptr)
    {
        ErrorString("The background job queue exists already.");
        return false;
    }
    BackgroundJobQueue* queue = MOXEL_NEW(BackgroundJobQueue, kMemThread);
    if (queue == nullptr)
        return false;
    if (!queue->Initialize())
    {
        ErrorString("The background job queue could not be created.");
        queue->Cleanup();
        MOXEL_DELETE(queue, kMemThread);
        return false;
    }
    s_BackgroundJobQueue = queue;
    return true;
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundJobQueue;
}

void DestroyBackgroundJobQueue()
{
    BackgroundJobQueue* queue = s_BackgroundJobQueue;
    if (queue == nullptr)
        return;
    // Background work still running may post main-thread jobs, so the workers finish first; the
    // global goes only after that, before the queues it points to are torn down.
    if (queue->m_Queue != nullptr)
        queue->m_Queue->Shutdown(kJobQueueStopWhenNoWork);
    s_BackgroundJobQueue = nullptr;
    queue->Cleanup();
    MOXEL_DELETE(queue, kMemThread);
}

JobFence ScheduleBackgroundJob(JobFunc jobFunc, void* userData, const JobFence& dependsOn)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
    {
        ErrorString(kNoQueueMessage);
        return JobFence();
    }
    return queue->ScheduleJob(jobFunc, userData, dependsOn);
}

bool ScheduleMainThreadJob(MainThreadJobFunc function, void* userData)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
    {
        ErrorString(kNoQueueMessage);
        return false;
    }
    return queue->ScheduleMainThreadJob(function, userData);
}
