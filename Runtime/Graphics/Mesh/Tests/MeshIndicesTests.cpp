// Mesh indices and sub-meshes: setting ranges (later ranges move with their indices), their
// refusals, vertex ranges, the sub-mesh count, triangle lists of every topology and the counts.

#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<Vector3f> Positions(int count)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(Vector3f(static_cast<float>(i), static_cast<float>(2 * i), 0));
    return positions;
}

std::vector<std::uint16_t> RawIndices(const Mesh& mesh, int subMesh)
{
    const SubMesh& range = mesh.GetSubMesh(subMesh);
    const std::uint16_t* indices = mesh.GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr)
        return {};
    return std::vector<std::uint16_t>(indices, indices + range.indexCount);
}
} // namespace

TEST_F(MeshTest, SettingOneSubMeshMovesTheLaterRangesWithTheirIndices)
{
    Mesh* mesh = MakeMesh(Positions(12));
    mesh->SetSubMeshCount(3, false);
    const std::vector<std::uint16_t> first = {0, 1, 2, 3, 4, 5};
    const std::vector<std::uint16_t> second = {6, 7, 8};
    const std::vector<std::uint16_t> third = {9, 10, 11, 9, 11, 10};
    ASSERT_TRUE(mesh->SetIndices16(first.data(), 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(second.data(), 3, 1, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(third.data(), 6, 2, kMeshTopologyTriangles));
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 18u);

    struct Step
    {
        int subMesh;
        std::vector<std::uint16_t> indices;
        std::uint32_t thirdFirstByte;
    };
    const Step steps[] = {
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 30},
        {1, {}, 12},
        {0, {4, 5, 6}, 6},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.thirdFirstByte);
        ASSERT_TRUE(mesh->SetIndices16(step.indices.empty() ? nullptr : step.indices.data(),
                                       static_cast<int>(step.indices.size()), step.subMesh,
                                       kMeshTopologyTriangles));
        EXPECT_EQ(RawIndices(*mesh, step.subMesh), step.indices);
        EXPECT_EQ(mesh->GetSubMesh(2).firstByte, step.thirdFirstByte);
        EXPECT_EQ(RawIndices(*mesh, 2), third);
        std::uint32_t total = 0;
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(mesh->GetSubMesh(i).firstByte, 2 * total) << i;
            total += mesh->GetSubMesh(i).indexCount;
        }
        EXPECT_EQ(mesh->GetTotalIndexCount(), total);
    }
}

TEST_F(MeshTest, SetIndicesRefusesBadRequestsBeforeStoringAnything)
{
    Mesh* mesh = MakeMesh(Positions(4), {0, 1, 2});
    const std::vector<std::uint16_t> four = {0, 1, 2, 3};
    const std::vector<std::uint16_t> outside = {0, 1, 4};
    const std::vector<std::uint32_t> outside32 = {0, 1, 70000};
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        const char* message;
    };
    const Case cases[] = {
        {"null source",
         [&] { return mesh->SetIndices(nullptr, 3, 0, kMeshTopologyTriangles, kMeshIndicesAre16Bit); },
         "failed setting triangles. triangles is NULL"},
        {"sub-mesh out of range",
         [&] { return mesh->SetIndices16(four.data(), 3, 1, kMeshTopologyTriangles); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"not a multiple of 3", [&] { return mesh->SetIndices16(four.data(), 4, 0, kMeshTopologyTriangles); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"index outside the vertices",
         [&] { return mesh->SetIndices16(outside.data(), 3, 0, kMeshTopologyTriangles); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4"},
        {"32-bit index outside the vertices",
         [&] { return mesh->SetIndices32(outside32.data(), 3, 0, kMeshTopologyTriangles); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, mesh->GetInstanceID());
        EXPECT_EQ(RawIndices(*mesh, 0), (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(mesh->GetSubMesh(0).topology, kMeshTopologyTriangles);
    }
    // Quads take any count.
    EXPECT_TRUE(mesh->SetIndices16(four.data(), 4, 0, kMeshTopologyQuads));
}

TEST_F(MeshTest, IndexFlagsTruncateResizeAndDeriveRanges)
{
    std::vector<Vector3f> positions = Positions(12);
    Mesh* mesh = MakeMesh(positions);

    // 32-bit values keep their low 16 bits (the range check reads them whole).
    std::vector<Vector3f> big(5000, Vector3f(0, 0, 0));
    Mesh* wide = MakeMesh(big);
    const std::uint32_t values[] = {4464, 3, 1};
    ASSERT_TRUE(wide->SetIndices32(values, 3, 0, kMeshTopologyTriangles));
    EXPECT_EQ(RawIndices(*wide, 0), (std::vector<std::uint16_t>{4464, 3, 1}));
    const std::uint32_t truncated[] = {70000};
    ASSERT_TRUE(wide->SetIndices(truncated, 1, 0, kMeshTopologyPoints, kMeshIndicesResizeOnly));
    wide->SetIndexData(0, 1, truncated, kMeshTopologyPoints, 0);
    EXPECT_EQ(RawIndices(*wide, 0), (std::vector<std::uint16_t>{4464}));

    // Resize only: the grown range is zero and nothing is copied, a null source is accepted.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 0, kMeshTopologyTriangles, kMeshIndicesResizeOnly));
    EXPECT_EQ(RawIndices(*mesh, 0), std::vector<std::uint16_t>(6, 0));

    struct Case
    {
        const char* name;
        std::vector<std::uint16_t> indices;
        std::uint32_t flags;
        std::uint32_t firstVertex;
        std::uint32_t vertexCount;
    };
    const Case cases[] = {
        {"range from the indices", {7, 3, 9}, kMeshIndicesAre16Bit, 3, 7},
        {"five to nine", {5, 9, 7}, kMeshIndicesAre16Bit, 5, 5},
        {"empty", {}, kMeshIndicesAre16Bit, 0, 0},
        {"whole mesh", {7, 3, 9}, kMeshIndicesAre16Bit | kMeshIndicesDontDeriveRanges, 0, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mesh->SetIndices(c.indices.empty() ? nullptr : c.indices.data(),
                                     static_cast<std::uint32_t>(c.indices.size()), 0, kMeshTopologyTriangles,
                                     c.flags));
        EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, c.firstVertex);
        EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, c.vertexCount);
    }
}

TEST_F(MeshTest, SubMeshCountAppendsEmptyRangesAndCutsTheBuffer)
{
    Mesh* mesh = MakeMesh(Positions(6), {0, 1, 2, 3, 4, 5});
    mesh->SetSubMeshCount(3, true);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3u);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(mesh->GetSubMesh(i).firstByte, 12u);
        EXPECT_EQ(mesh->GetSubMesh(i).indexCount, 0u);
        EXPECT_EQ(mesh->GetSubMesh(i).topology, kMeshTopologyTriangles);
        EXPECT_EQ(mesh->GetSubMeshIndexPointer(i), nullptr);
    }
    const std::uint16_t more[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices16(more, 3, 2, kMeshTopologyTriangles));
    EXPECT_EQ(mesh->GetTotalIndexCount(), 9u);
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 6u);
    mesh->SetSubMeshCount(0, false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    EXPECT_EQ(mesh->GetPrimitiveCount(), 0);
}

TEST_F(MeshTest, TriangleListsOfEveryTopology)
{
    Mesh* mesh = MakeMesh(Positions(8));
    struct Case
    {
        const char* name;
        int topology;
        std::vector<std::uint16_t> indices;
        std::vector<std::uint32_t> triangles;
        std::int32_t primitives;
        std::uint32_t triangleCount;
        const char* error; // of GetTriangles; null: none
    };
    const Case cases[] = {
        {"triangles", kMeshTopologyTriangles, {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}, 2, 2, nullptr},
        {"quad", kMeshTopologyQuads, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}, 2, 0, nullptr},
        {"quads with a partial one", kMeshTopologyQuads, {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3}, 2, 0, nullptr},
        {"strip", kMeshTopologyTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, 2, 2, nullptr},
        {"strip with degenerate windows",
         kMeshTopologyTriangleStrip,
         {0, 1, 2, 2, 3, 4},
         {0, 1, 2, 3, 2, 4},
         4,
         2,
         nullptr},
        {"lines",
         kMeshTopologyLines,
         {0, 1, 2, 3},
         {},
         2,
         0,
         "Failed getting triangles. Submesh topology is lines or points."},
        {"line strip",
         kMeshTopologyLineStrip,
         {0, 1, 2},
         {},
         2,
         0,
         "Failed getting triangles. Submesh topology is lines or points."},
        {"points",
         kMeshTopologyPoints,
         {0, 1, 2},
         {},
         3,
         0,
         "Failed getting triangles. Submesh topology is lines or points."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mesh->SetIndices16(c.indices.data(), static_cast<int>(c.indices.size()), 0, c.topology));
        LogCapture log;
        dynamic_array<std::uint32_t> out(kMemTempAlloc);
        out.push_back(99);
        EXPECT_EQ(mesh->GetTriangles(out, 0), c.error == nullptr);
        EXPECT_EQ(ToVector(out), c.triangles);
        if (c.error != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
        EXPECT_EQ(mesh->GetPrimitiveCount(), c.primitives);
        EXPECT_EQ(mesh->GetTriangleCount(), c.triangleCount);
        EXPECT_EQ(mesh->GetTopologyMask(), 1u << c.topology);
        // Raw indices come back unchanged whatever the topology.
        mesh->GetIndices(out, 0);
        EXPECT_EQ(ToVector(out), std::vector<std::uint32_t>(c.indices.begin(), c.indices.end()));
    }
}

TEST_F(MeshTest, TrianglesAcrossSubMeshesAndTheirOutOfRangeQueries)
{
    Mesh* mesh = MakeMesh(Positions(6), {0, 1, 2});
    mesh->SetSubMeshCount(2, false);
    const std::uint16_t quad[] = {2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices16(quad, 4, 1, kMeshTopologyQuads));
    dynamic_array<std::uint32_t> all(kMemTempAlloc);
    mesh->GetAllTriangles(all);
    EXPECT_EQ(ToVector(all), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4, 2, 4, 5}));

    std::uint32_t triangle[3] = {7, 7, 7};
    ASSERT_TRUE(mesh->GetTriangle(2, triangle));
    EXPECT_EQ(triangle[0], 2u);
    EXPECT_EQ(triangle[2], 5u);
    triangle[0] = 7;
    EXPECT_FALSE(mesh->GetTriangle(3, triangle));
    EXPECT_EQ(triangle[0], 7u);

    LogCapture log;
    EXPECT_FALSE(mesh->GetTriangles(all, 2));
    mesh->GetIndices(all, 5);
    EXPECT_TRUE(all.empty());
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed getting triangles. Submesh index is out of bounds.");
    EXPECT_EQ(log.Entries()[1].message, "Failed getting indices. Submesh index is out of bounds.");
}

TEST_F(MeshTest, ClearLeavesOneEmptySubMeshWithOrWithoutTheVertexLayout)
{
    for (const bool keepLayout : {true, false})
    {
        SCOPED_TRACE(keepLayout);
        Mesh* mesh = MakeMesh(Positions(4), {0, 1, 2});
        const std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
        ASSERT_TRUE(mesh->SetNormals(normals.data(), 4));
        mesh->SetSubMeshCount(2, false);
        mesh->Clear(keepLayout);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetAvailableChannels(),
                  keepLayout ? (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) : 0u);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    }
}

TEST_F(MeshTest, InputsThatWouldOverrunTheBuffersAreRefused)
{
    Mesh* mesh = MakeMesh(Positions(3), {0, 1, 2});
    const std::uint16_t triangle[] = {0, 1, 2};
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        const char* message;
    };
    const Case cases[] = {
        {"negative index count", [&] { return mesh->SetIndices16(triangle, -3, 0, kMeshTopologyTriangles); },
         "Failed setting triangles. Negative index count or submesh index."},
        {"negative sub-mesh", [&] { return mesh->SetIndices16(triangle, 3, -1, kMeshTopologyTriangles); },
         "Failed setting triangles. Negative index count or submesh index."},
        {"byte offsets past 32 bits",
         [&]
         { return mesh->SetIndices(nullptr, 0x80000000u, 0, kMeshTopologyPoints, kMeshIndicesResizeOnly); },
         "Failed setting triangles. Too many indices."},
        {"positions missing", [&] { return mesh->SetVertices(nullptr, 3); },
         "Mesh.vertices: no positions given"},
        {"sub-mesh bounds out of range",
         [&]
         {
             mesh->SetSubMeshBounds(1, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
             return false;
         },
         "Failed setting submesh bounds. Submesh index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(RawIndices(*mesh, 0), (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
    }
}
