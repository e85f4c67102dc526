#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint64_t kCountMask = (std::uint64_t(1) << 21) - 1;
constexpr std::uint64_t kWritersMask = (std::uint64_t(1) << 22) - 1;
constexpr int kWaitingReadersShift = 21;
constexpr int kWritersShift = 42;
constexpr std::uint64_t kOneActiveReader = 1;
constexpr std::uint64_t kOneWaitingReader = std::uint64_t(1) << kWaitingReadersShift;
constexpr std::uint64_t kOneWriter = std::uint64_t(1) << kWritersShift;

std::uint64_t ActiveReaders(std::uint64_t state)
{
    return state & kCountMask;
}
std::uint64_t WaitingReaders(std::uint64_t state)
{
    return (state >> kWaitingReadersShift) & kCountMask;
}
std::uint64_t Writers(std::uint64_t state)
{
    return (state >> kWritersShift) & kWritersMask;
}

// A wait that failed (the semaphore reported why) leaves the caller without exclusion: going on
// would let it change what the lock guards beside other holders, so the process stops instead.
void WaitOrAbort(Semaphore& semaphore)
{
    if (semaphore.WaitForSignal())
        return;
    ErrorString("A reader-writer lock could not wait for its turn; stopping rather than running unguarded.");
    abort();
}
} // namespace

void ReadWriteLock::ReadLock()
{
    std::uint64_t old = m_State.load(std::memory_order_relaxed);
    std::uint64_t next;
    do
    {
        next = Writers(old) > 0 ? old + kOneWaitingReader : old + kOneActiveReader;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (Writers(old) > 0)
        WaitOrAbort(m_ReadersSemaphore);
}

void ReadWriteLock::ReadUnlock()
{
    const std::uint64_t old = m_State.fetch_sub(kOneActiveReader, std::memory_order_acq_rel);
    if (ActiveReaders(old) == 1 && Writers(old) > 0)
        m_WritersSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const std::uint64_t old = m_State.fetch_add(kOneWriter, std::memory_order_acq_rel);
    if (ActiveReaders(old) > 0 || Writers(old) > 0)
        WaitOrAbort(m_WritersSemaphore);
}

void ReadWriteLock::WriteUnlock()
{
    std::uint64_t old = m_State.load(std::memory_order_relaxed);
    std::uint64_t next;
    std::uint64_t released;
    do
    {
        next = old - kOneWriter;
        released = WaitingReaders(next);
        if (released > 0)
            next = (next & ~(kCountMask << kWaitingReadersShift)) + released * kOneActiveReader;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (released > 0)
    {
        for (std::uint64_t i = 0; i < released; ++i)
            m_ReadersSemaphore.Signal();
    }
    else if (Writers(next) > 0)
    {
        m_WritersSemaphore.Signal();
    }
}

std::uint32_t ReadWriteLock::GetActiveReaders() const
{
    return static_cast<std::uint32_t>(ActiveReaders(m_State.load(std::memory_order_relaxed)));
}

std::uint32_t ReadWriteLock::GetWaitingReaders() const
{
    return static_cast<std::uint32_t>(WaitingReaders(m_State.load(std::memory_order_relaxed)));
}

std::uint32_t ReadWriteLock::GetWriters() const
{
    return static_cast<std::uint32_t>(Writers(m_State.load(std::memory_order_relaxed)));
}
