#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constinit RuntimeInitializeAndCleanupTable s_RuntimeInitializeAndCleanupTable;
}

RuntimeInitializeAndCleanupTable& GetRuntimeInitializeAndCleanupTable()
{
    return s_RuntimeInitializeAndCleanupTable;
}

void RuntimeInitializeAndCleanupTable::Register(CallbackFunction* initialize, CallbackFunction* cleanup,
                                                int order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        // Formatted on the stack: this runs during static initialisation, where nothing may allocate.
        char message[128];
        std::snprintf(message, sizeof(message),
                      "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d",
                      m_Count, kMaxEntries);
        ReportLogMessage(message, 0, "", 34, kLogModeRegistrationError, 0, 0, 0);
        std::exit(-1);
    }

    Entry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.userData = userData;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
    entry.done = false;
    ++m_Count;
}

void RuntimeInitializeAndCleanupTable::ExecuteInitializations()
{
    // Stable insertion sort: entries of equal order keep their registration (link) order, and a
    // table sorted by an earlier call with a few entries appended since costs close to one pass.
    // It moves entries in place, so nothing is allocated.
    Entry* begin = m_Entries;
    for (int i = 1; i < m_Count; ++i)
    {
        Entry* position = std::upper_bound(begin, begin + i, m_Entries[i],
                                           [](const Entry& a, const Entry& b) { return a.order < b.order; });
        std::rotate(position, begin + i, begin + i + 1);
    }

    // The count is read afresh each round so that entries registered by an initialiser run too.
    // The entry is marked before its initialiser runs: an initialiser that reaches this function
    // again (module set-up does) re-sorts the table and must not run itself a second time.
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize != nullptr && !entry.done)
        {
            entry.done = true;
            entry.initialize(entry.userData);
        }
    }
}

void RuntimeInitializeAndCleanupTable::ExecuteCleanups()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}

void ExecuteRuntimeInitializations()
{
    s_RuntimeInitializeAndCleanupTable.ExecuteInitializations();
}

void ExecuteRuntimeCleanups()
{
    s_RuntimeInitializeAndCleanupTable.ExecuteCleanups();
}
