#pragma once
// The completion signal of one batch of render jobs: a count of the jobs still running and a
// semaphore that the last of them posts, which the task executor waits on before it replays the
// jobs' recordings. Signals are pooled by the device and recycled once their frame is done.

#include <atomic>

class Semaphore;

struct VKJobSignal
{
    Semaphore* semaphore = nullptr;
    std::atomic<int> count{0};
};

// A signal with a fresh semaphore (value 0) and count 0 (label GfxDevice).
VKJobSignal* CreateJobSignal();
// Makes the semaphore anew (value 0) and sets the count, for a batch of that many jobs.
void ResetJobSignal(VKJobSignal& signal, int count);
// One job is done: the count goes down by one and the job that takes it to 0 or below posts the
// semaphore. True when this call posted.
bool SignalJobDone(VKJobSignal& signal);
void DestroyJobSignal(VKJobSignal* signal);
