#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
// Scripts build their own hierarchies here (and destroy them before they return), so the
// fixture's count of live objects checks that nothing is left behind.
class TransformBindings : public BehaviourFrameTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        BehaviourFrameTest::SetUp();
    }

    static std::string Probe(const char* method) { return CallTestsMethod("TransformProbe", method, {}); }
};

// Parent at (1, 2, 3), turned 90 degrees about y (x goes to -z), scaled by 2.
TEST_F(TransformBindings, WorldValuesGoThroughTheParentsPose)
{
    EXPECT_EQ(Probe("WorldPositionUnderATurnedScaledParent"),
              "(5,0,0) (1.5,-1,2) (1,2,1) (1,0,0) (0,0,-1) (0,0,-2) (1,0,0) (1,0,0) (2,2,2)");
}

TEST_F(TransformBindings, HasChangedIsSetOnlyByRealChangesOfTheTransformOrAnAncestor)
{
    // Set at creation; writes of unchanged values keep it clear; a local change sets it on the
    // child only; a parent's move sets it on the child.
    EXPECT_EQ(Probe("HasChangedFollowsRealChanges"), "True False True False True");
    EXPECT_EQ(Probe("HasChangedTakesAnyNonZeroByte"), "True");
}

TEST_F(TransformBindings, StoredRotationsAreNormalisedAndDegenerateOnesBecomeTheIdentity)
{
    EXPECT_EQ(Probe("LocalRotationIsNormalised"), "(0,0,0,1) (0,0,0,1) (0.5,0.5,0.5,0.5)");
}

TEST_F(TransformBindings, EulerAnglesRebuildTheirRotationAndUnknownOrdersReadAsZero)
{
    // Six orders that round-trip, orders 6 and -1 overwriting the out value with zeros, and the
    // managed default order turning y by 90 degrees.
    EXPECT_EQ(Probe("EulerAnglesRoundTripInEveryOrder"),
              "same same same same same same (0,0,0) (0,0,0) (0,0.707,0,0.707)");
}

TEST_F(TransformBindings, AxisRotationsIgnoreShortAxesLocallyAndNormaliseThemInWorldSpace)
{
    EXPECT_EQ(Probe("RotationsAboutAnAxis"),
              "(0,0,0,1) False (0,0,0,1) False (0,0,0,1) (0.707,0,0,0.707) (0,0.707,0,0.707) (3,0,0)");
}

TEST_F(TransformBindings, LookAtPointsTheForwardAxisAndFallsBackToTheShortestArc)
{
    EXPECT_EQ(Probe("LookAtTurnsTheForwardAxis"), "(0,0,0,1) (1,0,0) True False (0,1,0)");
}

TEST_F(TransformBindings, MatricesAreColumnMajorWithTheTranslationInTheLastColumn)
{
    EXPECT_EQ(Probe("MatricesMapLocalToWorldAndBack"), "(1,2,3) (0,0,0)1 (0,0,-2) (1.5,-2,-1)");
}

TEST_F(TransformBindings, PositionAndRotationAreSetTogetherInWorldSpace)
{
    EXPECT_EQ(Probe("SetPositionAndRotationSetsBoth"), "(1,1,1) (1,-4,1) (0,1,0,0)");
}

TEST_F(TransformBindings, EveryNativeOnADestroyedTransformRaisesAnEmptyNullReference)
{
    std::string expected;
    for (int i = 0; i < 22; ++i)
        expected += "System.NullReferenceException|;";
    EXPECT_EQ(Probe("DestroyedTransformRaises"), expected);
}

TEST_F(TransformBindings, GetChildRaisesOutsideTheChildList)
{
    const std::string outOfBounds = "MoxelEngine.MoxelException|Transform child out of bounds";
    EXPECT_EQ(Probe("GetChildIsBoundsChecked"), "a b c 3 " + outOfBounds + " " + outOfBounds + " " + outOfBounds);
}

TEST_F(TransformBindings, SiblingIndicesAreClampedToTheLastPlaceAndRootsStayPut)
{
    EXPECT_EQ(Probe("SiblingOrderMovesAndClamps"), "b,c,a c,a,b b,c,a b,a,c 012 0");
}

TEST_F(TransformBindings, FindResolvesChildNamesParentStepsAndInactiveChildren)
{
    EXPECT_EQ(Probe("FindFollowsPaths"), "a1 root root null hidden null null b root");
}

TEST_F(TransformBindings, IsChildOfCountsTheTransformItselfAndChecksItsArgumentFirst)
{
    EXPECT_EQ(Probe("IsChildOfAncestry"), "True True False False System.NullReferenceException| "
                                          "System.NullReferenceException| System.NullReferenceException| root");
}

TEST_F(TransformBindings, DetachedChildrenBecomeRootsWithTheirWorldPoses)
{
    EXPECT_EQ(Probe("DetachChildrenKeepsWorldPoses"), "0 null null (1,0,-2) (1,2,0) (2,2,2) (0,0.707,0,0.707) 0");
}

TEST_F(TransformBindings, ReparentingKeepsTheWorldOrTheLocalPoseAsAsked)
{
    EXPECT_EQ(Probe("SetParentKeepsTheAskedPose"), "(1,1,1) (1,-9,1) (1,11,1) (1,1,1) (2,-8,2) parent 3");
    EXPECT_EQ(Probe("UnparentingMakesAHierarchyOfTheSubtree"), "5 5 3 3 2 (1,3,0) null");
}

TEST_F(TransformBindings, HierarchyCapacityBelowTheCountIsRaisedToTheCountWithAWarning)
{
    LogCapture capture;
    EXPECT_EQ(Probe("HierarchyCapacityNeverGoesBelowTheCount"), "5 5 12 12 c0,c1,c2,c3");
    int warnings = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message == "Changing desired transform hierarchy capacity (0) to the current transform count (5)")
        {
            ++warnings;
            EXPECT_EQ(entry.mode, kLogModeWarning);
            EXPECT_EQ(entry.instanceID, 0);
        }
    }
    EXPECT_EQ(warnings, 1);
}
} // namespace
