#include "Runtime/GfxDevice/vulkan/VKJobSignal.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Semaphore.h"

// Semaphores report their own failures to open, destroy or post.
VKJobSignal* CreateJobSignal()
{
    VKJobSignal* signal = MOXEL_NEW(VKJobSignal, kMemGfxDevice);
    signal->semaphore = MOXEL_NEW(Semaphore, kMemThread);
    return signal;
}

void ResetJobSignal(VKJobSignal& signal, int count)
{
    MOXEL_DELETE(signal.semaphore, kMemThread);
    signal.semaphore = MOXEL_NEW(Semaphore, kMemThread);
    signal.count.store(count, std::memory_order_release);
}

bool SignalJobDone(VKJobSignal& signal)
{
    if (signal.count.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0)
        return false;
    signal.semaphore->Signal();
    return true;
}

void DestroyJobSignal(VKJobSignal* signal)
{
    if (signal == nullptr)
        return;
    MOXEL_DELETE(signal->semaphore, kMemThread);
    MOXEL_DELETE(signal, kMemGfxDevice);
}
