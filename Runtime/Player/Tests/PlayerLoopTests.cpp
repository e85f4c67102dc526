#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
// The call order of the loop as {step, slot}: where the two differ is where a wrong name in the
// loop would show.
struct StepSlot
{
    int step;
    int slot;
};

const StepSlot kStepOrder[] = {
    {0, 0},     {1, 1},     {2, 3},     {3, 2},     {4, 4},     {5, 5},     {6, 6},     {7, 8},
    {8, 9},     {9, 10},    {10, 11},   {11, 12},   {12, 13},   {13, 14},   {14, 15},   {15, 16},
    {16, 17},   {17, 18},   {18, 19},   {19, 20},   {20, 21},   {21, 22},   {22, 23},   {23, 24},
    {24, 25},   {25, 26},   {26, 27},   {27, 28},   {28, 29},   {29, 30},   {30, 31},   {31, 32},
    {32, 33},   {33, 34},   {34, 35},   {35, 36},   {36, 37},   {37, 50},   {38, 38},   {39, 39},
    {40, 40},   {41, 41},   {42, 42},   {43, 43},   {44, 44},   {45, 45},   {46, 46},   {47, 47},
    {48, 48},   {49, 49},   {50, 51},   {51, 52},   {52, 53},   {53, 54},   {54, 59},   {55, 55},
    {56, 56},   {57, 57},   {58, 58},   {59, 60},   {60, 61},   {61, 62},   {62, 63},   {63, 64},
    {64, 65},   {65, 66},   {66, 67},   {67, 68},   {68, 69},   {69, 70},   {70, 71},   {71, 72},
    {72, 73},   {73, 74},   {74, 79},   {75, 80},   {76, 112},  {77, 75},   {78, 76},   {79, 77},
    {80, 81},   {81, 82},   {82, 83},   {83, 84},   {84, 85},   {85, 86},   {86, 87},   {87, 88},
    {88, 89},   {89, 90},   {90, 78},   {91, 91},   {92, 92},   {93, 93},   {94, 113},  {95, 94},
    {96, 95},   {97, 96},   {98, 97},   {99, 98},   {100, 99},  {101, 111}, {102, 101}, {103, 102},
    {104, 103}, {105, 104}, {106, 105}, {107, 106}, {108, 107}, {109, 108}, {110, 109}, {111, 110},
};
static_assert(sizeof(kStepOrder) / sizeof(kStepOrder[0]) == kPlayerLoopStepCount);

// Slots the loop itself never calls: the hooks (called by particular steps) and the four unused.
const int kSlotsNotCalled[] = {7, 100, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

std::vector<int> s_Calls;
int s_FixedStepsDue = 0;
int s_FixedStepQueries = 0;

template <int Slot>
void RecordSlot()
{
    s_Calls.push_back(Slot);
}

template <int Slot>
void RecordDisplaySlot(int)
{
    s_Calls.push_back(Slot);
}

bool AnswerFixedStepsDue()
{
    ++s_FixedStepQueries;
    if (s_FixedStepsDue == 0)
        return false;
    --s_FixedStepsDue;
    return true;
}

void Fill(PlayerLoopFunction& slot, PlayerLoopFunction recorder, PlayerLoopDisplayFunction)
{
    slot = recorder;
}
void Fill(PlayerLoopDisplayFunction& slot, PlayerLoopFunction, PlayerLoopDisplayFunction recorder)
{
    slot = recorder;
}

// Every one of the 128 slots holds a recorder of its own number.
void FillEverySlot(PlayerLoopCallbacks& callbacks)
{
#define MOXEL_FILL_SLOT(number, name, type) Fill(callbacks.name, &RecordSlot<number>, &RecordDisplaySlot<number>);
    MOXEL_PLAYER_LOOP_FIELDS(MOXEL_FILL_SLOT)
#undef MOXEL_FILL_SLOT
}

std::vector<int> SlotsOfSteps(int firstStep, int lastStep)
{
    std::vector<int> slots;
    for (const StepSlot& entry : kStepOrder)
        if (entry.step >= firstStep && entry.step <= lastStep)
            slots.push_back(entry.slot);
    return slots;
}

// A frame with `fixedSteps` rounds of the fixed-step block, as the loop must call the slots.
std::vector<int> ExpectedCalls(int fixedSteps)
{
    std::vector<int> calls = SlotsOfSteps(0, kPlayerLoopFirstFixedStep - 1);
    const std::vector<int> fixedBlock = SlotsOfSteps(kPlayerLoopFirstFixedStep, kPlayerLoopLastFixedStep);
    for (int round = 0; round < fixedSteps; ++round)
        calls.insert(calls.end(), fixedBlock.begin(), fixedBlock.end());
    const std::vector<int> after = SlotsOfSteps(kPlayerLoopLastFixedStep + 1, kPlayerLoopStepCount - 1);
    calls.insert(calls.end(), after.begin(), after.end());
    return calls;
}

class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetPlayerLoopCallbacks();
        m_SavedQuery = gPlayerLoopStepFixedTime;
        m_SavedPlaying = IsWorldPlaying();
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
        SetPlayerLoopFixedStepQuery(&AnswerFixedStepsDue);
        s_Calls.clear();
        s_FixedStepsDue = 0;
        s_FixedStepQueries = 0;
    }

    void TearDown() override
    {
        GetPlayerLoopCallbacks() = m_Saved;
        SetPlayerLoopFixedStepQuery(m_SavedQuery);
        SetWorldPlaying(m_SavedPlaying);
    }

private:
    PlayerLoopCallbacks m_Saved;
    PlayerLoopFixedStepQuery m_SavedQuery = nullptr;
    bool m_SavedPlaying = false;
};

TEST_F(PlayerLoopTest, CallsEveryStepSlotInStepOrderWithTheFixedBlockOncePerDueStep)
{
    for (int fixedSteps : {0, 1, 3})
    {
        SCOPED_TRACE(fixedSteps);
        FillEverySlot(GetPlayerLoopCallbacks());
        s_Calls.clear();
        s_FixedStepsDue = fixedSteps;
        s_FixedStepQueries = 0;
        PlayerLoop();
        EXPECT_EQ(s_Calls, ExpectedCalls(fixedSteps));
        // One query per round and the false one that ends the block.
        EXPECT_EQ(s_FixedStepQueries, fixedSteps + 1);
        for (int slot : kSlotsNotCalled)
            EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), slot), 0) << "slot " << slot;
    }
}

TEST_F(PlayerLoopTest, EmptyRecordRunsNothingButCapturesPlayingAndDrainsTheFixedSteps)
{
    for (bool playing : {true, false})
    {
        SetWorldPlaying(playing);
        s_FixedStepsDue = 2;
        s_FixedStepQueries = 0;
        PlayerLoop();
        EXPECT_TRUE(s_Calls.empty());
        EXPECT_EQ(s_FixedStepQueries, 3);
        EXPECT_EQ(IsWorldPlayingThisFrame(), playing);
    }
}

TEST_F(PlayerLoopTest, WithoutAFixedStepQueryTheFixedBlockNeverRuns)
{
    FillEverySlot(GetPlayerLoopCallbacks());
    SetPlayerLoopFixedStepQuery(nullptr);
    PlayerLoop();
    EXPECT_EQ(s_Calls, ExpectedCalls(0));
}

// The world stops playing inside the frame; the frame keeps the flag it began with.
void StopPlayingAndRecord()
{
    SetWorldPlaying(false);
    s_Calls.push_back(IsWorldPlayingThisFrame() ? 1 : 0);
}

TEST_F(PlayerLoopTest, WorldPlayingFlagIsTakenWhenTheFrameBegins)
{
    SetWorldPlaying(true);
    GetPlayerLoopCallbacks().UpdateTime = &StopPlayingAndRecord;
    GetPlayerLoopCallbacks().ResetFrameStatsLate = &StopPlayingAndRecord;
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{1, 1}));
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{1, 1, 0, 0}));
}

void EnterTheLoopAgain()
{
    s_Calls.push_back(IsInsidePlayerLoop() ? 1 : 0);
    PlayerLoop();
}

TEST_F(PlayerLoopTest, ASecondEntryIsRefusedAndTheOuterFrameCompletes)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.UpdateBehaviours = &EnterTheLoopAgain;
    callbacks.UpdateTime = &RecordSlot<0>;
    callbacks.ResetFrameStatsLate = &RecordSlot<110>;
    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());
    PlayerLoop();
    // The inner call ran no step: UpdateTime was not called a second time.
    EXPECT_EQ(s_Calls, (std::vector<int>{0, 1, 110}));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "An abnormal situation has occurred: the PlayerLoop internal function has been called "
              "recursively. Please contact Customer Support with a sample project so that we can reproduce "
              "the problem and troubleshoot it.");
    EXPECT_EQ(entries[0].logType, kLogTypeError);
    EXPECT_FALSE(IsInsidePlayerLoop());
    // The guard is released: the next frame runs normally.
    s_Calls.clear();
    callbacks.UpdateBehaviours = nullptr;
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{0, 110}));
}

// Step 24 (UpdateCanvases) clears step 59 and fills step 72 of the same frame, and clears itself.
void RewriteLaterSlots()
{
    s_Calls.push_back(25);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.UpdateBehaviours = nullptr;
    callbacks.LateUpdateBehaviours = &RecordSlot<73>;
    callbacks.UpdateCanvases = nullptr;
}

TEST_F(PlayerLoopTest, SlotsWrittenDuringTheFrameCountFromTheirNextReading)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.UpdateCanvases = &RewriteLaterSlots;
    callbacks.UpdateBehaviours = &RecordSlot<60>;
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{25, 73}));
    s_Calls.clear();
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{73}));
}

// Taken during static initialisation, before any test ran: the values every module sees before the
// engine starts, because the state is constant-initialised.
struct InitialState
{
    bool insideLoop = IsInsidePlayerLoop();
    bool renderingEnabled = IsPlayerRenderingEnabled();
    bool presentImmediately = ShouldPresentImmediately();
    bool framePendingPresent = IsFramePendingPresent();
    int targetFrameRate = GetTargetFrameRate();
    int pauseState = GetPlayerPauseState();
    PlayerLoopFunction updateTime = GetPlayerLoopCallbacks().UpdateTime;
    PlayerLoopFixedStepQuery fixedStepQuery = gPlayerLoopStepFixedTime;
} const s_InitialState;

TEST(PlayerLoopState, StartsAsTheFrameLoopExpects)
{
    EXPECT_FALSE(s_InitialState.insideLoop);
    EXPECT_TRUE(s_InitialState.renderingEnabled);
    EXPECT_TRUE(s_InitialState.presentImmediately);
    EXPECT_TRUE(s_InitialState.framePendingPresent);
    EXPECT_EQ(s_InitialState.targetFrameRate, -1);
    EXPECT_EQ(s_InitialState.pauseState, kPlayerRunning);
    EXPECT_EQ(s_InitialState.updateTime, nullptr);
    EXPECT_EQ(s_InitialState.fixedStepQuery, nullptr);
}
} // namespace
