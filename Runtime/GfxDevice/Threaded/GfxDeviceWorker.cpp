#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::size_t kWorkerTempAllocatorSize = 0x40000;
constexpr int kReleaseEveryCommands = 128;

// A semaphore wait that fails (other than by interruption, which the semaphore retries) leaves
// the two threads out of step for good: a request would be freed while the worker still writes
// its answer. The failure has been reported; the process cannot go on.
void WaitOrAbort(Semaphore& semaphore)
{
    if (!semaphore.WaitForSignal())
        std::abort();
}
} // namespace

struct GfxDeviceWorker::GpuProgramRequest
{
    int programType;
    core::string source;
    CreateGpuProgramOutput* output;
    GpuProgram* result;
    Semaphore done;
};

GfxDeviceWorker::GfxDeviceWorker(ThreadedByteStream* mainStream)
    : m_MainStream(mainStream), m_CurrentStream(mainStream), m_MainReader(*mainStream, 0, false)
{
    m_ProgramRequests = CreateAtomicQueue(kMemThread);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        MOXEL_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        SetRealGfxDeviceThread();
        DestroyRealGfxDevice();
        m_RealDevice = nullptr;
    }
    if (m_ProgramRequests != nullptr)
    {
        // Requests still queued belong to threads that are waiting: answer them with nothing.
        while (AtomicNode* node = m_ProgramRequests->Dequeue())
        {
            auto* request = static_cast<GpuProgramRequest*>(node->GetData(0));
            FreeWithLabel(node, kMemThread);
            request->result = nullptr;
            request->done.Signal();
        }
        DestroyAtomicQueue(m_ProgramRequests, kMemThread);
    }
    m_MainReader.FreeLargeData();
    MOXEL_DELETE(m_JobReader, kMemGfxThread);
    for (PlaybackLevel& level : m_Levels)
        if (level.list != nullptr)
            level.list->Release();
}

GfxDevice* GfxDeviceWorker::Startup(GfxRealDeviceFactory factory, int renderer, std::uint32_t factoryFlags,
                                    bool threaded)
{
    GfxDevice* device = factory != nullptr ? factory(renderer, factoryFlags) : nullptr;
    if (device == nullptr)
        return nullptr;
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (!threaded)
        return device;
    m_Thread = MOXEL_NEW(Thread, kMemThread);
    m_Thread->SetName("MoxelGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(kWorkerTempAllocatorSize);
    device->ReleaseThreadOwnership();
    if (!m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, -1))
    {
        // No worker thread: the device stays with the calling thread and nothing replays.
        MOXEL_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
        device->AcquireThreadOwnership();
        SetRealGfxDevice(nullptr);
        MOXEL_DELETE(device, kMemGfxDevice);
        m_RealDevice = nullptr;
        return nullptr;
    }
    m_Thread->SetPriority(kThreadPriorityNormal);
    return device;
}

void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    if (auto* threadable = worker->m_RealDevice->AsThreadableDevice())
        threadable->BindToCurrentThread(true);
    worker->Run();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    int sinceRelease = 0;
    while (!m_Quit)
    {
        if (!RunCommand())
            return;
        if (++sinceRelease == kReleaseEveryCommands)
        {
            m_MainReader.Release();
            sinceRelease = 0;
        }
    }
    m_MainReader.Release();
}

void GfxDeviceWorker::Fail(std::uint32_t id)
{
    ErrorString(FormatString("Gfx command not handled: %d (Last command: %d)", int(id), int(m_LastCommand)).c_str());
    m_Failed.store(true, std::memory_order_release);
    // Whoever waits now wakes and sees the failure; later waits return at once.
    for (Semaphore& event : m_Events)
        event.Signal();
    m_Quit = true;
}

void GfxDeviceWorker::WaitForEvent(Event event)
{
    if (HasFailed())
        return;
    WaitOrAbort(m_Events[event]);
}

void GfxDeviceWorker::SignalEvent(Event event)
{
    m_Events[event].Signal();
}

void GfxDeviceWorker::PassFence()
{
    m_PassedFence.store(NextCPUFence(m_PassedFence.load(std::memory_order_relaxed)), std::memory_order_release);
    SignalEvent(kEventFencePassed);
}

void GfxDeviceWorker::WaitOnCPUFence(std::uint32_t fence)
{
    while (static_cast<std::int32_t>(fence - GetPassedFence()) > 0 && !HasFailed())
        WaitOrAbort(m_Events[kEventFencePassed]);
}

void GfxDeviceWorker::GetFrameStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsLock);
    out.CopyFrameFiguresFrom(m_PublishedStats);
}

GfxDeviceWorker::GpuProgramRequest* GfxDeviceWorker::QueueGpuProgramCreation(int programType, const char* source,
                                                                              CreateGpuProgramOutput& output)
{
    auto* request = MOXEL_NEW(GpuProgramRequest, kMemTempJobAlloc);
    auto* node = static_cast<AtomicNode*>(AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocDefault, "",
                                                            __LINE__));
    if (request == nullptr || node == nullptr || m_ProgramRequests == nullptr)
    {
        if (request != nullptr)
            MOXEL_DELETE(request, kMemTempJobAlloc);
        if (node != nullptr)
            FreeWithLabel(node, kMemThread);
        return nullptr;
    }
    request->programType = programType;
    // Binary code may hold zero bytes: it is copied by its size.
    if (source == nullptr)
        request->source = "";
    else if (output.sourceSize != 0)
        request->source.assign(source, output.sourceSize);
    else
        request->source = source;
    request->output = &output;
    request->result = nullptr;
    new (node) AtomicNode();
    node->SetData(0, request);
    m_QueuedPrograms.fetch_add(1, std::memory_order_acq_rel);
    m_ProgramRequests->Enqueue(node);
    return request;
}

GpuProgram* GfxDeviceWorker::WaitForGpuProgram(GpuProgramRequest* request)
{
    // The request's own semaphore: the worker posts it even when it fails or goes away.
    WaitOrAbort(request->done);
    GpuProgram* program = request->result;
    MOXEL_DELETE(request, kMemTempJobAlloc);
    return program;
}

void GfxDeviceWorker::RunGpuProgramCreations()
{
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        FreeWithLabel(node, kMemThread);
        m_QueuedPrograms.fetch_sub(1, std::memory_order_acq_rel);
        request->result = m_RealDevice->CreateGpuProgram(request->programType, request->source.c_str(),
                                                         *request->output);
        request->done.Signal();
    }
}

bool GfxDeviceWorker::PushDisplayList(GfxDisplayList* list)
{
    if (list == nullptr)
        return false;
    if (m_Depth >= kMaxDisplayListDepth)
    {
        ErrorString("Display lists nest more than 4 levels deep: the inner call is skipped");
        return true;
    }
    // A call read from a list's bytes is played at every playback of that list: each playback
    // takes a reference of its own, which the closing command drops.
    if (m_Depth > 0)
        list->AddRef();
    PlaybackLevel& level = m_Levels[m_Depth++];
    level.list = list;
    level.stream.CreateFromData(list->GetBytes(), list->GetSize());
    m_Reader = &level.reader;
    return true;
}

bool GfxDeviceWorker::PopDisplayList()
{
    // A closing command outside any list means the stream is not what the client wrote.
    if (m_Depth == 0)
        return false;
    PlaybackLevel& level = m_Levels[--m_Depth];
    GfxDisplayList* list = level.list;
    level.list = nullptr;
    level.stream.Destroy();
    m_Reader = m_Depth > 0 ? &m_Levels[m_Depth - 1].reader : m_JobReader != nullptr ? m_JobReader : &m_MainReader;
    list->Release();
    return true;
}

void GfxDeviceWorker::CallDisplayList(GfxDisplayList& list)
{
    if (m_Depth == 0)
        list.AddRef();
    const int outer = m_Depth;
    if (!PushDisplayList(&list) || m_Depth == outer)
        return;
    while (m_Depth > outer && !HasFailed())
        if (!RunCommand())
            return;
}
