// Graphics jobs behind the threaded client: ExecuteAsync hands each render job a job client of its
// own, which records into a chained stream on the job's thread; the calling client's stream names
// each job's stream where the job's commands belong, and the worker replays them there. Job clients
// live in one pool for all threads and go back to it once the worker has replayed their job.

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
struct JobClientPool
{
    Mutex lock;
    dynamic_array<GfxDeviceClient*> free{kMemDynamicArray};
    dynamic_array<GfxDeviceClient*> active{kMemDynamicArray};
};

JobClientPool& Pool()
{
    // Made once and kept: job threads and the worker reach it until the process ends.
    static JobClientPool* const pool = MOXEL_NEW(JobClientPool, kMemGfxDevice);
    return *pool;
}

bool RemoveFrom(dynamic_array<GfxDeviceClient*>& clients, GfxDeviceClient* client)
{
    auto found = std::find(clients.begin(), clients.end(), client);
    if (found == clients.end())
        return false;
    clients.erase(found, found + 1);
    return true;
}

// One scheduled render job.
struct GraphicsJobRecord
{
    GfxAsyncCommandFunc jobFunc;
    GfxAsyncCommand* command;
    void* userData;
    GfxDeviceClient* client;
};

void RunGraphicsJob(void* data)
{
    auto* record = static_cast<GraphicsJobRecord*>(data);
    GfxDeviceClient* client = record->client;
    GfxDevice* previous = GetCurrentThreadGfxDeviceOrNull();
    SetCurrentThreadGfxDevice(client);
    client->ApplyMirroredState();
    record->jobFunc(record->command, record->userData);
    record->command->Complete();
    // The worker may give the client to the next job as soon as it reads this: nothing of the
    // client is touched after it.
    client->EndJobStream();
    record->command->device = nullptr;
    SetCurrentThreadGfxDevice(previous);
    MOXEL_DELETE(record, kMemTempJobAlloc);
}
} // namespace

GfxDeviceClient* AcquireGraphicsJobClient(GfxDeviceClient& main)
{
    JobClientPool& pool = Pool();
    GfxDeviceClient* client = nullptr;
    {
        Mutex::AutoLock lock(pool.lock);
        for (std::size_t i = pool.free.size(); i-- > 0;)
            if (pool.free[i]->GetMainClient() == &main)
            {
                client = pool.free[i];
                pool.free.erase(pool.free.begin() + i, pool.free.begin() + i + 1);
                break;
            }
    }
    if (client == nullptr)
    {
        client = MOXEL_NEW(GfxDeviceClient, kMemGfxDevice, kGfxCreateThreaded | kGfxCreateJobClient);
        if (client == nullptr)
            return nullptr;
        client->BindJobClient(main);
    }
    Mutex::AutoLock lock(pool.lock);
    pool.active.push_back(client);
    return client;
}

void ReleaseGraphicsJobClient(GfxDeviceClient* client)
{
    if (client == nullptr || CurrentThreadIsMainThread())
        return;
    if (ChainedCommandStream* stream = client->GetJobStream())
        stream->DropChunks();
    JobClientPool& pool = Pool();
    Mutex::AutoLock lock(pool.lock);
    if (RemoveFrom(pool.active, client))
        pool.free.push_back(client);
}

void DestroyGraphicsJobClients(GfxDeviceClient& main)
{
    JobClientPool& pool = Pool();
    dynamic_array<GfxDeviceClient*> mine(kMemTempAlloc);
    bool replaying = false;
    {
        Mutex::AutoLock lock(pool.lock);
        for (dynamic_array<GfxDeviceClient*>* list : {&pool.free, &pool.active})
            for (std::size_t i = list->size(); i-- > 0;)
                if ((*list)[i]->GetMainClient() == &main)
                {
                    replaying |= list == &pool.active;
                    mine.push_back((*list)[i]);
                    list->erase(list->begin() + i, list->begin() + i + 1);
                }
        if (pool.free.empty() && pool.active.empty())
        {
            pool.free.shrink_to_fit();
            pool.active.shrink_to_fit();
        }
    }
    if (mine.empty())
        return;
    // Jobs still running or waiting to be replayed finish first: the worker reads their streams.
    if (replaying)
    {
        main.SyncAsyncExecuteJobs();
        main.WaitOnCPUFence(main.InsertCPUFence());
    }
    for (GfxDeviceClient* client : mine)
    {
        client->ReleaseDefaultBuffersThrough(main);
        MOXEL_DELETE(client, kMemGfxDevice);
    }
}

int CountGraphicsJobClients(const GfxDeviceClient& main, bool inUseOnly)
{
    JobClientPool& pool = Pool();
    Mutex::AutoLock lock(pool.lock);
    int count = 0;
    for (const dynamic_array<GfxDeviceClient*>* list : {&pool.active, &pool.free})
    {
        if (inUseOnly && list == &pool.free)
            continue;
        for (GfxDeviceClient* client : *list)
            count += client->GetMainClient() == &main ? 1 : 0;
    }
    return count;
}

void GfxDeviceClient::BindJobClient(GfxDeviceClient& main)
{
    m_MainClient = &main;
    m_Worker = main.m_Worker;
    if (main.m_RealDevice != nullptr)
        BindRealDevice(main.m_RealDevice);
    else
    {
        m_Renderer = main.m_Renderer;
        m_MaxQueuedFrames = main.m_MaxQueuedFrames;
    }
}

void GfxDeviceClient::ApplyMirroredState()
{
    if (!ToStream())
        return;
    SetViewMatrix(GetViewMatrix());
    SetProjectionMatrix(GetProjectionMatrix());
    SetWorldMatrix(GetWorldMatrix());
    SetViewport(m_Viewport);
    if (m_ScissorState > 0)
        SetScissorRect(m_ScissorRect);
}

void GfxDeviceClient::EndJobStream()
{
    if (m_JobStream == nullptr)
        return;
    // Program creations asked for meanwhile go before the end: once it is published the worker
    // may hand the stream to another job.
    WriteQueuedProgramCreations();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdEndJobStream), static_cast<const void*>(this));
    m_JobStream->SubmitWriteData();
}

void GfxDeviceClient::ReleaseDefaultBuffersThrough(GfxDeviceClient& main)
{
    ThreadedByteStream& stream = main.m_MainStream;
    ClientRecordingContext* context = m_CurrentContext;
    ThreadedByteStream* own = m_Contexts[0].stream;
    m_CurrentContext = &m_Contexts[0];
    m_Contexts[0].stream = &stream;
    ReleaseDefaultVertexBuffers();
    m_Contexts[0].stream = own;
    m_CurrentContext = context;
}

void GfxDeviceClient::ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData, void* userData,
                                   const JobFence& dependsOn)
{
    if (IsJobClient() || !ToStreamThreaded() || m_RecordingDepth != 0 || !AreGraphicsJobsEnabled() || count <= 0 ||
        jobFunc == nullptr || jobData == nullptr || m_Worker == nullptr || !m_Worker->HasThread())
    {
        GfxDevice::ExecuteAsync(count, jobFunc, jobData, userData, dependsOn);
        return;
    }
    JobBatchDispatcher dispatcher(0, 1);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceClient* client = AcquireGraphicsJobClient(*this);
        auto* record = MOXEL_NEW(GraphicsJobRecord, kMemTempJobAlloc);
        if (client == nullptr || record == nullptr || !client->m_JobStream->SetUp())
        {
            // Without a job client the job renders through this client, here and now.
            if (client != nullptr)
            {
                Mutex::AutoLock lock(Pool().lock);
                if (RemoveFrom(Pool().active, client))
                    Pool().free.push_back(client);
            }
            MOXEL_DELETE(record, kMemTempJobAlloc);
            GfxDevice::ExecuteAsync(1, jobFunc, &jobData[i], userData, dependsOn);
            continue;
        }
        client->CopyContextDataFrom(this);
        client->m_Viewport = m_Viewport;
        client->m_ScissorRect = m_ScissorRect;
        client->m_ScissorState = m_ScissorState;
        *record = GraphicsJobRecord{jobFunc, jobData[i], userData, client};
        jobData[i]->device = client;
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSwitchToJobStream),
                   static_cast<const void*>(static_cast<ThreadedByteStream*>(client->m_JobStream)));
        AddExecuteAsyncFence(&RunGraphicsJob, record, dependsOn, dispatcher);
    }
    // The jobs changed the real device's state: this client's own state follows their commands.
    ApplyMirroredState();
    Submit();
    dispatcher.KickJobs();
}
