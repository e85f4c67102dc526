#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"
#include "Runtime/VirtualFileSystem/TargetCell.h"

namespace
{
// An owner as the audio objects are: it makes its cell in its constructor and clears it when it
// goes, in an explicit clean-up or in its destructor.
class Owner
{
public:
    explicit Owner(MemLabelIdentifier label) : m_Cell(TargetCellOf<Owner>::Create(this, label)) {}
    ~Owner() { CleanUp(); }
    void CleanUp() { TargetCellOf<Owner>::DetachOwner(m_Cell); }

    TargetCellOf<Owner>* Cell() const { return m_Cell; }
    TargetCellReference<Owner> MakeReference() const { return TargetCellReference<Owner>(m_Cell); }

private:
    TargetCellOf<Owner>* m_Cell;
};

TEST(TargetCell, ANewCellHoldsItsOwnerAndTheOwnersReferenceOnly)
{
    Owner owner(kMemAudio);
    ASSERT_NE(owner.Cell(), nullptr);
    EXPECT_EQ(owner.Cell()->GetRefCount(), 1);
    EXPECT_EQ(owner.Cell()->GetTarget(), &owner);
    EXPECT_EQ(owner.Cell()->GetLabel(), kMemAudio);
    {
        TargetCellReference<Owner> holder = owner.MakeReference();
        EXPECT_EQ(holder.Get(), &owner);
        EXPECT_EQ(owner.Cell()->GetRefCount(), 2);
    }
    // Back to 1: nobody but the owner holds the cell.
    EXPECT_EQ(owner.Cell()->GetRefCount(), 1);
}

TEST(TargetCell, HoldersSeeNullAfterTheOwnerWentAndTheLastOneFreesTheCellUnderItsLabel)
{
    CountedLabel label;
    TargetCellReference<Owner> first;
    TargetCellReference<Owner> second;
    TargetCell* cell = nullptr;
    {
        Owner owner(label.Label());
        cell = owner.Cell();
        first = owner.MakeReference();
        second = first;
        EXPECT_EQ(cell->GetRefCount(), 3);
        owner.CleanUp();
        EXPECT_EQ(owner.Cell(), nullptr);
        // The destructor finds the cell already given up and leaves the count alone.
    }
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(cell->GetTarget(), nullptr);
    EXPECT_EQ(cell->GetRefCount(), 2);
    EXPECT_EQ(label.LiveAllocations(), 1);

    first.Reset();
    EXPECT_EQ(first.GetCell(), nullptr);
    EXPECT_EQ(label.LiveAllocations(), 1);
    second.Reset();
    EXPECT_EQ(label.LiveAllocations(), 0);
}

TEST(TargetCell, AssigningReferencesCountsTheNewCellBeforeDroppingTheOld)
{
    CountedLabel label;
    enum Assignment
    {
        kSelf,
        kSameCell,
        kEmptyOverHeld,
    };
    struct Case
    {
        Assignment assignment;
        std::int32_t count; // of the cell afterwards
        int live;           // cells still allocated afterwards
    };
    const Case cases[] = {
        {kSelf, 2, 1},
        {kSameCell, 2, 1},
        {kEmptyOverHeld, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.assignment);
        TargetCellReference<Owner> a;
        TargetCellReference<Owner> b;
        TargetCell* cell = nullptr;
        {
            // Once the owner has gone, a and b are the cell's only references.
            Owner owner(label.Label());
            cell = owner.Cell();
            a = owner.MakeReference();
            b = a;
        }
        ASSERT_EQ(cell->GetRefCount(), 2);
        const TargetCellReference<Owner> empty;
        TargetCellReference<Owner>& self = a;
        if (c.assignment == kSelf)
            a = self;
        else if (c.assignment == kSameCell)
            a = b;
        else
            a = empty;
        EXPECT_EQ(cell->GetRefCount(), c.count);
        EXPECT_EQ(label.LiveAllocations(), c.live);
        EXPECT_EQ(empty.GetCell(), nullptr);
    }
    EXPECT_EQ(label.LiveAllocations(), 0);
}

TEST(TargetCell, AnOwnerWithoutHoldersFreesItsCellAtOnce)
{
    CountedLabel label;
    {
        Owner owner(label.Label());
        EXPECT_EQ(label.LiveAllocations(), 1);
    }
    EXPECT_EQ(label.LiveAllocations(), 0);
}

TEST(TargetCell, ReferencesTakenAndDroppedOnManyThreadsFreeTheCellOnce)
{
    CountedLabel label;
    TargetCellReference<Owner> kept;
    {
        Owner owner(label.Label());
        kept = owner.MakeReference();
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&kept]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    TargetCellReference<Owner> copy(kept);
                    TargetCellReference<Owner> other;
                    other = copy;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kept.GetCell()->GetRefCount(), 1);
    EXPECT_EQ(label.LiveAllocations(), 1);
    kept.Reset();
    EXPECT_EQ(label.LiveAllocations(), 0);
}
} // namespace
