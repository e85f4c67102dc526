#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GeometryJobsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps()->nativeQuadsAvailable = false;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
            m_OwnQueue = true;
        }
    }
    void TearDown() override
    {
        m_Device.EndAllGeometryJobs();
        m_Device.DestroyDynamicGeometryBuffer();
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    RecordingGfxDevice m_Device;
    bool m_OwnQueue = false;
};

// A job that fills its destinations with a byte pattern, recording the thread it ran on.
std::mutex s_ThreadsLock;
std::set<std::thread::id> s_JobThreads;
void FillJob(void* data)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    if (output.vertices != nullptr)
        std::memset(output.vertices, 0xAB, output.vertexBytes);
    if (output.indices != nullptr)
        std::memset(output.indices, 0x11, output.indexBytes);
    std::lock_guard<std::mutex> lock(s_ThreadsLock);
    s_JobThreads.insert(std::this_thread::get_id());
}

TEST_F(GeometryJobsTest, JobsWriteTheMappedRangesAndEndingUnmapsThemOnce)
{
    GfxBuffer vertices(GfxBufferDesc{256, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 16});
    GfxBuffer indices(GfxBufferDesc{64, kGfxBufferTargetIndex, kGfxBufferUsageDynamic, 2});
    GeometryJobOutput outputs[3];
    GeometryJobRequest requests[3] = {
        {0x01000003u, &outputs[0], &vertices, 16, 32, &indices, 8, 12},
        {0x02000000u | 200u, &outputs[1], &vertices, 128, 64, nullptr, 0, 0}, // a record far out
        {5, &outputs[2], &vertices, 240, 32, nullptr, 0, 0},                   // beyond the buffer
    };
    m_Device.ScheduleGeometryJobs(&FillJob, requests, 3);
    EXPECT_EQ(outputs[2].vertices, nullptr) << "a range that cannot be mapped gives no destination";
    EXPECT_EQ(outputs[0].vertexBytes, 32u);

    m_Device.EndGeometryJob(0x01000003u);
    ASSERT_EQ(m_Device.unmapped.size(), 2u);
    EXPECT_EQ(m_Device.unmapped[0], std::make_pair(&vertices, std::size_t{32}));
    EXPECT_EQ(m_Device.unmapped[1], std::make_pair(&indices, std::size_t{12}));
    const std::vector<std::uint8_t>& vertexBytes = m_Device.bufferBytes[&vertices];
    EXPECT_EQ(vertexBytes[15], 0);
    EXPECT_EQ(vertexBytes[16], 0xAB);
    EXPECT_EQ(vertexBytes[47], 0xAB);
    EXPECT_EQ(vertexBytes[48], 0);
    EXPECT_EQ(m_Device.bufferBytes[&indices][8], 0x11);

    m_Device.EndGeometryJob(3);
    EXPECT_EQ(m_Device.unmapped.size(), 2u) << "an ended record ends once";
    m_Device.EndGeometryJob(77);
    m_Device.EndGeometryJob(0xFFFFFFu);
    EXPECT_EQ(m_Device.unmapped.size(), 2u) << "records never scheduled do nothing";
    m_Device.EndAllGeometryJobs();
    ASSERT_EQ(m_Device.unmapped.size(), 3u) << "the unmappable range is not unmapped";
    EXPECT_EQ(m_Device.unmapped[2], std::make_pair(&vertices, std::size_t{64}));
    EXPECT_EQ(vertexBytes[191], 0xAB);
    EXPECT_EQ(s_JobThreads.empty(), false);
}

// The job data of a dynamic schedule: its first field points to the descriptors.
struct DynamicJobs
{
    DynamicGeometryJobDesc* descs;
    std::atomic<int> ran{0};
    std::atomic<int> combined{0};
    std::atomic<int> wroteWithoutDestination{0};
};

void DynamicJob(void* data, unsigned index)
{
    DynamicJobs& jobs = *static_cast<DynamicJobs*>(data);
    const DynamicGeometryJobDesc& desc = jobs.descs[index];
    if (desc.vertices != nullptr)
        std::memset(desc.vertices, static_cast<int>(index + 1), std::size_t{desc.vertexCount} * desc.stride);
    if (desc.indices != nullptr)
        for (std::uint32_t i = 0; i < desc.indexCount; ++i)
            desc.indices[i] = static_cast<std::uint16_t>(100 * (index + 1) + i);
    if ((desc.vertexCount != 0 && desc.vertices == nullptr) || (desc.indexCount != 0 && desc.indices == nullptr))
        ++jobs.wroteWithoutDestination;
    ++jobs.ran;
}

void CombineJobs(void* data)
{
    ++static_cast<DynamicJobs*>(data)->combined;
}

TEST_F(GeometryJobsTest, DynamicJobsShareOneChunkAlignedForEveryStride)
{
    DynamicGeometryJobDesc descs[3] = {
        {nullptr, nullptr, 5, 6, 12},
        {nullptr, nullptr, 0, 3, 20}, // no vertices: no destination, and no alignment step
        {nullptr, nullptr, 3, 0, 16},
    };
    DynamicJobs jobs;
    jobs.descs = descs;
    DynamicGeometryChunk chunk;
    JobFence fence = m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &jobs, 3,
                                                          kPrimitiveTriangles, &chunk);
    SyncJobFence(fence);
    EXPECT_EQ(jobs.ran.load(), 3);
    EXPECT_EQ(jobs.combined.load(), 1);
    ASSERT_NE(chunk.vertices, nullptr);
    EXPECT_EQ(descs[0].vertices, chunk.vertices);
    EXPECT_EQ(descs[1].vertices, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(descs[2].vertices) - static_cast<std::uint8_t*>(chunk.vertices), 64)
        << "60 bytes rounded up to a whole 16-byte vertex";
    EXPECT_EQ(descs[0].indices, chunk.indices);
    EXPECT_EQ(descs[1].indices, chunk.indices + 6);
    EXPECT_EQ(descs[2].indices, nullptr);

    // The chunk is 3 vertices of 48 bytes and 9 indices; the next user of the buffer releases it.
    RecordingGeometryBuffer& buffer = m_Device.Geometry();
    EXPECT_TRUE(buffer.commits.empty());
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(buffer.commits.size(), 1u);
    EXPECT_EQ(buffer.commits[0].vertexCount, 3u);
    EXPECT_EQ(buffer.commits[0].indexCount, 9u);
    ASSERT_EQ(buffer.draws.size(), 1u);
    EXPECT_EQ(buffer.draws[0].stride, 48);
    EXPECT_EQ(buffer.draws[0].vertices[64], 3) << "the third job's bytes";
    EXPECT_EQ(buffer.draws[0].indices[6], 200);
}

TEST_F(GeometryJobsTest, TwoSchedulesInARowReleaseTheFirstChunkBeforeTheSecondIsTaken)
{
    DynamicGeometryJobDesc first[1] = {{nullptr, nullptr, 4, 6, 16}};
    DynamicGeometryJobDesc second[1] = {{nullptr, nullptr, 8, 0, 16}};
    DynamicJobs firstJobs;
    firstJobs.descs = first;
    DynamicJobs secondJobs;
    secondJobs.descs = second;
    DynamicGeometryChunk a;
    DynamicGeometryChunk b;
    m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &firstJobs, 1, kPrimitiveTriangles, &a);
    m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &secondJobs, 1, kPrimitiveTriangles,
                                         &b);
    EXPECT_EQ(firstJobs.ran.load(), 1) << "the first jobs were waited for";
    const std::vector<std::string>& events = m_Device.Geometry().events;
    const std::vector<std::string> expected = {"vertices " + std::to_string(a.index), "commit " + std::to_string(a.index),
                                               "vertices " + std::to_string(b.index)};
    EXPECT_EQ(events, expected);
    m_Device.Geometry().commits.clear();
    m_Device.GetGeometryJobs().FinishDynamicGeometryChunk(m_Device);
    ASSERT_EQ(m_Device.Geometry().commits.size(), 1u);
    EXPECT_EQ(m_Device.Geometry().commits[0].vertexCount, 8u);
}

TEST_F(GeometryJobsTest, NothingToWriteTakesNoChunk)
{
    DynamicGeometryJobDesc descs[2] = {{nullptr, nullptr, 0, 0, 12}, {nullptr, nullptr, 0, 0, 0}};
    DynamicJobs jobs;
    jobs.descs = descs;
    DynamicGeometryChunk chunk;
    JobFence fence =
        m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &jobs, 2, kPrimitiveTriangles, &chunk);
    SyncJobFence(fence);
    EXPECT_EQ(jobs.ran.load(), 2);
    EXPECT_EQ(chunk.index, -1);
    EXPECT_TRUE(m_Device.Geometry().events.empty());
}

TEST_F(GeometryJobsTest, StridesThatCannotShareAChunkAreRefused)
{
    struct Case
    {
        std::uint32_t strideA, strideB;
    } cases[] = {{0, 16}, {4093, 4091}};
    for (const Case& c : cases)
    {
        DynamicGeometryJobDesc descs[2] = {{nullptr, nullptr, 3, 3, c.strideA}, {nullptr, nullptr, 3, 0, c.strideB}};
        DynamicJobs jobs;
        jobs.descs = descs;
        DynamicGeometryChunk chunk;
        LogCapture log;
        JobFence fence = m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &jobs, 2,
                                                              kPrimitiveTriangles, &chunk);
        SyncJobFence(fence);
        EXPECT_EQ(log.Entries().size(), 1u) << c.strideA << " " << c.strideB;
        EXPECT_EQ(descs[0].vertices, nullptr);
        EXPECT_EQ(descs[1].vertices, nullptr);
        EXPECT_EQ(jobs.ran.load(), 2) << "the jobs run, and find nothing to write to";
        EXPECT_EQ(jobs.combined.load(), 1);
    }
}

TEST_F(GeometryJobsTest, AChunkOfAnEarlierFrameIsNotReleasedAgain)
{
    DynamicGeometryJobDesc descs[1] = {{nullptr, nullptr, 4, 0, 8}};
    DynamicJobs jobs;
    jobs.descs = descs;
    DynamicGeometryChunk chunk;
    m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &jobs, 1, kPrimitiveTriangles, &chunk);
    AdvanceMainThreadGeometryFrame();
    m_Device.GetGeometryJobs().FinishDynamicGeometryChunk(m_Device);
    EXPECT_EQ(jobs.ran.load(), 1);
    EXPECT_TRUE(m_Device.Geometry().commits.empty());
}

TEST_F(GeometryJobsTest, WithNativeGraphicsJobsAReleaseJobFollowsTheJobs)
{
    m_Device.nativeGraphicsJobs = true;
    DynamicGeometryJobDesc descs[2] = {{nullptr, nullptr, 4, 6, 8}, {nullptr, nullptr, 4, 6, 8}};
    DynamicJobs jobs;
    jobs.descs = descs;
    DynamicGeometryChunk chunk;
    m_Device.ScheduleDynamicGeometryJobs(&DynamicJob, &CombineJobs, nullptr, &jobs, 2, kPrimitiveTriangles, &chunk);
    // A second thread finishing at the same time counts the chunk once.
    std::thread other([&] { m_Device.GetGeometryJobs().FinishDynamicGeometryChunk(m_Device); });
    m_Device.GetGeometryJobs().FinishDynamicGeometryChunk(m_Device);
    other.join();
    EXPECT_EQ(jobs.ran.load(), 2);
    ASSERT_EQ(m_Device.Geometry().commits.size(), 1u);
    EXPECT_EQ(m_Device.Geometry().commits[0].vertexCount, 8u);
    EXPECT_EQ(m_Device.Geometry().commits[0].indexCount, 12u);
}
} // namespace
