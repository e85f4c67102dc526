#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/LazyGlobal.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

namespace
{
// Each recorded entry appends its id to the shared journal when one of its functions runs.
struct CallJournal
{
    std::vector<int> initialized;
    std::vector<int> cleanedUp;
};

struct RecordedEntry
{
    CallJournal* journal;
    int id;
};

void RecordInitialize(void* userData)
{
    RecordedEntry* entry = static_cast<RecordedEntry*>(userData);
    entry->journal->initialized.push_back(entry->id);
}

void RecordCleanup(void* userData)
{
    RecordedEntry* entry = static_cast<RecordedEntry*>(userData);
    entry->journal->cleanedUp.push_back(entry->id);
}

// The table is 500 entries large; keep it off the test's stack.
std::unique_ptr<RuntimeInitializeAndCleanupTable> MakeTable()
{
    return std::make_unique<RuntimeInitializeAndCleanupTable>();
}

TEST(RuntimeInitializeAndCleanup, InitializesByAscendingOrderAndCleansUpInReverse)
{
    auto table = MakeTable();
    CallJournal journal;
    const int orders[] = {1, -1, 0, -2};
    RecordedEntry entries[4];
    for (int i = 0; i < 4; ++i)
    {
        entries[i] = {&journal, orders[i]};
        table->Register(&RecordInitialize, &RecordCleanup, orders[i], &entries[i]);
    }

    table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, (std::vector<int>{-2, -1, 0, 1}));
    EXPECT_TRUE(journal.cleanedUp.empty());

    table->ExecuteCleanups();
    EXPECT_EQ(journal.cleanedUp, (std::vector<int>{1, 0, -1, -2}));
    EXPECT_EQ(journal.initialized.size(), 4u);
}

TEST(RuntimeInitializeAndCleanup, EqualOrdersKeepRegistrationOrder)
{
    auto table = MakeTable();
    CallJournal journal;
    const std::vector<int> orders = {0, 1, -2, 0, -1, 0, 1, -2, 0, -1, 0, 1};
    std::vector<RecordedEntry> entries(orders.size());
    std::vector<int> expected;
    for (size_t i = 0; i < orders.size(); ++i)
    {
        entries[i] = {&journal, static_cast<int>(i)};
        table->Register(&RecordInitialize, &RecordCleanup, orders[i], &entries[i]);
        expected.push_back(static_cast<int>(i));
    }
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return orders[a] < orders[b]; });

    table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, expected);
    table->ExecuteCleanups();
    EXPECT_EQ(journal.cleanedUp, std::vector<int>(expected.rbegin(), expected.rend()));
}

TEST(RuntimeInitializeAndCleanup, LaterEntriesRunOnTheNextCallAndDoneEntriesNeverAgain)
{
    auto table = MakeTable();
    CallJournal journal;
    RecordedEntry first = {&journal, 1};
    RecordedEntry second = {&journal, 2};
    RecordedEntry late = {&journal, 3};
    table->Register(&RecordInitialize, &RecordCleanup, 0, &first);
    table->Register(&RecordInitialize, &RecordCleanup, 1, &second);
    table->ExecuteInitializations();
    ASSERT_EQ(journal.initialized, (std::vector<int>{1, 2}));

    // Sorted before the done entries on the next call, but only it runs.
    table->Register(&RecordInitialize, &RecordCleanup, -2, &late);
    table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, (std::vector<int>{1, 2, 3}));
    table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, (std::vector<int>{1, 2, 3}));

    table->ExecuteCleanups();
    EXPECT_EQ(journal.cleanedUp, (std::vector<int>{2, 1, 3}));
}

TEST(RuntimeInitializeAndCleanup, NullFunctionsAreSkipped)
{
    auto table = MakeTable();
    CallJournal journal;
    RecordedEntry cleanupOnly = {&journal, 1};
    RecordedEntry initializeOnly = {&journal, 2};
    table->Register(nullptr, &RecordCleanup, 0, &cleanupOnly);
    table->Register(&RecordInitialize, nullptr, 0, &initializeOnly);
    table->Register(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(table->GetCount(), 3);

    table->ExecuteInitializations();
    table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, (std::vector<int>{2}));
    table->ExecuteCleanups();
    EXPECT_EQ(journal.cleanedUp, (std::vector<int>{1}));
}

// Registers one more entry from inside its initialiser; the new entry must run in the same call.
struct ChainingEntry
{
    RuntimeInitializeAndCleanupTable* table;
    RecordedEntry chained;
    int runs;
};

void InitializeAndRegisterAnother(void* userData)
{
    ChainingEntry* entry = static_cast<ChainingEntry*>(userData);
    ++entry->runs;
    entry->table->Register(&RecordInitialize, &RecordCleanup, -2, &entry->chained);
}

TEST(RuntimeInitializeAndCleanup, EntryRegisteredByAnInitializerRunsInTheSameCall)
{
    auto table = MakeTable();
    CallJournal journal;
    ChainingEntry chaining = {table.get(), {&journal, 7}, 0};
    table->Register(&InitializeAndRegisterAnother, nullptr, 0, &chaining);

    table->ExecuteInitializations();
    EXPECT_EQ(chaining.runs, 1);
    EXPECT_EQ(journal.initialized, (std::vector<int>{7}));
    EXPECT_EQ(table->GetCount(), 2);

    table->ExecuteInitializations();
    EXPECT_EQ(chaining.runs, 1);
    EXPECT_EQ(journal.initialized, (std::vector<int>{7}));
}

// An initialiser that runs the table's initialisations itself, the way module set-up does.
struct ReentrantEntry
{
    RuntimeInitializeAndCleanupTable* table;
    int runs;
};

void InitializeReentrantly(void* userData)
{
    ReentrantEntry* entry = static_cast<ReentrantEntry*>(userData);
    ++entry->runs;
    entry->table->ExecuteInitializations();
}

TEST(RuntimeInitializeAndCleanup, InitializerThatExecutesTheTableAgainRunsOnce)
{
    auto table = MakeTable();
    CallJournal journal;
    ReentrantEntry reentrant = {table.get(), 0};
    RecordedEntry before = {&journal, 1};
    RecordedEntry after = {&journal, 2};
    table->Register(&RecordInitialize, nullptr, 1, &after);
    table->Register(&InitializeReentrantly, nullptr, 0, &reentrant);
    table->Register(&RecordInitialize, nullptr, -1, &before);

    table->ExecuteInitializations();
    EXPECT_EQ(reentrant.runs, 1);
    EXPECT_EQ(journal.initialized, (std::vector<int>{1, 2}));
}

void Ignore(void*) {}

TEST(RuntimeInitializeAndCleanupDeathTest, RegistrationBeyondTheLimitEndsTheProcess)
{
    auto table = MakeTable();
    for (int i = 0; i < RuntimeInitializeAndCleanupTable::kMaxEntries; ++i)
        table->Register(&Ignore, &Ignore, 0, nullptr);
    EXPECT_EQ(table->GetCount(), 500);

    // The log writes to standard output; the death test only sees standard error.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            table->Register(&Ignore, &Ignore, 0, nullptr);
        },
        testing::ExitedWithCode(255),
        "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 500 MaxLimit 500");
    EXPECT_EQ(table->GetCount(), 500);
}

// Counts constructions and destructions so the tests can see when a lazy global is created.
struct CountedObject
{
    static inline int s_Constructed = 0;
    static inline int s_Destroyed = 0;
    CountedObject() { ++s_Constructed; }
    ~CountedObject() { ++s_Destroyed; }
    int value = 42;
};

struct alignas(64) OverAlignedObject
{
    char bytes[64];
};

class LazyGlobalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CountedObject::s_Constructed = 0;
        CountedObject::s_Destroyed = 0;
        m_Table = MakeTable();
    }
    std::unique_ptr<RuntimeInitializeAndCleanupTable> m_Table;
};

TEST_F(LazyGlobalTest, CreatedOnFirstAccessIsNotCreatedAtInitialization)
{
    LazyGlobal<CountedObject, kLazyGlobalCreateOnFirstAccess> global(kMemManager, 0, *m_Table);
    m_Table->ExecuteInitializations();
    EXPECT_EQ(CountedObject::s_Constructed, 0);

    // A clean-up of a never-created global frees nothing; it is still created on demand later.
    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 0);

    CountedObject* object = global.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 42);
    EXPECT_EQ(global.Get(), object);
    EXPECT_EQ(&*global, object);
    EXPECT_EQ(global->value, 42);
    EXPECT_EQ(CountedObject::s_Constructed, 1);

    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 1);
    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 1);
}

TEST_F(LazyGlobalTest, CreatedAtInitializationAndDestroyedByCleanup)
{
    LazyGlobal<CountedObject, kLazyGlobalCreateAtInitialization> global(kMemManager, 0, *m_Table);
    EXPECT_EQ(CountedObject::s_Constructed, 0);
    m_Table->ExecuteInitializations();
    EXPECT_EQ(CountedObject::s_Constructed, 1);
    global.Get();
    EXPECT_EQ(CountedObject::s_Constructed, 1);

    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 1);
    // After its clean-up the holder is empty again: the next access makes a fresh object.
    EXPECT_NE(global.Get(), nullptr);
    EXPECT_EQ(CountedObject::s_Constructed, 2);
    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 2);
}

TEST_F(LazyGlobalTest, CreatedImmediatelyExistsBeforeInitialization)
{
    LazyGlobal<CountedObject, kLazyGlobalCreateImmediately> global(kMemManager, 0, *m_Table);
    EXPECT_EQ(CountedObject::s_Constructed, 1);
    m_Table->ExecuteInitializations();
    EXPECT_EQ(CountedObject::s_Constructed, 1);
    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 1);
}

// Records how many CountedObjects exist by the time the entry's functions run.
void SnapshotConstructed(void* userData)
{
    static_cast<CallJournal*>(userData)->initialized.push_back(CountedObject::s_Constructed);
}

void SnapshotDestroyed(void* userData)
{
    static_cast<CallJournal*>(userData)->cleanedUp.push_back(CountedObject::s_Destroyed);
}

TEST_F(LazyGlobalTest, HolderRegistersWithItsOrder)
{
    CallJournal journal;
    LazyGlobal<CountedObject, kLazyGlobalCreateAtInitialization> global(kMemManager, 1, *m_Table);
    m_Table->Register(&SnapshotConstructed, &SnapshotDestroyed, 0, &journal);

    // Order 0 initialises before the global of order 1 exists and cleans up after it is gone.
    m_Table->ExecuteInitializations();
    EXPECT_EQ(journal.initialized, (std::vector<int>{0}));
    EXPECT_EQ(CountedObject::s_Constructed, 1);
    m_Table->ExecuteCleanups();
    EXPECT_EQ(journal.cleanedUp, (std::vector<int>{1}));
}

TEST_F(LazyGlobalTest, ObjectHonoursItsAlignment)
{
    LazyGlobal<OverAlignedObject> global(kMemManager, 0, *m_Table);
    OverAlignedObject* object = global.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 64, 0u);
    LazyGlobal<CountedObject> small(kMemDefault, 0, *m_Table);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small.Get()) % 16, 0u);
    m_Table->ExecuteCleanups();
    EXPECT_EQ(CountedObject::s_Destroyed, 1);
}

// The process-wide table, filled by this file's static constructors.
int s_GlobalInitializeRuns = 0;
int s_GlobalCleanupRuns = 0;
void CountGlobalInitialize(void*)
{
    ++s_GlobalInitializeRuns;
}
void CountGlobalCleanup(void*)
{
    ++s_GlobalCleanupRuns;
}

RegisterRuntimeInitializeAndCleanup s_GlobalRegistration(&CountGlobalInitialize, &CountGlobalCleanup, 1);
LazyGlobal<CountedObject, kLazyGlobalCreateAtInitialization> s_GlobalAtInitialization;

TEST(RuntimeInitializeAndCleanupGlobalDeathTest, StaticRegistrationsRunThroughTheRuntimeEntryPoints)
{
    EXPECT_GE(GetRuntimeInitializeAndCleanupTable().GetCount(), 2);
    // Running the process-wide table runs every entry of this executable, so it happens in a child.
    EXPECT_EXIT(
        {
            CountedObject::s_Constructed = 0;
            CountedObject::s_Destroyed = 0;
            ExecuteRuntimeInitializations();
            const bool initializedOnce = s_GlobalInitializeRuns == 1 && CountedObject::s_Constructed == 1;
            ExecuteRuntimeInitializations();
            const bool notAgain = s_GlobalInitializeRuns == 1 && CountedObject::s_Constructed == 1;
            ExecuteRuntimeCleanups();
            const bool cleanedUp = s_GlobalCleanupRuns == 1 && CountedObject::s_Destroyed == 1;
            _exit(initializedOnce ? (notAgain ? (cleanedUp ? 0 : 3) : 2) : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(s_GlobalInitializeRuns, 0);
}

} // namespace
