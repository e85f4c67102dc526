// Entry point of the graphics benchmarks: brings up the main thread's identity and allocators (meshes'
// vertex data and command buffers live in labelled memory) before the cases, which register
// themselves when the process starts, are run.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    return RunRegisteredBenchmarks(argc, argv);
}
