#pragma once
// The engine's recursive lock: the owning thread may lock it again. Safe from any thread, and
// usable from static constructors (static mutexes live until process exit).

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting.
    bool TryLock();
    // True when another thread holds the lock (the owner's own try succeeds on a recursive mutex).
    bool IsLocked();
    // Returns once no other thread holds the mutex.
    void BlockUntilUnlocked();

    // Scoped lock: locks on construction, unlocks on destruction.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
