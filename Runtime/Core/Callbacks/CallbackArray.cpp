#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// One lock for every thread-safe list. It is built on first use and never destroyed, because the
// lists live in static storage and are fired up to process exit (the log reports from exit
// handlers too). Callbacks run outside it, so a callback that blocks holds up no other thread.
Mutex& GetThreadSafeCallbackLock()
{
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Lock = new (s_Storage) Mutex();
    return *s_Lock;
}
} // namespace

void CallbackArrayStorage::Lock()
{
    if (m_ThreadSafe)
        GetThreadSafeCallbackLock().Lock();
}

void CallbackArrayStorage::Unlock()
{
    if (m_ThreadSafe)
        GetThreadSafeCallbackLock().Unlock();
}

bool CallbackArrayStorage::RegisterEntry(GenericFunction function, void* userData, bool hasUserData)
{
    Lock();
    const std::uint32_t count = m_Count.load(std::memory_order_relaxed);
    if (count > kMaxCallback)
    {
        Unlock();
        // Reported outside the lock: the report fires the log's own thread-safe list.
        ReportLogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", 172,
                         kLogModeRegistrationError, 0, 0, 0);
        return false;
    }
    Entry& entry = m_Entries[count];
    entry.function = function;
    entry.userData = userData;
    entry.hasUserData = hasUserData ? 1 : 0;
    m_Count.store(count + 1, std::memory_order_release);
    Unlock();
    return true;
}

void CallbackArrayStorage::UnregisterEntry(GenericFunction function, void* userData, bool hasUserData)
{
    Lock();
    const std::uint32_t count = m_Count.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Entry& candidate = m_Entries[i];
        if (candidate.function != function || candidate.userData != userData ||
            (candidate.hasUserData != 0) != hasUserData)
            continue;
        for (std::uint32_t j = i; j + 1 < count; ++j)
            m_Entries[j] = m_Entries[j + 1];
        m_Entries[count - 1] = Entry();
        m_Count.store(count - 1, std::memory_order_release);
        for (Invocation* invocation = m_Invocations; invocation != nullptr; invocation = invocation->outer)
        {
            if (i < invocation->next)
                --invocation->next;
        }
        break;
    }
    Unlock();
}

void CallbackArrayStorage::BeginInvocation(Invocation& invocation)
{
    Lock();
    invocation.next = 0;
    invocation.outer = m_Invocations;
    m_Invocations = &invocation;
    Unlock();
}

bool CallbackArrayStorage::NextEntry(Invocation& invocation, Entry& entry)
{
    Lock();
    if (invocation.next < m_Count.load(std::memory_order_relaxed))
    {
        entry = m_Entries[invocation.next];
        ++invocation.next;
        Unlock();
        return true;
    }
    // Invocations end in any order when several threads fire a thread-safe list.
    Invocation** link = &m_Invocations;
    while (*link != &invocation)
        link = &(*link)->outer;
    *link = invocation.outer;
    Unlock();
    return false;
}
