// Line geometry jobs: the strip vertex counts of the corner and cap settings in 64 bits, lines of
// both layouts sharing one chunk at the offsets the device places them, strips that face the
// camera, geometry kept while the camera state holds and rebuilt for other cameras, lines too small
// or too large skipped, and the jobs' references given back (the last one frees the block).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineGeometryJobs.h"
#include "Runtime/Renderers/LineParameters.h"

namespace
{
TEST(LineVertexCount, CornerAndCapSettings)
{
    struct Case
    {
        std::uint64_t positions;
        int corners, caps;
        bool loop;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {2, 4, 0, false, 4},
        {2, 4, 3, false, 24},
        {2, 0, 0, true, 6},
        // A loop emits its first point again, and each of its emitted points is a corner.
        {2, 2, 0, true, 18},
        {5, 3, 0, false, 10 + 18},
        {5, -3, -1, false, 10},
        {3, 0, 2, true, 8},
        // 64 bits: 3 * 10^9 points with 90 corner vertices needs more than 2^32 vertices.
        {3000000000ull, 90, 90, false, 6000000000ull + 180ull * 2999999998ull + 368},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.positions);
        EXPECT_EQ(CalculateLineVertexCount(c.positions, c.corners, c.caps, c.loop), c.expected);
    }
}

struct TestLine
{
    LinePositionsBlock* positions;
    LineParameters* parameters;
    LineRendererCameraCache cache;
    LineGeometrySource source;

    TestLine(std::vector<Vector3f> points, float width, bool lit)
    {
        positions = LinePositionsBlock::Create(kMemRenderer);
        for (const Vector3f& p : points)
            positions->positions.push_back(p);
        parameters = LineParameters::Create(kMemRenderer);
        parameters->widthMultiplier = width;
        parameters->generateLightingData = lit;
        source.positions = positions;
        source.parameters = parameters;
        source.useWorldSpace = true;
        source.loop = false;
        source.worldMatrix.SetIdentity();
        source.worldExtents = Vector3f(1, 1, 1);
        source.cache = &cache;
    }
    ~TestLine()
    {
        if (positions != nullptr)
            positions->Release();
        if (parameters != nullptr)
            parameters->Release();
    }
};

class LineGeometryJobsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps()->nativeQuadsAvailable = false;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3));
            m_OwnQueue = true;
        }
        m_Camera.worldToCamera.SetIdentity();
        m_Camera.worldToClip.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
        m_Camera.cullingMask = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        m_Device.GetGeometryJobs().FinishDynamicGeometryChunk(m_Device);
        m_Device.EndAllGeometryJobs();
        m_Device.DestroyDynamicGeometryBuffer();
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    // Waits for the jobs and draws the chunk: the bytes the jobs wrote.
    std::vector<std::uint8_t> DrawnBytes(DynamicGeometryChunk& chunk)
    {
        RecordingGeometryBuffer& buffer = m_Device.Geometry();
        buffer.draws.clear();
        buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
        return buffer.draws.empty() ? std::vector<std::uint8_t>() : buffer.draws.back().vertices;
    }
    static Vector3f PositionAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        Vector3f p;
        std::memcpy(&p, bytes.data() + offset, sizeof(p));
        return p;
    }

    RecordingGfxDevice m_Device;
    LineCameraState m_Camera;
    bool m_OwnQueue = false;
};

TEST_F(LineGeometryJobsTest, LinesOfBothLayoutsShareOneChunkAndFaceTheCamera)
{
    TestLine plain({{-1, 0, -5}, {1, 0, -5}}, 0.5f, false);
    TestLine lit({{0, -2, -10}, {0, 2, -10}}, 2.0f, true);
    LineGeometrySource* lines[] = {&plain.source, &lit.source};
    ASSERT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 2, m_Camera), 2u);

    EXPECT_EQ(plain.cache.byteOffset, 0u);
    EXPECT_EQ(lit.cache.byteOffset, 104u) << "96 bytes rounded up to whole 52-byte vertices";
    EXPECT_EQ(plain.cache.litLayout, 0);
    EXPECT_EQ(lit.cache.litLayout, 1);
    EXPECT_EQ(plain.cache.chunk.index, lit.cache.chunk.index);
    EXPECT_TRUE(m_Device.Geometry().IsChunkValid(plain.cache.chunk));
    EXPECT_EQ(plain.cache.cullingMask, 0xFFFFFFFFu);

    DynamicGeometryChunk chunk = plain.cache.chunk;
    const std::vector<std::uint8_t> bytes = DrawnBytes(chunk);
    ASSERT_GE(bytes.size(), 104u + 4 * 52u);
    // A horizontal line seen from the origin widens vertically, half its width each side.
    const Vector3f expectedPlain[4] = {{-1, -0.25f, -5}, {-1, 0.25f, -5}, {1, -0.25f, -5}, {1, 0.25f, -5}};
    for (int v = 0; v < 4; ++v)
    {
        const Vector3f p = PositionAt(bytes, v * 24);
        EXPECT_NEAR(Magnitude(p - expectedPlain[v]), 0.0f, 1e-5f) << "vertex " << v;
    }
    // A vertical line widens horizontally.
    for (int v = 0; v < 4; ++v)
    {
        const Vector3f p = PositionAt(bytes, 104 + v * 52);
        EXPECT_NEAR(std::fabs(p.x), 1.0f, 1e-5f) << "vertex " << v;
        EXPECT_NEAR(std::fabs(p.y), 2.0f, 1e-5f);
        EXPECT_NEAR(p.z, -10.0f, 1e-5f);
        // The lit layout's normal is the camera's Z axis in the world.
        Vector3f normal;
        std::memcpy(&normal, bytes.data() + 104 + v * 52 + 12, sizeof(normal));
        EXPECT_NEAR(Magnitude(normal - Vector3f(0, 0, 1)), 0.0f, 1e-6f);
    }
}

TEST_F(LineGeometryJobsTest, GeometryIsKeptForTheSameCameraAndRebuiltForAnother)
{
    TestLine line({{0, 0, -5}, {1, 1, -5}, {2, 0, -6}}, 1.0f, false);
    LineGeometrySource* lines[] = {&line.source};
    ASSERT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, m_Camera), 1u);
    EXPECT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, m_Camera), 0u) << "current geometry is kept";

    // Other cameras in the same frame, each built in jobs: the cache describes the latest.
    for (int camera = 1; camera <= 3; ++camera)
    {
        SCOPED_TRACE(camera);
        LineCameraState other = m_Camera;
        other.worldToCamera.SetTranslate(Vector3f(0.5f * camera, 0, 0));
        ASSERT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, other), 1u);
        EXPECT_EQ(line.cache.worldToCamera.Get(0, 3), 0.5f * camera);
        EXPECT_TRUE(m_Device.Geometry().IsChunkValid(line.cache.chunk));
    }
    LineCameraState masked = m_Camera;
    masked.worldToCamera.SetTranslate(Vector3f(1.5f, 0, 0));
    masked.cullingMask = 1;
    EXPECT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, masked), 1u) << "another culling mask";

    // A new frame invalidates every chunk.
    DynamicGeometryChunk chunk = line.cache.chunk;
    DrawnBytes(chunk);
    m_Device.AdvanceDynamicGeometryBufferFrame(AdvanceMainThreadGeometryFrame());
    EXPECT_FALSE(m_Device.Geometry().IsChunkValid(line.cache.chunk));
    EXPECT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, masked), 1u);
}

TEST_F(LineGeometryJobsTest, LinesTooSmallOrTooLargeGetNoJob)
{
    TestLine single({{0, 0, -5}}, 1.0f, false);
    // A million points with 90 corner vertices each: more than 2^32 bytes of vertices.
    TestLine huge({}, 1.0f, false);
    ASSERT_TRUE(huge.positions->positions.resize(1000000, Vector3f(0, 0, -5)));
    huge.parameters->numCornerVertices = 90;
    LineGeometrySource* lines[] = {&single.source, &huge.source};
    EXPECT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 2, m_Camera), 0u);
    EXPECT_EQ(single.cache.chunk.index, -1);
    EXPECT_EQ(huge.cache.chunk.index, -1);
    EXPECT_EQ(huge.positions->refCount.load(), 1) << "no reference taken for a skipped line";
    EXPECT_TRUE(m_Device.Geometry().events.empty()) << "no chunk taken";
}

TEST_F(LineGeometryJobsTest, JobsGiveTheirReferencesBackAndTheLastOneFrees)
{
    TestLine kept({{0, 0, -5}, {1, 0, -5}}, 1.0f, false);
    TestLine dropped({{0, 1, -5}, {1, 1, -5}}, 1.0f, false);
    LineGeometrySource* lines[] = {&kept.source, &dropped.source};
    ASSERT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 2, m_Camera), 2u);
    // The owner lets go while the jobs may still run: they hold the last references.
    dropped.positions->Release();
    dropped.parameters->Release();
    dropped.positions = nullptr;
    dropped.parameters = nullptr;
    DynamicGeometryChunk chunk = kept.cache.chunk;
    const std::vector<std::uint8_t> bytes = DrawnBytes(chunk);
    EXPECT_EQ(bytes.size(), 8u * 24u);
    EXPECT_EQ(kept.positions->refCount.load(), 1);
    EXPECT_EQ(kept.parameters->refCount.load(), 1);
}

TEST_F(LineGeometryJobsTest, AlignedLinesFaceTheirTransformsAxis)
{
    // Aligned to a transform turned to look along world X: the strip widens across Y, whatever
    // the camera does.
    TestLine line({{0, 0, 0}, {0, 0, 4}}, 2.0f, false);
    line.parameters->alignment = 1;
    line.source.worldMatrix.SetPositionAndBasis(Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0),
                                                Vector3f(1, 0, 0));
    LineGeometrySource* lines[] = {&line.source};
    ASSERT_EQ(PrepareLineGeometryForCamera(m_Device, lines, 1, m_Camera), 1u);
    DynamicGeometryChunk chunk = line.cache.chunk;
    const std::vector<std::uint8_t> bytes = DrawnBytes(chunk);
    ASSERT_EQ(bytes.size(), 4u * 24u);
    for (int v = 0; v < 4; ++v)
    {
        const Vector3f p = PositionAt(bytes, v * 24);
        EXPECT_NEAR(p.x, 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-5f) << "vertex " << v;
    }
}
} // namespace
