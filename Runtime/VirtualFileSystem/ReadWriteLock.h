#pragma once
// The engine's reader-writer lock (the file system's mount list, the asset bundle registry and
// other shared tables): many readers or one writer. Readers that arrive while a
// writer is active or waiting queue behind it, and a writer's release lets every queued reader in
// before the next writer. Uncontended lock and unlock are one compare-and-swap; the semaphores
// are touched only when a writer is present. Not recursive: a holder must not lock it again, nor
// turn a read lock into a write lock. A semaphore wait that fails (not merely interrupted) stops
// the process: the lock cannot go on without exclusion.

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The state word as three counts, for tests and diagnostics.
    std::uint32_t GetActiveReaders() const;
    std::uint32_t GetWaitingReaders() const;
    std::uint32_t GetWriters() const; // the active writer and the waiting ones

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    // Bits 0-20 active readers, 21-41 waiting readers, 42-63 writers.
    std::atomic<std::uint64_t> m_State{0};
    Semaphore m_ReadersSemaphore;
    Semaphore m_WritersSemaphore;
};
