#pragma once
// The engine's thread object. Every engine thread is started through Thread::Run, whose start
// routine gives the thread its own stack temporary allocator for the body's lifetime. The owner
// sets the name and temp allocator size before Run, waits for the thread with WaitForExit before
// destroying the object, and may start it again afterwards. Not copyable.

#include <atomic>
#include <cstddef>

#include <pthread.h>

#include "Runtime/Threads/ThreadIdentity.h"

enum ThreadPriority : int
{
    kThreadPriorityLowest = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHighest = 4,
};

// The scheduler priority that a priority level maps to, given the policy's minimum and maximum and
// the priority that counts as normal. Levels other than the defined ones map to the minimum.
int GetSchedulerPriorityForLevel(int level, int minimum, int maximum, int normal);

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    static constexpr size_t kDefaultTempAllocatorSize = 64 * 1024;

    Thread() = default;
    // Releases nothing: the owner has waited for the thread, or never started it.
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread running entry(userData). A stack size of 0 keeps the platform default. The
    // processor mask is recorded only (-1 = no preference). Returns false, with an error reported,
    // when the platform thread could not be created; the object is then idle again.
    bool Run(EntryFunction entry, void* userData, unsigned stackSize = 0, int processor = -1);
    // Optionally asks the body to quit, then waits for it to return.
    void WaitForExit(bool signalQuit = true);
    // Asks the body to return; bodies poll IsQuitSignaled in their loops.
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_relaxed); }
    // True from Run until the body has returned; seeing false also shows everything the body wrote.
    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }

    // Stores the level and applies it when the thread is running; no effect when unchanged.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    // The name is not copied and must outlive the thread object.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    int GetProcessor() const { return m_Processor; }

    // Suspends the calling thread once for the given time; 0 yields the processor, and negative,
    // NaN and infinite times return at once. A signal ends the sleep early.
    static void Sleep(double seconds);
    static ThreadId GetCurrentThreadID();

private:
    static void* ThreadMain(void* argument);
    void ApplyPriority();

    pthread_t m_Thread = 0;
    int m_DefaultPriority = 0;
    int m_Processor = 0;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int m_Priority = kThreadPriorityNormal;
    size_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};
