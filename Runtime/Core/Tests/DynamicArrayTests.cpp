#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
// Counts live objects so that tests see every construction matched by a destruction.
struct Tracked
{
    static int s_Live;
    int value;
    Tracked(int v = 0) : value(v) { ++s_Live; }
    Tracked(const Tracked& other) : value(other.value) { ++s_Live; }
    Tracked(Tracked&& other) noexcept : value(other.value)
    {
        other.value = -1;
        ++s_Live;
    }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&& other) noexcept
    {
        value = other.value;
        other.value = -1;
        return *this;
    }
    ~Tracked() { --s_Live; }
};
int Tracked::s_Live = 0;

template <typename Array>
std::vector<int> Values(const Array& array)
{
    std::vector<int> values;
    for (const auto& element : array)
        values.push_back(static_cast<int>(element.value));
    return values;
}

TEST(DynamicArray, GrowthDoublesUnderTheLabel)
{
    RecordingAllocator recorder;
    {
        dynamic_array<std::uint64_t> array(recorder.GetLabel());
        EXPECT_EQ(array.capacity(), 0u);
        const size_t expectedCapacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
        for (size_t i = 0; i < sizeof(expectedCapacities) / sizeof(expectedCapacities[0]); ++i)
        {
            ASSERT_TRUE(array.push_back(i * 10));
            EXPECT_EQ(array.capacity(), expectedCapacities[i]) << "after element " << i;
            EXPECT_EQ(recorder.GetLastRequestSize(), expectedCapacities[i] * sizeof(std::uint64_t));
        }
        for (size_t i = 0; i < array.size(); ++i)
            EXPECT_EQ(array[i], i * 10);
        EXPECT_EQ(recorder.GetLiveCount(), 1);
        // Owned trivially copyable storage grows in place through reallocation.
        EXPECT_EQ(recorder.GetAllocateCalls(), 1);
        EXPECT_EQ(recorder.GetReallocateCalls(), 4);

        EXPECT_TRUE(array.shrink_to_fit());
        EXPECT_EQ(array.capacity(), 9u);
        EXPECT_EQ(recorder.GetLastRequestSize(), 9 * sizeof(std::uint64_t));
        EXPECT_EQ(array[8], 80u);

        array.clear();
        EXPECT_EQ(array.capacity(), 0u);
        EXPECT_EQ(recorder.GetLiveCount(), 0);
    }
}

TEST(DynamicArray, BorrowedMemoryIsCopiedOnFirstGrowthAndNeverFreed)
{
    RecordingAllocator recorder;
    int lent[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> array(recorder.GetLabel());
        array.assign_external(lent, 4);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.data(), lent);
        EXPECT_EQ(array.size(), 4u);
        EXPECT_EQ(array.capacity(), 4u);
        array[0] = 10; // element writes go to the lent memory

        ASSERT_TRUE(array.push_back(5));
        EXPECT_TRUE(array.owns_data());
        EXPECT_NE(array.data(), lent);
        EXPECT_EQ(array.capacity(), 8u);
        EXPECT_EQ(recorder.GetAllocateCalls(), 1);
        EXPECT_EQ(recorder.GetReallocateCalls(), 0);
        const int expected[] = {10, 2, 3, 4, 5};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(array[i], expected[i]);
    }
    EXPECT_EQ(lent[0], 10);
    EXPECT_EQ(lent[3], 4);
    {
        // Destroying or clearing a borrowing array frees nothing.
        dynamic_array<int> array(recorder.GetLabel());
        array.assign_external(lent, lent + 4);
        dynamic_array<int> moved(std::move(array));
        EXPECT_FALSE(moved.owns_data());
        moved.clear();
        EXPECT_EQ(moved.size(), 0u);
    }
    EXPECT_EQ(recorder.GetFreeCalls(), 1);
}

TEST(DynamicArray, ShapeChangesOfBorrowedElementsLeaveTheLenderAlone)
{
    Tracked lent[3] = {Tracked(1), Tracked(2), Tracked(3)};
    const int liveBefore = Tracked::s_Live;
    {
        dynamic_array<Tracked> array;
        array.assign_external(lent, 3);
        array.erase(array.begin());
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(Values(array), (std::vector<int>{2, 3}));
    }
    EXPECT_EQ(Tracked::s_Live, liveBefore);
    EXPECT_EQ(lent[0].value, 1);
    EXPECT_EQ(lent[1].value, 2);
    EXPECT_EQ(lent[2].value, 3);
}

TEST(DynamicArray, EditsMatchTheStandardVectorAndBalanceLifetimes)
{
    std::mt19937 random(777);
    {
        dynamic_array<Tracked> array;
        std::vector<int> reference;
        for (int step = 0; step < 2000; ++step)
        {
            const size_t pos = random() % (reference.size() + 1);
            const int value = static_cast<int>(random() % 1000);
            switch (random() % 7)
            {
            case 0:
                ASSERT_TRUE(array.push_back(Tracked(value)));
                reference.push_back(value);
                break;
            case 1:
                ASSERT_NE(array.emplace_back(value), nullptr);
                reference.push_back(value);
                break;
            case 2:
                ASSERT_NE(array.insert(array.begin() + pos, Tracked(value)), nullptr);
                reference.insert(reference.begin() + pos, value);
                break;
            case 3:
                if (pos < reference.size())
                {
                    const size_t last = pos + random() % (reference.size() - pos + 1);
                    array.erase(array.begin() + pos, array.begin() + last);
                    reference.erase(reference.begin() + pos, reference.begin() + last);
                }
                break;
            case 4:
            {
                const size_t size = random() % 40;
                ASSERT_TRUE(array.resize(size, Tracked(value)));
                reference.resize(size, value);
                break;
            }
            case 5:
                if (!reference.empty())
                {
                    // Elements of the array itself as the source, across growth.
                    const size_t index = random() % reference.size();
                    ASSERT_TRUE(array.push_back(array[index]));
                    reference.push_back(reference[index]);
                    ASSERT_NE(array.insert(array.begin(), array.begin() + index, array.end()), nullptr);
                    const std::vector<int> tail(reference.begin() + index, reference.end());
                    reference.insert(reference.begin(), tail.begin(), tail.end());
                }
                break;
            default:
                if (reference.size() > 100)
                {
                    array.clear();
                    reference.clear();
                }
                break;
            }
            ASSERT_EQ(Values(array), reference) << "step " << step;
            ASSERT_EQ(Tracked::s_Live, static_cast<int>(reference.size())) << "step " << step;
        }
    }
    EXPECT_EQ(Tracked::s_Live, 0);
}

TEST(DynamicArray, CopiesAndMovesFollowTheLabelRules)
{
    RecordingAllocator recorder;
    const dynamic_array<int> source({1, 2, 3}, recorder.GetLabel());
    const dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_memory_label(), recorder.GetLabel());
    EXPECT_NE(copy.data(), source.data());

    dynamic_array<int> assigned;
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemDynamicArray);
    ASSERT_EQ(assigned.size(), 3u);
    EXPECT_EQ(assigned[2], 3);

    dynamic_array<int> donor(source);
    const int* storage = donor.data();
    dynamic_array<int> sameLabel(recorder.GetLabel());
    sameLabel = std::move(donor);
    EXPECT_EQ(sameLabel.data(), storage);
    EXPECT_TRUE(donor.empty());

    dynamic_array<int> otherLabel;
    otherLabel = std::move(sameLabel);
    EXPECT_EQ(otherLabel.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(otherLabel.size(), 3u);
    EXPECT_EQ(recorder.GetLiveCount(), 2); // source and copy
}

// A label in braces made a number array of one element holding the label's value (a reload walked
// such a list and took instance ID 47 for a script behaviour): that form no longer compiles, while
// element lists and a label in parentheses still do.
static_assert(!std::is_constructible_v<dynamic_array<int>, std::initializer_list<MemLabelIdentifier>>);
static_assert(!std::is_constructible_v<dynamic_array<float>, std::initializer_list<MemLabelIdentifier>>);
static_assert(std::is_constructible_v<dynamic_array<int>, std::initializer_list<int>>);
static_assert(std::is_constructible_v<dynamic_array<MemLabelIdentifier>, std::initializer_list<MemLabelIdentifier>>);

TEST(DynamicArray, ALabelInParenthesesMakesAnEmptyNumberArray)
{
    const dynamic_array<std::int32_t> ids(kMemTempAlloc);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(ids.get_memory_label(), kMemTempAlloc);
    const dynamic_array<std::int32_t> listed{1, 2};
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], 1);
    EXPECT_EQ(listed[1], 2);
}

TEST(DynamicArray, AllocationFailureLeavesTheArrayUnchanged)
{
    RecordingAllocator recorder;
    dynamic_array<int> array({1, 2}, recorder.GetLabel());
    recorder.SetRefuseRequests(true);
    EXPECT_FALSE(array.push_back(3));
    EXPECT_EQ(array.emplace_back(3), nullptr);
    EXPECT_EQ(array.insert(array.begin(), 5, 9), nullptr);
    EXPECT_FALSE(array.resize(100));
    EXPECT_FALSE(array.reserve(100));
    recorder.SetRefuseRequests(false);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[1], 2);
}

TEST(STLAllocator, AllocatesFromTheLabelsAllocatorAtTheAlignment)
{
    BaseAllocator* stlAllocator = GetMemoryManager().GetAllocator(kMemSTL);
    ASSERT_NE(stlAllocator, nullptr);

    stl_allocator<std::uint32_t, kMemSTL, 64> allocator;
    std::uint32_t* block = allocator.allocate(10);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(stlAllocator->Contains(block));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    EXPECT_GE(stlAllocator->GetPtrSize(block), 10 * sizeof(std::uint32_t));
    allocator.deallocate(block, 10);

    // Rebound copies stay interchangeable, as node-based containers require.
    const stl_allocator<double, kMemSTL, 64> rebound(allocator);
    EXPECT_TRUE(rebound == allocator);

    std::vector<std::uint32_t, stl_allocator<std::uint32_t, kMemSTL>> values;
    for (std::uint32_t i = 0; i < 100; ++i)
        values.push_back(i);
    EXPECT_TRUE(stlAllocator->Contains(values.data()));
    EXPECT_EQ(values[99], 99u);
}

} // namespace
