#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Tests/TransformHierarchyTestUtility.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using ChangeSet = std::set<std::pair<const TransformHierarchy*, std::uint32_t>>;

struct Recorder
{
    std::mutex mutex;
    std::vector<std::uint32_t> batchSizes;
    std::vector<std::uint32_t> jobIndices;
    ChangeSet changes;
    int completions = 0;
    bool duplicate = false;

    static void Batch(void* userData, std::uint32_t jobIndex, const TransformAccess* transforms,
                      std::uint32_t count)
    {
        Recorder& self = *static_cast<Recorder*>(userData);
        std::lock_guard<std::mutex> lock(self.mutex);
        self.batchSizes.push_back(count);
        self.jobIndices.push_back(jobIndex);
        for (std::uint32_t i = 0; i < count; ++i)
            self.duplicate |= !self.changes.insert({transforms[i].hierarchy, transforms[i].index}).second;
    }
    static void Complete(void* userData) { static_cast<Recorder*>(userData)->completions++; }
};

ChangeSet Scan(TransformChangeDispatch& dispatch, std::int32_t system)
{
    Recorder recorder;
    dispatch.ForEachChangedTransform(system, &Recorder::Batch, &recorder, &Recorder::Complete);
    EXPECT_EQ(1, recorder.completions);
    EXPECT_FALSE(recorder.duplicate);
    return recorder.changes;
}

// Every queued hierarchy knows its place and none is queued twice.
void ExpectQueueConsistent(const std::vector<TransformHierarchy*>& hierarchies, std::uint32_t queueLength)
{
    std::set<std::int32_t> positions;
    for (const TransformHierarchy* h : hierarchies)
    {
        if (h->dispatchQueueIndex == -1)
            continue;
        EXPECT_GE(h->dispatchQueueIndex, 0);
        EXPECT_LT(h->dispatchQueueIndex, static_cast<std::int32_t>(queueLength));
        EXPECT_TRUE(positions.insert(h->dispatchQueueIndex).second);
    }
    EXPECT_EQ(queueLength, positions.size());
}

using TransformChangeDispatchTest = TransformDispatchTest;

TEST_F(TransformChangeDispatchTest, ThirtyThirdSystemFailsAndFreedIndicesAreReused)
{
    std::vector<std::int32_t> systems;
    for (int i = 0; i < 32; ++i)
        systems.push_back(Dispatch().RegisterSystem(i % 2 == 0 ? 1u : 8u));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(i, systems[i]);
    {
        LogCapture log;
        EXPECT_EQ(-1, Dispatch().RegisterSystem(1));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Only up to 32 systems are supported in TransformChangeDispatch", log.Entries()[0].message);
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
    std::int32_t freed = systems[5];
    Dispatch().UnregisterSystem(&freed);
    EXPECT_EQ(-1, freed);
    EXPECT_EQ(0u, Dispatch().GetInterestMask(15) & (1u << 5));
    {
        // A variable already holding -1 is left alone, without a report.
        LogCapture log;
        Dispatch().UnregisterSystem(&freed);
        EXPECT_EQ(-1, freed);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(5, Dispatch().RegisterSystem(2));
}

TEST_F(TransformChangeDispatchTest, FlagsChooseTheMasksAndHierarchiesCopyThemWithoutTheAuxiliaryOne)
{
    const std::int32_t all = Dispatch().RegisterSystem(1);
    const std::int32_t rotation = Dispatch().RegisterSystem(2);
    const std::int32_t scale = Dispatch().RegisterSystem(4);
    const std::int32_t auxiliary = Dispatch().RegisterSystem(8);
    const std::int32_t every = Dispatch().RegisterSystem(7);
    const std::uint32_t a = 1u << all, r = 1u << rotation, s = 1u << scale, x = 1u << auxiliary,
                        e = 1u << every;
    struct Case
    {
        std::uint32_t flags, mask;
    };
    const Case cases[] = {{1, a | e}, {2, r | e}, {4, s | e}, {8, x}, {3, a | r | e}, {15, a | r | s | x | e},
                          {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, Dispatch().GetInterestMask(c.flags)) << c.flags;

    TransformHierarchy* h = MakeHierarchy({-1});
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(a | e, h->positionInterestMask);
    EXPECT_EQ(r | e, h->rotationInterestMask);
    EXPECT_EQ(s | e, h->scaleInterestMask);

    // A system registered later reaches the old hierarchy once SetSystemInterested refreshes it.
    const std::int32_t late = Dispatch().RegisterSystem(1);
    EXPECT_EQ(0u, h->positionInterestMask & (1u << late));
    Dispatch().SetSystemInterested(h, 0, late, true);
    EXPECT_NE(0u, h->positionInterestMask & (1u << late));
    EXPECT_TRUE(Dispatch().IsSystemInterested(h, 0, late));
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, MaskCombinationsOfTheSettersFlagTheRightSystems)
{
    // The setters mark a position change with the position mask, a rotation change with the
    // rotation and position masks, and a scale change with all three.
    const std::int32_t all = Dispatch().RegisterSystem(1);
    const std::int32_t rotation = Dispatch().RegisterSystem(2);
    const std::int32_t scale = Dispatch().RegisterSystem(4);
    struct Case
    {
        const char* change;
        bool all, rotation, scale;
    };
    const Case cases[] = {
        {"position", true, false, false}, {"rotation", true, true, false}, {"scale", true, true, true}};
    for (const Case& c : cases)
    {
        const std::uint32_t interest = (1u << all) | (1u << rotation) | (1u << scale);
        TransformHierarchy* h = MakeHierarchy({-1, 0}, 0, interest);
        ASSERT_NE(nullptr, h);
        std::uint32_t mask = h->positionInterestMask;
        if (c.change[0] != 'p')
            mask |= h->rotationInterestMask;
        if (c.change[0] == 's')
            mask |= h->scaleInterestMask;
        h->MarkSubtreeChanged(1, mask);
        Dispatch().QueueChangedHierarchy(h);
        EXPECT_EQ(c.all, Dispatch().HasChanges(all)) << c.change;
        EXPECT_EQ(c.rotation, Dispatch().HasChanges(rotation)) << c.change;
        EXPECT_EQ(c.scale, Dispatch().HasChanges(scale)) << c.change;
        EXPECT_EQ(-1, h->dispatchQueueIndex) << c.change;
        DestroyTransformHierarchy(h);
    }
}

TEST_F(TransformChangeDispatchTest, OnlyPendingChangesOfQueuingSystemsQueueAHierarchyOnce)
{
    const std::int32_t hasChanged = Dispatch().RegisterSystem(7);
    Dispatch().SetNonQueuedSystem(hasChanged);
    const std::int32_t other = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy(FlatTree(3), 0, 1u << hasChanged);
    ASSERT_NE(nullptr, h);

    // Nothing pending, or pending only for the non-queuing system: not queued.
    Dispatch().QueueChangedHierarchy(h);
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    EXPECT_EQ(1u << hasChanged, h->combinedSystemChanged);
    Dispatch().QueueChangedHierarchy(h);
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    // A mark for a system the nodes are not interested in changes nothing.
    EXPECT_FALSE(Dispatch().HasChanges(other));

    Dispatch().SetSystemInterested(h, 2, other, true);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    Dispatch().QueueChangedHierarchy(h);
    Dispatch().QueueChangedHierarchy(h);
    EXPECT_EQ(0, h->dispatchQueueIndex);
    EXPECT_EQ(1u, Dispatch().GetQueueLength());
    EXPECT_EQ((ChangeSet{{h, 2}}), Scan(Dispatch(), other));
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    EXPECT_EQ(0u, Dispatch().GetQueueLength());
    // The non-queuing system's bits stay in the nodes for it to read.
    EXPECT_EQ(1u << hasChanged, h->systemChanged[1]);
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, TwoSystemsConsumeTheirChangesIndependently)
{
    const std::int32_t first = Dispatch().RegisterSystem(1);
    const std::int32_t second = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy({-1, 0, 1, 0}, 0, (1u << first) | (1u << second));
    ASSERT_NE(nullptr, h);
    h->MarkSubtreeChanged(1, h->positionInterestMask);
    Dispatch().QueueChangedHierarchy(h);

    const ChangeSet expected = {{h, 1}, {h, 2}};
    EXPECT_EQ(expected, Scan(Dispatch(), first));
    EXPECT_EQ(ChangeSet{}, Scan(Dispatch(), first));
    // Still queued for the second system, which gets the same nodes.
    EXPECT_EQ(0, h->dispatchQueueIndex);
    dynamic_array<TransformAccess> changed;
    EXPECT_EQ(2u, Dispatch().GetChangedTransforms(second, changed));
    ASSERT_EQ(2u, changed.size());
    EXPECT_EQ(expected, (ChangeSet{{changed[0].hierarchy, changed[0].index},
                                   {changed[1].hierarchy, changed[1].index}}));
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    EXPECT_EQ(0u, h->combinedSystemChanged);
    EXPECT_EQ(0u, Dispatch().GetChangedTransforms(second, changed));
    EXPECT_EQ(0u, changed.size());
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, SeventyChangesArriveInBatchesOf32And32And6)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy(FlatTree(71), 0, 1u << system);
    ASSERT_NE(nullptr, h);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    h->systemChanged[0] = 0; // 70 of the 71 nodes changed
    Dispatch().QueueChangedHierarchy(h);
    Recorder recorder;
    Dispatch().ForEachChangedTransform(system, &Recorder::Batch, &recorder, nullptr);
    EXPECT_EQ((std::vector<std::uint32_t>{32, 32, 6}), recorder.batchSizes);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}), recorder.jobIndices);
    EXPECT_EQ(70u, recorder.changes.size());
    EXPECT_EQ(0u, recorder.changes.count({h, 0}));
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, ScansWithoutWorkCallOnlyTheCompletion)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    Recorder recorder;
    Dispatch().ForEachChangedTransform(system, &Recorder::Batch, &recorder, &Recorder::Complete);
    EXPECT_EQ(1, recorder.completions);
    EXPECT_TRUE(recorder.batchSizes.empty());
    EXPECT_FALSE(Dispatch().HasChanges(system));
    dynamic_array<TransformAccess> changed;
    EXPECT_EQ(0u, Dispatch().GetChangedTransforms(system, changed));
}

TEST_F(TransformChangeDispatchTest, LosingInterestDropsThePendingChange)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy(FlatTree(3), 0, 1u << system);
    ASSERT_NE(nullptr, h);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    Dispatch().QueueChangedHierarchy(h);
    Dispatch().SetSystemInterested(h, 1, system, false);
    EXPECT_FALSE(Dispatch().IsSystemInterested(h, 1, system));
    EXPECT_EQ(0u, h->systemChanged[1]);
    EXPECT_EQ((ChangeSet{{h, 0}, {h, 2}}), Scan(Dispatch(), system));
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, UnregisteringClearsTheSystemFromEveryHierarchy)
{
    const std::int32_t keeper = Dispatch().RegisterSystem(1);
    std::int32_t leaving = Dispatch().RegisterSystem(7);
    const std::int32_t leavingIndex = leaving;
    const std::uint32_t both = (1u << keeper) | (1u << leaving);
    TransformHierarchy* queuedForBoth = MakeHierarchy(FlatTree(4), 0, both);
    TransformHierarchy* queuedForLeaver = MakeHierarchy(FlatTree(4), 0, 1u << leaving);
    TransformHierarchy* idle = MakeHierarchy(FlatTree(2), 0, both);
    TransformHierarchy* unused = CreateTransformHierarchy(8, kMemTransform); // no used nodes yet
    ASSERT_TRUE(queuedForBoth && queuedForLeaver && idle && unused);
    queuedForBoth->MarkSubtreeChanged(0, queuedForBoth->positionInterestMask);
    queuedForLeaver->MarkSubtreeChanged(1, queuedForLeaver->scaleInterestMask);
    Dispatch().QueueChangedHierarchy(queuedForBoth);
    Dispatch().QueueChangedHierarchy(queuedForLeaver);
    ASSERT_EQ(2u, Dispatch().GetQueueLength());

    Dispatch().UnregisterSystem(&leaving);
    EXPECT_EQ(-1, leaving);
    const std::uint32_t bit = 1u << leavingIndex;
    for (const TransformHierarchy* h : {queuedForBoth, queuedForLeaver, idle, unused})
    {
        EXPECT_EQ(0u, h->positionInterestMask & bit);
        EXPECT_EQ(0u, h->rotationInterestMask & bit);
        EXPECT_EQ(0u, h->scaleInterestMask & bit);
        EXPECT_EQ(0u, h->combinedSystemChanged & bit);
    }
    for (const TransformHierarchy* h : {queuedForBoth, queuedForLeaver, idle})
    {
        for (std::uint32_t i = 0; i < h->deepChildCount[0]; ++i)
        {
            EXPECT_EQ(0u, h->systemChanged[i] & bit);
            EXPECT_EQ(0u, h->systemInterested[i] & bit);
        }
    }
    // Nothing is pending for anybody in the second one any more: it left the queue.
    EXPECT_EQ(-1, queuedForLeaver->dispatchQueueIndex);
    EXPECT_EQ(0, queuedForBoth->dispatchQueueIndex);
    EXPECT_EQ(1u, Dispatch().GetQueueLength());

    // A system that takes the index later inherits nothing.
    const std::int32_t newcomer = Dispatch().RegisterSystem(1);
    EXPECT_EQ(leavingIndex, newcomer);
    EXPECT_EQ(ChangeSet{}, Scan(Dispatch(), newcomer));
    EXPECT_FALSE(Dispatch().IsSystemInterested(idle, 1, newcomer));
    EXPECT_EQ(4u, Scan(Dispatch(), keeper).size());
    for (TransformHierarchy* h : {queuedForBoth, queuedForLeaver, idle, unused})
        DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, IndicesThatAreNotRegisteredAreRefused)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy(FlatTree(2), 0, 1u << system);
    ASSERT_NE(nullptr, h);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    Dispatch().QueueChangedHierarchy(h);
    const std::uint32_t interestBefore = h->systemInterested[1];
    for (std::int32_t bad : {-1, 32, 31, -5})
    {
        LogCapture log;
        Dispatch().SetSystemInterested(h, 1, bad, true);
        EXPECT_FALSE(Dispatch().IsSystemInterested(h, 1, bad));
        EXPECT_EQ(ChangeSet{}, Scan(Dispatch(), bad));
        dynamic_array<TransformAccess> changed;
        EXPECT_EQ(0u, Dispatch().GetChangedTransforms(bad, changed));
        std::int32_t variable = bad;
        Dispatch().UnregisterSystem(&variable);
        EXPECT_EQ(bad, variable);
        EXPECT_EQ(interestBefore, h->systemInterested[1]) << bad;
        EXPECT_GE(log.Entries().size(), 4u) << bad;
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(kLogModeError, entry.mode);
    }
    {
        // A scan without a batch callback is refused and keeps the changes.
        LogCapture log;
        Recorder recorder;
        Dispatch().ForEachChangedTransform(system, nullptr, &recorder, &Recorder::Complete);
        EXPECT_EQ(1, recorder.completions);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
    // The real system's changes are untouched.
    EXPECT_EQ(2u, Scan(Dispatch(), system).size());
    DestroyTransformHierarchy(h);
}

TEST_F(TransformChangeDispatchTest, DestroyedHierarchiesLeaveTheQueueAndTheLastTakesTheirPlace)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    std::vector<TransformHierarchy*> hierarchies;
    for (int i = 0; i < 3; ++i)
    {
        hierarchies.push_back(MakeHierarchy(FlatTree(2), 0, 1u << system));
        ASSERT_NE(nullptr, hierarchies.back());
        hierarchies.back()->MarkSubtreeChanged(0, hierarchies.back()->positionInterestMask);
        Dispatch().QueueChangedHierarchy(hierarchies.back());
        EXPECT_EQ(i, hierarchies.back()->dispatchQueueIndex);
    }
    DestroyTransformHierarchy(hierarchies[0]);
    EXPECT_EQ(2u, Dispatch().GetQueueLength());
    EXPECT_EQ(0, hierarchies[2]->dispatchQueueIndex);
    EXPECT_EQ(1, hierarchies[1]->dispatchQueueIndex);
    const ChangeSet changes = Scan(Dispatch(), system);
    EXPECT_EQ((ChangeSet{{hierarchies[1], 0}, {hierarchies[1], 1}, {hierarchies[2], 0}, {hierarchies[2], 1}}),
              changes);
    DestroyTransformHierarchy(hierarchies[1]);
    DestroyTransformHierarchy(hierarchies[2]);
}

TEST_F(TransformChangeDispatchTest, HierarchiesOutlivingTheDispatchAreDetachedFromIt)
{
    const std::int32_t system = Dispatch().RegisterSystem(1);
    TransformHierarchy* h = MakeHierarchy(FlatTree(2), 0, 1u << system);
    ASSERT_NE(nullptr, h);
    h->MarkSubtreeChanged(0, h->positionInterestMask);
    Dispatch().QueueChangedHierarchy(h);
    DestroyTransformChangeDispatch();
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    CreateTransformChangeDispatch();
    TransformHierarchy* later = MakeHierarchy(FlatTree(2));
    ASSERT_NE(nullptr, later);
    DestroyTransformHierarchy(h);
    EXPECT_EQ(0u, Dispatch().GetQueueLength());
    DestroyTransformHierarchy(later);
}

// Builds the same pseudo-random forest for every worker count: hierarchies of 1 to 60 nodes, about
// a third of the nodes changed for the scanned system and some hierarchies also pending for a second
// one, so that the scan keeps those in the queue and compacts it.
struct Forest
{
    std::vector<TransformHierarchy*> hierarchies;
    ChangeSet expected;
    std::set<const TransformHierarchy*> keptForOther;

    Forest(TransformChangeDispatch& dispatch, std::int32_t scanned, std::int32_t other)
    {
        std::mt19937 random(1234);
        for (int i = 0; i < 90; ++i)
        {
            const std::uint32_t count = 1 + random() % 60;
            std::vector<int> parents(count);
            parents[0] = -1;
            for (std::uint32_t n = 1; n < count; ++n)
                parents[n] = static_cast<int>(n - 1 - random() % std::min<std::uint32_t>(n, 3));
            TransformHierarchy* h = MakeHierarchy(parents, 0, (1u << scanned) | (1u << other));
            if (h == nullptr)
                return;
            hierarchies.push_back(h);
            for (std::uint32_t n = 0; n < count; ++n)
            {
                if (random() % 3 == 0)
                    h->MarkSubtreeChanged(n, 1u << scanned);
            }
            if (random() % 4 == 0)
            {
                h->MarkSubtreeChanged(0, 1u << other);
                keptForOther.insert(h);
            }
            for (std::uint32_t n = 0; n < count; ++n)
            {
                if (h->systemChanged[n] & (1u << scanned))
                    expected.insert({h, n});
            }
            dispatch.QueueChangedHierarchy(h);
        }
    }
    ~Forest()
    {
        for (TransformHierarchy* h : hierarchies)
            DestroyTransformHierarchy(h);
    }
};

// The main job queue with the given number of workers for one scope; none for 0.
struct JobQueueScope
{
    explicit JobQueueScope(int workers)
        : ok(workers == 0 || CreateJobQueue("Test Job System", "Worker Thread", workers))
    {
    }
    ~JobQueueScope()
    {
        if (GetJobQueue() != nullptr)
            DestroyJobQueue();
    }
    bool ok;
};

TEST_F(TransformChangeDispatchTest, ParallelScanFindsTheSameSetAtEveryWorkerCount)
{
    const std::int32_t scanned = Dispatch().RegisterSystem(1);
    const std::int32_t other = Dispatch().RegisterSystem(1);
    for (int workers : {0, 1, 3, 7})
    {
        JobQueueScope jobs(workers);
        ASSERT_TRUE(jobs.ok);
        {
            Forest forest(Dispatch(), scanned, other);
            ASSERT_EQ(90u, forest.hierarchies.size());
            ASSERT_FALSE(forest.expected.empty());
            dynamic_array<TransformAccess> changed;
            const std::uint32_t count = Dispatch().GetChangedTransforms(scanned, changed);
            ChangeSet found;
            for (const TransformAccess& access : changed)
                found.insert({access.hierarchy, access.index});
            EXPECT_EQ(forest.expected.size(), count) << workers << " workers";
            EXPECT_EQ(forest.expected, found) << workers << " workers";

            // Only the hierarchies with something pending for the other system stay, renumbered.
            EXPECT_EQ(forest.keptForOther.size(), Dispatch().GetQueueLength()) << workers << " workers";
            ExpectQueueConsistent(forest.hierarchies, Dispatch().GetQueueLength());
            for (const TransformHierarchy* h : forest.hierarchies)
                EXPECT_EQ(forest.keptForOther.count(h) != 0, h->dispatchQueueIndex >= 0);

            // The other system sees its own changes, batched per job.
            Recorder recorder;
            Dispatch().ForEachChangedTransform(other, &Recorder::Batch, &recorder, &Recorder::Complete);
            std::size_t otherExpected = 0;
            for (const TransformHierarchy* h : forest.keptForOther)
                otherExpected += h->deepChildCount[0];
            EXPECT_EQ(otherExpected, recorder.changes.size());
            EXPECT_FALSE(recorder.duplicate);
            for (std::uint32_t size : recorder.batchSizes)
                EXPECT_TRUE(size >= 1 && size <= 32);
            ASSERT_FALSE(recorder.jobIndices.empty());
            const std::uint32_t maxJob =
                *std::max_element(recorder.jobIndices.begin(), recorder.jobIndices.end());
            EXPECT_LT(maxJob, 16u);
            if (workers == 0)
            {
                EXPECT_EQ(0u, maxJob);
            }
            EXPECT_EQ(0u, Dispatch().GetQueueLength());
        }
    }
}
} // namespace
