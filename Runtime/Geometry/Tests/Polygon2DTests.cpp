#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
using Path = Polygon2D::Path;

std::vector<Vector2f> Points(const Path& path)
{
    return std::vector<Vector2f>(path.begin(), path.end());
}

Path MakePath(std::initializer_list<Vector2f> points)
{
    return Path(points, kMemDefault);
}

void ExpectAllPathsUnder(const Polygon2D& polygon, MemLabelIdentifier label)
{
    EXPECT_EQ(polygon.m_Paths.get_memory_label(), label);
    for (const Path& path : polygon.m_Paths)
        EXPECT_EQ(path.get_memory_label(), label);
}

TEST(Polygon2D, SetPointsMakesExactlyOnePathOfACopy)
{
    Polygon2D polygon;
    polygon.SetPathCount(3);
    polygon.m_Paths[2].push_back(Vector2f(9, 9));
    const Vector2f points[] = {{1, 2}, {3, 4}, {5, 6}};
    polygon.SetPoints(points, 3);
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    EXPECT_EQ(Points(polygon.m_Paths[0]), (std::vector<Vector2f>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_NE(polygon.m_Paths[0].data(), points);

    polygon.SetPoints(points, 0);
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    EXPECT_TRUE(polygon.m_Paths[0].empty());
}

TEST(Polygon2D, SetPointsFromItsOwnPathKeepsThePoints)
{
    Polygon2D polygon;
    polygon.SetPathCount(2);
    polygon.m_Paths[1] = MakePath({{1, 1}, {2, 2}});
    polygon.SetPoints(polygon.m_Paths[1].data(), 2);
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    EXPECT_EQ(Points(polygon.m_Paths[0]), (std::vector<Vector2f>{{1, 1}, {2, 2}}));
}

TEST(Polygon2D, SetPathCountGrowsWithEmptyPathsAndShrinkKeepsOuterCapacity)
{
    RecordingAllocator recorder;
    {
        Polygon2D polygon(recorder.GetLabel());
        polygon.SetPathCount(3);
        ASSERT_EQ(polygon.m_Paths.size(), 3u);
        for (const Path& path : polygon.m_Paths)
            EXPECT_TRUE(path.empty());
        polygon.m_Paths[0].push_back(Vector2f(1, 1));
        polygon.m_Paths[2].push_back(Vector2f(2, 2));
        ExpectAllPathsUnder(polygon, recorder.GetLabel());
        EXPECT_EQ(recorder.GetLiveCount(), 3); // the outer block and two paths

        polygon.SetPathCount(1);
        ASSERT_EQ(polygon.m_Paths.size(), 1u);
        EXPECT_EQ(Points(polygon.m_Paths[0]), (std::vector<Vector2f>{{1, 1}}));
        EXPECT_EQ(recorder.GetLiveCount(), 2);

        polygon.SetPathCount(0);
        EXPECT_TRUE(polygon.m_Paths.empty());
        EXPECT_GE(polygon.m_Paths.capacity(), 3u);
        EXPECT_EQ(recorder.GetLiveCount(), 1); // only the outer block is left

        polygon.SetPathCount(-4);
        EXPECT_TRUE(polygon.m_Paths.empty());
    }
}

TEST(Polygon2D, SetPathReplacesOnePathOrReportsABadIndex)
{
    const Path square = MakePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Polygon2D polygon;
    polygon.SetPath(0, square);
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    EXPECT_EQ(Points(polygon.m_Paths[0]), Points(square));
    EXPECT_NE(polygon.m_Paths[0].data(), square.data());

    for (int index : {1, -1, 7})
    {
        LogCapture capture;
        polygon.SetPath(index, MakePath({{5, 5}}));
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << "index " << index;
        EXPECT_EQ(entries[0].message, "Failed setting path. Index is out of bounds.");
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_EQ(entries[0].file, "");
        EXPECT_EQ(entries[0].line, 27);
        ASSERT_EQ(polygon.m_Paths.size(), 1u);
        EXPECT_EQ(Points(polygon.m_Paths[0]), Points(square));
    }

    Polygon2D empty;
    LogCapture capture;
    empty.SetPath(-1, square);
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_TRUE(empty.m_Paths.empty());
}

TEST(Polygon2D, SetPathWithItsOwnPathKeepsItAndMovesItUnderTheOuterLabel)
{
    RecordingAllocator recorder;
    {
        Polygon2D polygon(recorder.GetLabel());
        polygon.SetPathCount(2);
        polygon.m_Paths[1] = MakePath({{3, 4}, {5, 6}});
        polygon.SetPath(1, polygon.m_Paths[1]);
        EXPECT_EQ(Points(polygon.m_Paths[1]), (std::vector<Vector2f>{{3, 4}, {5, 6}}));
        ExpectAllPathsUnder(polygon, recorder.GetLabel());

        polygon.SetPath(0, polygon.m_Paths[1]);
        EXPECT_EQ(Points(polygon.m_Paths[0]), Points(polygon.m_Paths[1]));
        EXPECT_NE(polygon.m_Paths[0].data(), polygon.m_Paths[1].data());
    }
}

TEST(Polygon2D, CopyFromIsDeepAndAnEmptySourceReleasesEverything)
{
    RecordingAllocator recorder;
    {
        Polygon2D source;
        source.SetPathCount(2);
        source.m_Paths[0] = MakePath({{1, 2}});
        source.m_Paths[1] = MakePath({{3, 4}, {5, 6}});

        Polygon2D copy(recorder.GetLabel());
        copy.SetPathCount(5);
        copy.m_Paths[4].push_back(Vector2f(7, 7));
        copy.CopyFrom(source);
        ASSERT_EQ(copy.m_Paths.size(), 2u);
        EXPECT_EQ(Points(copy.m_Paths[0]), Points(source.m_Paths[0]));
        EXPECT_EQ(Points(copy.m_Paths[1]), Points(source.m_Paths[1]));
        EXPECT_NE(copy.m_Paths[1].data(), source.m_Paths[1].data());
        ExpectAllPathsUnder(copy, recorder.GetLabel());

        copy.CopyFrom(copy);
        ASSERT_EQ(copy.m_Paths.size(), 2u);
        EXPECT_EQ(Points(copy.m_Paths[1]), Points(source.m_Paths[1]));

        copy.CopyFrom(Polygon2D());
        EXPECT_TRUE(copy.m_Paths.empty());
        EXPECT_EQ(copy.m_Paths.capacity(), 0u);
        EXPECT_EQ(recorder.GetLiveCount(), 0);
    }
}

TEST(Polygon2D, GenerateCircleRunsCounterClockwiseFromTheTop)
{
    Polygon2D polygon;
    polygon.SetPathCount(3);
    polygon.GenerateCircle(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    const std::vector<Vector2f> expected = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    ASSERT_EQ(polygon.m_Paths[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(polygon.m_Paths[0][i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(polygon.m_Paths[0][i].y, expected[i].y, 1e-6f) << i;
    }

    // Radii per axis and the centre; the angle is accumulated in single precision.
    polygon.GenerateCircle(5, Vector2f(2, 3), Vector2f(10, -1));
    ASSERT_EQ(polygon.m_Paths[0].size(), 5u);
    float angle = 0.0f;
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(polygon.m_Paths[0][i].x, 10.0f - std::sin(angle) * 2.0f) << i;
        EXPECT_FLOAT_EQ(polygon.m_Paths[0][i].y, -1.0f + std::cos(angle) * 3.0f) << i;
        angle += 6.2831855f / 5.0f;
    }
    EXPECT_EQ(polygon.m_Paths[0][0], Vector2f(10, 2));
}

TEST(Polygon2D, GenerateCircleWithoutSidesIsReportedAndChangesNothing)
{
    Polygon2D polygon;
    polygon.SetPath(0, MakePath({{1, 1}}));
    for (int sides : {0, -3})
    {
        LogCapture capture;
        polygon.GenerateCircle(sides, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_EQ(capture.Entries().size(), 1u);
        ASSERT_EQ(polygon.m_Paths.size(), 1u);
        EXPECT_EQ(Points(polygon.m_Paths[0]), (std::vector<Vector2f>{{1, 1}}));
    }
}

TEST(Polygon2D, ResetToUnitSquareAppendsCornersToTheFirstPath)
{
    const std::vector<Vector2f> corners = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    RecordingAllocator recorder;
    {
        Polygon2D fresh(recorder.GetLabel());
        fresh.ResetToUnitSquare();
        ASSERT_EQ(fresh.m_Paths.size(), 1u);
        EXPECT_EQ(Points(fresh.m_Paths[0]), corners);
        ExpectAllPathsUnder(fresh, recorder.GetLabel());
    }

    Polygon2D polygon;
    polygon.SetPathCount(2);
    polygon.m_Paths[0] = MakePath({{5, 5}, {6, 6}});
    polygon.m_Paths[1] = MakePath({{7, 7}});
    polygon.ResetToUnitSquare();
    ASSERT_EQ(polygon.m_Paths.size(), 1u);
    std::vector<Vector2f> expected = {{5, 5}, {6, 6}};
    expected.insert(expected.end(), corners.begin(), corners.end());
    EXPECT_EQ(Points(polygon.m_Paths[0]), expected);
}

TEST(Polygon2D, RemoveNonFinitePointsZeroesOnlyInfiniteAndNaNPoints)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Polygon2D polygon;
    polygon.SetPathCount(2);
    polygon.m_Paths[0] = MakePath({{nan, 3}, {2, inf}, {3.4e38f, 1}});
    polygon.m_Paths[1] = MakePath({{-inf, -inf}, {-0.0f, 1e-45f}, {4, -nan}});
    polygon.RemoveNonFinitePoints();
    EXPECT_EQ(Points(polygon.m_Paths[0]), (std::vector<Vector2f>{{0, 0}, {0, 0}, {3.4e38f, 1}}));
    EXPECT_EQ(Points(polygon.m_Paths[1]), (std::vector<Vector2f>{{0, 0}, {-0.0f, 1e-45f}, {0, 0}}));
    EXPECT_FALSE(std::signbit(polygon.m_Paths[1][0].x));
}

TEST(Polygon2D, FindNearestPointTakesTheFirstOfEqualCandidates)
{
    Polygon2D polygon;
    int path = -7, point = -7;
    float distance = -7.0f;
    EXPECT_FALSE(polygon.FindNearestPoint(Vector2f(0, 0), path, point, distance));
    polygon.SetPathCount(2);
    EXPECT_FALSE(polygon.FindNearestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(path, -7);
    EXPECT_EQ(point, -7);
    EXPECT_EQ(distance, -7.0f);

    polygon.m_Paths[0] = MakePath({{10, 0}, {3, 4}});
    polygon.m_Paths[1] = MakePath({{-3, -4}, {0, 6}, {4, 3}});
    ASSERT_TRUE(polygon.FindNearestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(path, 0);
    EXPECT_EQ(point, 1);
    EXPECT_FLOAT_EQ(distance, 5.0f);

    ASSERT_TRUE(polygon.FindNearestPoint(Vector2f(0, 5), path, point, distance));
    EXPECT_EQ(path, 1);
    EXPECT_EQ(point, 1);
    EXPECT_FLOAT_EQ(distance, 1.0f);
}

TEST(Polygon2D, FindNearestEdgeOverClosedAndOpenPaths)
{
    Polygon2D polygon;
    polygon.SetPathCount(1);
    polygon.m_Paths[0] = MakePath({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    int path = -1, index0 = -1, index1 = -1;
    float distance = 0.0f;
    // (-1, 2) lies beside the closing edge 3-0 only.
    ASSERT_TRUE(polygon.FindNearestEdge(Vector2f(-1, 2), path, index0, index1, distance, true));
    EXPECT_EQ(path, 0);
    EXPECT_EQ(index0, 3);
    EXPECT_EQ(index1, 0);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    ASSERT_TRUE(polygon.FindNearestEdge(Vector2f(-1, 2), path, index0, index1, distance, false));
    EXPECT_EQ(index0, 0);
    EXPECT_EQ(index1, 1);
    EXPECT_FLOAT_EQ(distance, std::sqrt(5.0f));
    // Equally near edges 0-1 and 1-2 at the corner: the first wins.
    ASSERT_TRUE(polygon.FindNearestEdge(Vector2f(5, -1), path, index0, index1, distance, true));
    EXPECT_EQ(index0, 0);
    EXPECT_EQ(index1, 1);

    Polygon2D single;
    single.SetPoints(std::vector<Vector2f>{{3, 4}}.data(), 1);
    path = index0 = index1 = -5;
    distance = -5.0f;
    EXPECT_FALSE(single.FindNearestEdge(Vector2f(0, 0), path, index0, index1, distance, false));
    EXPECT_EQ(path, -5);
    EXPECT_EQ(distance, -5.0f);
    ASSERT_TRUE(single.FindNearestEdge(Vector2f(0, 0), path, index0, index1, distance, true));
    EXPECT_EQ(index0, 0);
    EXPECT_EQ(index1, 0);
    EXPECT_FLOAT_EQ(distance, 5.0f);
}

TEST(Polygon2D, ClosestPointOnSegmentClampsToTheEnds)
{
    struct Case
    {
        Vector2f p, a, b, expected;
    };
    const Case cases[] = {
        {{2, 3}, {0, 0}, {4, 0}, {2, 0}},  // inside the segment
        {{-5, 1}, {0, 0}, {4, 0}, {0, 0}}, // before a
        {{9, -2}, {0, 0}, {4, 0}, {4, 0}}, // beyond b
        {{1, 1}, {2, 2}, {2, 2}, {2, 2}},  // a = b
        {{0, 3}, {-1, 1}, {1, 1}, {0, 1}}, // offset segment
        {{5, 5}, {0, 0}, {2, 2}, {2, 2}},  // beyond b on a diagonal
    };
    for (const Case& c : cases)
    {
        Vector2f out(-1, -1);
        ClosestPointOnSegment(out, c.p, c.a, c.b);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    }
}
} // namespace
