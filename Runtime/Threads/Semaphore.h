#pragma once
// A counting semaphore private to the process, starting at 0. Signal publishes everything written
// before it to the thread that its count wakes. Created and destroyed with its owner; owners that
// need one on demand allocate it with the label kMemThread.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits for one count; waits interrupted by signal handlers continue. Returns false, with an
    // error reported, when the wait failed: the caller must not proceed as if signalled.
    bool WaitForSignal();
    // Posts one count; a failure is reported.
    void Signal();

private:
    sem_t m_Semaphore;
};
