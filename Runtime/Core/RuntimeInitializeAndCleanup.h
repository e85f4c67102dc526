#pragma once
// Initialise and clean-up pairs that run once the runtime exists and at its very end. A static
// constructor cannot use the runtime, so it only records a pair with an order number by defining a
// static RegisterRuntimeInitializeAndCleanup object. The runtime start-up then calls
// ExecuteRuntimeInitializations (initialisers by ascending order, each at most once) and the
// shutdown calls ExecuteRuntimeCleanups (clean-ups from the last entry to the first).
//
// Registration allocates nothing and takes no lock: it is meant for static initialisation and the
// main thread. The table holds 500 entries; one more registration ends the process with status 255.

#include <cstdint>

class RuntimeInitializeAndCleanupTable
{
public:
    typedef void CallbackFunction(void* userData);

    static constexpr int kMaxEntries = 500;

    constexpr RuntimeInitializeAndCleanupTable() : m_Entries(), m_Count(0) {}

    // Appends an entry; either function may be null. On a full table it reports the limit and
    // ends the process.
    void Register(CallbackFunction* initialize, CallbackFunction* cleanup, int order, void* userData);
    // Sorts the entries by order and runs every initialiser that has not run yet, including those
    // that the initialisers themselves register meanwhile.
    void ExecuteInitializations();
    // Runs every clean-up, last entry first, whether or not its initialiser ran.
    void ExecuteCleanups();

    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        std::int32_t order = 0;
        void* userData = nullptr;
        CallbackFunction* initialize = nullptr;
        CallbackFunction* cleanup = nullptr;
        bool done = false;
    };

    Entry m_Entries[kMaxEntries];
    std::int32_t m_Count;
};

// The process-wide table filled by static constructors. It is constant-initialised, so it is
// ready before any static constructor runs.
RuntimeInitializeAndCleanupTable& GetRuntimeInitializeAndCleanupTable();

class RegisterRuntimeInitializeAndCleanup
{
public:
    typedef RuntimeInitializeAndCleanupTable::CallbackFunction CallbackFunction;

    RegisterRuntimeInitializeAndCleanup(CallbackFunction* initialize, CallbackFunction* cleanup,
                                        int order = 0, void* userData = nullptr)
    {
        Register(initialize, cleanup, order, userData);
    }

    static void Register(CallbackFunction* initialize, CallbackFunction* cleanup, int order, void* userData)
    {
        GetRuntimeInitializeAndCleanupTable().Register(initialize, cleanup, order, userData);
    }
};

void ExecuteRuntimeInitializations();
void ExecuteRuntimeCleanups();
