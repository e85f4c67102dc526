#pragma once
// Everything that reaches the Vulkan queue goes through the task executor: it replays recorders'
// command streams into the current primary command buffer, submits with the right semaphores and
// fence, hands frames to the swap chain and drops device objects in order with that work.
//
// Immediate mode does each operation at once on the caller's thread. Threaded mode (graphics
// jobs) writes a small record per operation into a ring that the "Vulkan Submission Thread" reads
// and carries out, so recording the next frame overlaps submitting the last; only Sync waits for
// it. Every operation is called from the device's thread; the records' objects (recorders, fences,
// semaphores) must not be reused before a later Sync or their fence says the work is done.
//
// A failed queue submission marks the device lost: its fence will never signal, so the device
// must not wait on it; later submissions and presents are skipped.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VKCommandReplay.h"
#include "Runtime/Threads/StreamRingBuffer.h"
#include "Runtime/Threads/Thread.h"

class GfxRefCountedObject;
class MappedRangeFlushList;
class Semaphore;
class VKCommandBuffer;
class VKSwapChain;

enum VKTaskExecutorMode : std::int32_t
{
    kVKTaskExecutorImmediate = 0,
    kVKTaskExecutorThreaded = 2,
};

class VKTaskExecutor
{
public:
    VKTaskExecutor() = default;
    ~VKTaskExecutor() { Destroy(); }
    VKTaskExecutor(const VKTaskExecutor&) = delete;
    VKTaskExecutor& operator=(const VKTaskExecutor&) = delete;

    // The swap chain presents the frames; the flush list's ranges are flushed before each
    // submission (either may be null). False when the ring or the render-finished semaphore cannot
    // be made.
    bool Init(VKSwapChain* swapChain, VkDevice device, VkQueue queue, VKTaskExecutorMode mode,
              MappedRangeFlushList* flushList);
    // Starts the submission thread (threaded mode).
    bool Start();
    // Stops the submission thread once it has carried out every record (threaded mode).
    void Shutdown();
    void Destroy();

    // The next submission waits for work that graphics jobs are still recording.
    void WaitForSemaphore(Semaphore* jobsDone);
    // The semaphore the frame's swap-chain image acquisition signals; the next submission waits on it.
    void SetWaitSemaphore(std::uint32_t imageIndex, VkSemaphore semaphore);
    void SetPrimaryCommandBuffer(VKCommandBuffer* commandBuffer);
    void ClearPrimaryCommandBuffer();
    // Ends the primary command buffer and submits everything collected, with the fence.
    void Submit(VkFence fence);
    // Replays the recorders' streams into the primary command buffer.
    void ExecuteCommandBuffers(VKCommandBuffer* const* recorders, std::uint32_t count);
    // Drops one reference of the object in order with the work before it.
    void ReleaseObject(GfxRefCountedObject* object);
    // Submits, signalling the render-finished semaphore, and presents the image once it is signalled.
    void Present(std::uint32_t imageIndex, VkFence fence);
    // Threaded: returns once the submission thread has carried out every record written before.
    void Sync();

    Thread* GetSubmissionThread() { return m_Mode == kVKTaskExecutorThreaded ? &m_Thread : nullptr; }
    bool IsDeviceLost() const { return m_DeviceLost.load(std::memory_order_acquire); }
    VKTaskExecutorMode GetMode() const { return m_Mode; }
    VkSemaphore GetRenderFinishedSemaphore() const { return m_RenderFinished; }

private:
    enum Command : std::uint32_t
    {
        kWaitForSemaphore = 0,
        kSetWaitSemaphore = 1,
        kSetPrimaryCommandBuffer = 2,
        kClearPrimaryCommandBuffer = 3,
        kSubmit = 4,
        kExecuteCommandBuffers = 5,
        kReleaseObject = 6,
        kPresent = 7,
        kSync = 10,
        kQuit = 11,
    };
    // The largest recorder count of one ring record; more go into several records.
    static constexpr std::uint32_t kMaxRecordRecorders = 512;

    bool Threaded() const { return m_Mode == kVKTaskExecutorThreaded && m_Ring != nullptr; }
    template <class T>
    void WriteRecord(Command command, const T& argument);
    void WriteCommand(Command command);
    static void* SubmissionThreadEntry(void* executor);
    void RunSubmissionLoop();

    void DoSubmit(VkFence fence);
    void DoPresent(std::uint32_t imageIndex, VkFence fence);
    void SubmitToQueue(VkFence fence, VkSemaphore signalSemaphore);
    static void DropReference(GfxRefCountedObject* object);

    VKSwapChain* m_SwapChain = nullptr;
    VkDevice m_Device = VK_NULL_HANDLE;
    VkQueue m_Queue = VK_NULL_HANDLE;
    VKTaskExecutorMode m_Mode = kVKTaskExecutorImmediate;
    MappedRangeFlushList* m_FlushList = nullptr;
    StreamRingBuffer* m_Ring = nullptr;
    Thread m_Thread;
    bool m_ThreadStarted = false;
    Semaphore* m_SyncSemaphore = nullptr;
    VkSemaphore m_WaitSemaphore = VK_NULL_HANDLE;
    VkSemaphore m_RenderFinished = VK_NULL_HANDLE;
    VKReplayState m_Replay;
    std::atomic<bool> m_DeviceLost{false};
};
