#pragma once
// A second thread for the cross-thread cases: an engine Thread when the engine heap is measured
// (it then owns its temporary allocator like every engine thread), a std::thread for the outside
// heaps. Start once, Join before destruction; the body returns on its own.

#include <thread>

#include "Runtime/Threads/Thread.h"

class BenchmarkWorker
{
public:
    using Body = void (*)(void* data);

    BenchmarkWorker() = default;
    BenchmarkWorker(const BenchmarkWorker&) = delete;
    BenchmarkWorker& operator=(const BenchmarkWorker&) = delete;

    // Returns false when the thread could not be started.
    bool Start(bool engineThread, Body body, void* data);
    void Join();

private:
    static void* EngineEntry(void* self);

    Body m_Body = nullptr;
    void* m_Data = nullptr;
    bool m_UsesEngineThread = false;
    Thread m_EngineThread;
    std::thread m_StdThread;
};
