#pragma once
// A reader/writer spin lock for short critical sections read from many threads (the shader name
// registries, the OpenGL device's texture map): one word, 0 free, n > 0 held by n readers, kWriter
// held by one writer. No owner, no reentrancy and no upgrade, so a caller that reads and then
// writes releases the read lock first. Constant-initialisable, so a registry's lock is usable from
// static constructors.

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    constexpr ReadWriteSpinLock() = default;

    void ReadLock()
    {
        std::uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire))
        {
            if (expected == kWriter)
            {
                __builtin_ia32_pause();
                expected = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    void WriteLock()
    {
        std::uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire))
        {
            __builtin_ia32_pause();
            expected = 0;
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

private:
    static constexpr std::uint64_t kWriter = 0xFFFFFFF1u;
    std::atomic<std::uint64_t> m_Word{0};
};

// Holds the lock's read side for a scope.
class ReadWriteSpinLockReadScope
{
public:
    explicit ReadWriteSpinLockReadScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadWriteSpinLockReadScope() { m_Lock.ReadUnlock(); }
    ReadWriteSpinLockReadScope(const ReadWriteSpinLockReadScope&) = delete;
    ReadWriteSpinLockReadScope& operator=(const ReadWriteSpinLockReadScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};

// Holds the lock's write side for a scope.
class ReadWriteSpinLockWriteScope
{
public:
    explicit ReadWriteSpinLockWriteScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~ReadWriteSpinLockWriteScope() { m_Lock.WriteUnlock(); }
    ReadWriteSpinLockWriteScope(const ReadWriteSpinLockWriteScope&) = delete;
    ReadWriteSpinLockWriteScope& operator=(const ReadWriteSpinLockWriteScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};
