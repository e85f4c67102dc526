// Render jobs of ExecuteAsync on the threaded client: each job records through a job client of its
// own on a job thread, the worker replays the jobs' commands where the calling stream names them
// (in the order of the jobs, whatever order they finished in), and job clients are reused.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
class JobSettings : public GfxDeviceGameSettings
{
public:
    bool Exist() const override { return true; }
    dynamic_array<int> GetGraphicsAPIs() const override { return dynamic_array<int>(kMemTempAlloc); }
    bool GetGraphicsJobs() const override { return graphicsJobs; }
    void SetGraphicsJobs(bool enabled, int) override { graphicsJobs = enabled; }
    bool graphicsJobs = true;
};

struct RenderJob : GfxAsyncCommand
{
    int index = 0;
    GfxDevice* ranWith = nullptr;
    bool currentWasJobDevice = false;
    bool completed = false;
    void Complete() override { completed = true; }
};

constexpr int kJobs = 6;

void DrawJob(GfxAsyncCommand* command, void* userData)
{
    auto* job = static_cast<RenderJob*>(command);
    job->ranWith = job->device;
    job->currentWasJobDevice = GetCurrentThreadGfxDeviceOrNull() == job->device;
    // The first jobs finish last.
    std::this_thread::sleep_for(std::chrono::milliseconds((kJobs - job->index) * 3));
    job->device->SetViewport(RectInt{job->index, *static_cast<int*>(userData), 1, 1});
    job->device->SetScissorRect(RectInt{job->index, 0, 2, 2});
}

class GraphicsJobClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are made on first use, without a lock; device creation makes them on
        // the main thread before any job runs, and so does the test, as its devices are made
        // without it.
        ASSERT_NE(GetGraphicsCaps(), nullptr);
        SetGfxDeviceGameSettings(&m_Settings);
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3));
            m_OwnQueue = true;
        }
    }
    void TearDown() override
    {
        SetGfxDeviceGameSettings(nullptr);
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    // Runs the jobs between two viewports of the calling client; the trace's viewport lines.
    void RunJobs(GfxDevice& device, RenderJob (&jobs)[kJobs])
    {
        GfxAsyncCommand* data[kJobs];
        for (int i = 0; i < kJobs; ++i)
        {
            jobs[i] = RenderJob();
            jobs[i].index = i;
            data[i] = &jobs[i];
        }
        device.SetViewport(RectInt{100, 0, 1, 1});
        int marker = 7;
        device.ExecuteAsync(kJobs, &DrawJob, data, &marker, JobFence());
        device.SetViewport(RectInt{200, 0, 1, 1});
        device.SyncAsyncExecuteJobs();
        device.FinishRendering();
    }
    static std::vector<std::string> Viewports(GfxTrace& trace)
    {
        std::vector<std::string> lines;
        for (const std::string& line : trace.Lines())
            if (line.rfind("SetViewport", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    JobSettings m_Settings;
    bool m_OwnQueue = false;
};

TEST_F(GraphicsJobClientTest, JobsRecordThroughJobClientsAndReplayInTheOrderOfTheJobs)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kThreaded, trace);
    ASSERT_NE(device, nullptr);
    auto* client = device->AsDeviceClient();
    ASSERT_NE(client, nullptr);
    RenderJob jobs[kJobs];
    RunJobs(*device, jobs);
    for (const RenderJob& job : jobs)
    {
        ASSERT_NE(job.ranWith, nullptr);
        EXPECT_NE(job.ranWith, device) << "each job renders through a job client";
        EXPECT_TRUE(static_cast<GfxDeviceClient*>(job.ranWith)->IsJobClient());
        EXPECT_TRUE(job.currentWasJobDevice) << "the job client is the job thread's device";
        EXPECT_TRUE(job.completed);
        EXPECT_EQ(job.device, nullptr);
    }
    std::vector<std::string> expected = {"SetViewport 100 0 1 1"};
    for (int i = 0; i < kJobs; ++i)
    {
        // The job client starts from the caller's viewport.
        expected.push_back("SetViewport 100 0 1 1");
        expected.push_back("SetViewport " + std::to_string(i) + " 7 1 1");
    }
    // The caller's own state is sent again after the jobs.
    expected.push_back("SetViewport 100 0 1 1");
    expected.push_back("SetViewport 200 0 1 1");
    EXPECT_EQ(Viewports(trace), expected);
    EXPECT_TRUE(trace.NoneOn(GetCurrentThreadIdentity())) << "the worker replayed every job";
    EXPECT_EQ(CountGraphicsJobClients(*client, true), 0) << "every job client went back to the pool";
    const int made = CountGraphicsJobClients(*client, false);
    EXPECT_GE(made, 1);
    EXPECT_LE(made, kJobs);

    // A second batch takes its clients from the pool.
    RunJobs(*device, jobs);
    EXPECT_EQ(CountGraphicsJobClients(*client, false), made);
    EXPECT_EQ(CountGraphicsJobClients(*client, true), 0);
    EXPECT_TRUE(device->IsValidState());
    DestroyTracedDevice(device);
    EXPECT_EQ(CountGraphicsJobClients(*client, false), 0);
    EXPECT_EQ(GetClientWorkerChainAllocator().GetChunksInUse(), 0);
}

TEST_F(GraphicsJobClientTest, WithoutGraphicsJobsTheJobsRunOnTheCallingThreadWithTheClient)
{
    for (TracedDeviceMode mode : {kThreaded, kClientOnCallingThread})
    {
        m_Settings.graphicsJobs = mode == kClientOnCallingThread;
        GfxTrace trace;
        GfxDevice* device = MakeTracedDevice(mode, trace);
        ASSERT_NE(device, nullptr);
        RenderJob jobs[kJobs];
        RunJobs(*device, jobs);
        for (const RenderJob& job : jobs)
        {
            EXPECT_EQ(job.ranWith, device) << mode;
            EXPECT_TRUE(job.completed);
        }
        std::vector<std::string> expected = {"SetViewport 100 0 1 1"};
        for (int i = 0; i < kJobs; ++i)
            expected.push_back("SetViewport " + std::to_string(i) + " 7 1 1");
        expected.push_back("SetViewport 200 0 1 1");
        EXPECT_EQ(Viewports(trace), expected) << mode;
        EXPECT_EQ(CountGraphicsJobClients(*device->AsDeviceClient(), false), 0);
        DestroyTracedDevice(device);
    }
}
} // namespace
