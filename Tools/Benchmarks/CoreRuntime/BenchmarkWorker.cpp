#include "Tools/Benchmarks/CoreRuntime/BenchmarkWorker.h"

bool BenchmarkWorker::Start(bool engineThread, Body body, void* data)
{
    m_Body = body;
    m_Data = data;
    m_UsesEngineThread = engineThread;
    if (engineThread)
    {
        m_EngineThread.SetName("BenchmarkWorker");
        return m_EngineThread.Run(&BenchmarkWorker::EngineEntry, this);
    }
    m_StdThread = std::thread(body, data);
    return true;
}

void BenchmarkWorker::Join()
{
    if (m_UsesEngineThread)
        m_EngineThread.WaitForExit(false);
    else if (m_StdThread.joinable())
        m_StdThread.join();
}

void* BenchmarkWorker::EngineEntry(void* self)
{
    BenchmarkWorker* worker = static_cast<BenchmarkWorker*>(self);
    worker->m_Body(worker->m_Data);
    return nullptr;
}
