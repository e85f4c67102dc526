#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Geometry/Polygon2DTransfer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"

namespace
{
const MemLabelIdentifier kPolygonLabel = kMemPhysics;

// A collider-like owner that stores its polygon under the field "m_Points".
struct PolygonOwner
{
    Polygon2D polygon{kPolygonLabel};
    static const char* GetTypeString() { return "PolygonOwner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(polygon, "m_Points");
    }
};

// Paths {(1,2), (3,4), (5,6)} and {(7,8)}.
void FillTwoPaths(Polygon2D& polygon)
{
    const Vector2f first[] = {Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6)};
    polygon.SetPoints(first, 3);
    polygon.SetPathCount(2);
    Polygon2D::Path second(kMemTempAlloc);
    second.push_back(Vector2f(7, 8));
    polygon.SetPath(1, second);
}

TestBytes TwoPathBytes(bool bigEndian)
{
    FixtureBytes bytes(bigEndian);
    bytes.I32(2).I32(3).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).I32(1).F32(7).F32(8);
    return bytes.Bytes();
}

void ExpectTwoPaths(const Polygon2D& polygon)
{
    ASSERT_EQ(polygon.GetPathCount(), 2);
    ASSERT_EQ(polygon.m_Paths[0].size(), 3u);
    ASSERT_EQ(polygon.m_Paths[1].size(), 1u);
    EXPECT_EQ(polygon.m_Paths[0][2].x, 5.0f);
    EXPECT_EQ(polygon.m_Paths[0][2].y, 6.0f);
    EXPECT_EQ(polygon.m_Paths[1][0].x, 7.0f);
    EXPECT_EQ(polygon.m_Paths[1][0].y, 8.0f);
    for (const Polygon2D::Path& path : polygon.m_Paths)
        EXPECT_EQ(path.get_memory_label(), polygon.GetMemoryLabel());
}

TEST(Polygon2DTransferTest, PathsStreamAsNestedCountedArraysInBothByteOrders)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        PolygonOwner source;
        FillTwoPaths(source.polygon);
        const TestBytes written = bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(source, 8)
                                            : WriteToBytes<StreamWriteTransfer>(source, 8);
        EXPECT_EQ(written, TwoPathBytes(bigEndian));

        // The reader replaces whatever paths the polygon held, keeping the polygon's label.
        PolygonOwner read;
        const Vector2f stale[] = {Vector2f(9, 9), Vector2f(9, 9)};
        read.polygon.SetPoints(stale, 2);
        read.polygon.SetPathCount(4);
        const TestReadResult result = bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(read, written, 8)
                                                : ReadFromBytes<StreamReadTransfer>(read, written, 8);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, written.size());
        ExpectTwoPaths(read.polygon);
    }
}

TEST(Polygon2DTransferTest, TypeTreeNamesPathsOfVector2f)
{
    PolygonOwner owner;
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildTypeTree(owner, tree));
    const std::vector<std::string> lines = DescribeTree(tree);
    std::vector<std::string> shape;
    for (const std::string& line : lines)
        shape.push_back(line.substr(0, line.rfind(" v")));
    const std::vector<std::string> expected = {"0 Base : PolygonOwner",
                                               "1 m_Points : Polygon2D",
                                               "2 m_Paths : vector",
                                               "3 Array : Array",
                                               "4 size : int",
                                               "4 data : vector",
                                               "5 Array : Array",
                                               "6 size : int",
                                               "6 data : Vector2f",
                                               "7 x : float",
                                               "7 y : float"};
    EXPECT_EQ(shape, expected);
}

TEST(Polygon2DTransferTest, PathCountsBeyondTheStoredBytesAreRefused)
{
    // A path count that cannot be stored is refused before any storage is sized; one that fits
    // the bytes left but runs past them reads zeros after the report.
    const struct
    {
        std::int32_t count;
        size_t largestPathRead;
    } cases[] = {{-1, 0}, {0x7FFFFFFF, 0}, {3, 3}};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.count);
        FixtureBytes bytes(false);
        // One path whose count claims more points than the one stored.
        bytes.I32(1).I32(testCase.count).F32(1).F32(2);
        LogCapture log;
        PolygonOwner read;
        const TestReadResult result = ReadFromBytes<StreamReadTransfer>(read, bytes.Bytes(), 8);
        EXPECT_TRUE(result.outOfBounds);
        bool reported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            reported = reported || entry.message.find("corrupted") != std::string::npos;
        EXPECT_TRUE(reported);
        for (const Polygon2D::Path& path : read.polygon.m_Paths)
            EXPECT_LE(path.size(), testCase.largestPathRead);
    }
}
} // namespace
