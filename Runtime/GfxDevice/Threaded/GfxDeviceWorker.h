#pragma once
// GfxDeviceWorker: the other end of the threaded device client. It creates and owns the real
// device and replays the client's command stream on it, on the thread "MoxelGfxDeviceWorker" when
// graphics run threaded, else never (the client then calls the real device itself). It gives the
// client what it waits on: completion of synchronous commands, passed CPU fences, presented
// frames, the published frame statistics and the answers of GPU program creation.
//
// A command the worker does not know stops the replay for good (nothing in the stream says where
// an unknown command ends): the worker reports it, marks itself failed and wakes every waiter; the
// client then drops its commands and its waits return at once.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class GfxDevice;
class GfxDisplayList;
class Thread;

// Makes the real device of a renderer (the creation flags' factory bit passed on); null when it
// cannot be made.
using GfxRealDeviceFactory = GfxDevice* (*)(int renderer, std::uint32_t flags);

class GfxDeviceWorker
{
public:
    enum Event : int
    {
        kEventFramePresented = 0,
        kEventFencePassed = 2,
        kEventCompletion = 4,
        kEventCount = 5,
    };

    explicit GfxDeviceWorker(ThreadedByteStream* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Creates the real device and registers it with the calling thread as the render thread; when
    // threaded, hands it to a new worker thread that replays the stream. Null, starting nothing,
    // when the factory gives none.
    GfxDevice* Startup(GfxRealDeviceFactory factory, int renderer, std::uint32_t factoryFlags, bool threaded);

    // Reads and executes one command of the current stream; false when the replay must stop.
    bool RunCommand();
    // The loop of the worker thread: commands until the client's destruction command.
    void Run();

    // Waits on one of the events; the wait ends at once when the worker has failed.
    void WaitForEvent(Event event);
    void SignalEvent(Event event);
    void WaitForCompletion() { WaitForEvent(kEventCompletion); }
    // Blocks until the worker has passed the fence (a signed 32-bit comparison).
    void WaitOnCPUFence(std::uint32_t fence);
    std::uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }

    // The statistics published by the last statistics command, under the statistics lock.
    void GetFrameStats(GfxDeviceStats& out);

    // Queues a program creation for the next creation command; the caller writes that command,
    // publishes it and calls WaitForGpuProgram.
    struct GpuProgramRequest;
    GpuProgramRequest* QueueGpuProgramCreation(int programType, const char* source, CreateGpuProgramOutput& output);
    GpuProgram* WaitForGpuProgram(GpuProgramRequest* request);
    bool HasQueuedGpuPrograms() const { return m_QueuedPrograms.load(std::memory_order_acquire) != 0; }

    // Plays a display list on the calling thread: its commands until its closing command.
    void CallDisplayList(GfxDisplayList& list);
    // How deeply display lists may call display lists.
    static constexpr int kMaxDisplayListDepth = 4;

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool HasThread() const { return m_Thread != nullptr; }
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // True while the client thread holds the real device (between ownership commands).
    bool IsDeviceHandedOver() const { return m_HandedOver.load(std::memory_order_acquire); }

private:
    static void* ThreadEntry(void* userData);
    void Fail(std::uint32_t id);
    void RunGpuProgramCreations();
    void PassFence();

    // Command groups; each reads its payload and calls the real device.
    bool RunStateCommand(std::uint32_t id);
    bool RunResourceCommand(std::uint32_t id);
    bool RunSurfaceCommand(std::uint32_t id);
    bool RunFrameCommand(std::uint32_t id);
    bool RunGeometryCommand(std::uint32_t id);
    bool RunComputeCommand(std::uint32_t id);
    bool RunJobCommand(std::uint32_t id);
    bool RunTextureCommand(std::uint32_t id);
    // Shader binding: the programs, parameter objects and each bound stage's values.
    bool RunSetShaders();
    // Enters a display list's bytes (one level deeper); false, dropping the call's reference,
    // when the lists nest too deeply.
    bool PushDisplayList(GfxDisplayList* list);
    bool PopDisplayList();

    // One level of display-list playback: a read-only view of the list's bytes.
    struct PlaybackLevel
    {
        ThreadedByteStream stream;
        ThreadedStreamReader reader{stream, 0, true};
        GfxDisplayList* list = nullptr;
    };

    ThreadedByteStream* m_MainStream;
    ThreadedByteStream* m_CurrentStream;
    ThreadedStreamReader m_MainReader;
    ThreadedStreamReader* m_Reader = &m_MainReader;
    // The reader of the graphics job being replayed (between its switch and end commands).
    ThreadedStreamReader* m_JobReader = nullptr;
    PlaybackLevel m_Levels[kMaxDisplayListDepth];
    int m_Depth = 0;
    Semaphore m_Events[kEventCount];
    Mutex m_StatsLock;
    GfxDeviceStats m_PublishedStats;
    std::atomic<std::uint32_t> m_PassedFence{0};
    std::uint32_t m_LastCommand = 0;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    bool m_Quit = false;
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_HandedOver{false};
    // The real chunks of the dynamic geometry the client released this frame, by client chunk.
    struct GeometryChunkPair
    {
        std::int32_t clientIndex;
        DynamicGeometryChunk real;
    };
    dynamic_array<GeometryChunkPair> m_GeometryChunks = dynamic_array<GeometryChunkPair>(kMemGfxThread);
    AtomicQueue* m_ProgramRequests = nullptr;
    std::atomic<int> m_QueuedPrograms{0};
};
