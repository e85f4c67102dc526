// The asynchronous upload manager over a file reader held in memory and a clock the tests step:
// the staging ring, read order, time slices, the stop texture, failures, derived images and the
// guarded closing of files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Tests/FakeAsyncUploadReader.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint64_t kMB = std::uint64_t(1) << 20;

// Entries whose text is exactly message; console lines count by the log output.
int CountLogged(const LogCapture& log, const std::string& message)
{
    int count = 0;
    for (const std::string& entry : log.Messages())
        count += entry == message ? 1 : 0;
    if (count == 0 && log.Output().find(message) != std::string::npos)
        count = 1;
    return count;
}

struct RingStep
{
    bool allocate; // else release
    std::uint64_t size;
    long long expectedOffset; // of the block; -1 for none
    std::uint64_t readPos;
    std::uint64_t writePos;
};

TEST(AsyncUploadRingBufferTest, BlocksWrapAndComeBackInOrder)
{
    // Capacity 16: blocks fill from the front, wrap to 0 when the end is too short, and one byte
    // always separates the writer from the reader after a wrap.
    const RingStep steps[] = {
        {true, 6, 0, 0, 6},     {true, 6, 6, 0, 12},    {true, 6, -1, 0, 12}, // 4 left at the end, 0 at the front
        {false, 6, -1, 6, 12},  {true, 6, 0, 6, 6},                              // wraps: [0, 6) below the reader
        {true, 1, -1, 6, 6},                                                     // would touch the reader
        {false, 6, -1, 12, 6},  {true, 5, 6, 12, 11},   {true, 1, -1, 12, 11},   // [6, 11), the byte before 12 stays free
        {false, 6, -1, 6, 11},                                                   // past the wrap point: back at 0
        {false, 5, -1, 11, 11}, {true, 16, 0, 11, 16},                           // empty: the whole capacity
    };
    AsyncUploadRingBuffer ring(16);
    ASSERT_TRUE(ring.IsValid());
    std::uint8_t* base = ring.Allocate(0);
    ASSERT_NE(base, nullptr);
    int index = 0;
    for (const RingStep& step : steps)
    {
        SCOPED_TRACE(index++);
        if (step.allocate)
        {
            std::uint8_t* block = ring.Allocate(step.size);
            if (step.expectedOffset < 0)
                EXPECT_EQ(block, nullptr);
            else
                EXPECT_EQ(block, base + step.expectedOffset);
        }
        else
            ring.Release(step.size);
        EXPECT_EQ(ring.GetReadPosition(), step.readPos);
        EXPECT_EQ(ring.GetWritePosition(), step.writePos);
    }
}

class AsyncUploadManagerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        SetAsyncUploadManager(&m_Manager);
    }
    void TearDown() override
    {
        SetAsyncUploadManager(nullptr);
        TextureTest::TearDown();
    }

    // A 2-D RGBA32 request of width x height without mips, read from file at offset.
    AsyncUploadFence Queue(TextureID texture, const char* file, std::uint64_t offset, int width, int height,
                           int dimension = kTexDim2D, int format = kTexFormatRGBA32)
    {
        AsyncUploadRequest* request = m_Manager.AcquireRequest();
        request->textureID = texture;
        request->name = FormatString("texture %u", texture);
        request->streamPath = file;
        request->streamOffset = offset;
        request->width = width;
        request->height = height;
        request->format = format;
        request->imageDataSize = CalculateImageSize(width, height, static_cast<TextureFormat>(format));
        request->samplerWord = PackAsyncUploadSamplerWord(1, 1, dimension, 0, 1, 1, 1, 1);
        return m_Manager.QueueRequest(request);
    }

    // A file of size bytes, each its offset times 3.
    void AddFile(const char* name, std::uint64_t size)
    {
        std::vector<std::uint8_t>& bytes = m_Reader.files[name];
        bytes.resize(size);
        for (std::uint64_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 3);
    }
    std::vector<std::uint8_t> FileBytes(const char* name, std::uint64_t offset, std::uint64_t size)
    {
        const std::vector<std::uint8_t>& bytes = m_Reader.files[name];
        return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
    }

    void Step(int sliceMs = 2, int bufferMB = 1, TextureID stop = 0)
    {
        m_Manager.AsyncResourceUpload(*m_Device, sliceMs, bufferMB, stop);
    }

    FakeAsyncUploadReader m_Reader;
    SteppingClock m_Clock;
    AsyncUploadManager m_Manager{&m_Reader, &SteppingClock::Read, &m_Clock};
};

TEST_F(AsyncUploadManagerTest, IdleStepsKeepNoRingAndTheLastFinishedRequestFreesIt)
{
    Step();
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    AddFile("a.resS", 4096);
    const AsyncUploadFence fence = Queue(20, "a.resS", 64, 8, 8);
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(fence));
    Step(); // ring made, read issued (and finished at once)
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), kMB);
    EXPECT_TRUE(m_Device->uploads.empty());
    Step(); // uploaded
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].texture, 20u);
    EXPECT_EQ(m_Device->uploads[0].bytes, FileBytes("a.resS", 64, 256));
    EXPECT_EQ(m_Device->names[20], "texture 20");
    EXPECT_EQ(m_Device->samplers.count(20), 1u);
    EXPECT_EQ(m_Manager.GetRing(), nullptr) << "the step that finished the last request freed the ring";
    EXPECT_EQ(m_Manager.GetQueuedRequestCount(), 0);
}

TEST_F(AsyncUploadManagerTest, AnOversizeRequestWaitsThenTheRingGrowsToAPowerOfTwo)
{
    AddFile("big.resS", 3 * kMB);
    m_Reader.completeAtOnce = false;
    const AsyncUploadFence small = Queue(21, "big.resS", 0, 64, 64);        // 16 KB
    const AsyncUploadFence large = Queue(22, "big.resS", 0, 1024, 640);     // 2.5 MB
    Step();
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), kMB);
    EXPECT_EQ(m_Reader.requests.size(), 1u) << "the large one waits: it does not fit";
    // While the small read is in flight the ring keeps its size.
    Step();
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), kMB);
    m_Reader.CompleteOldest();
    Step(); // the small one uploads; nothing in flight, so the ring grows
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(small));
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 4 * kMB);
    EXPECT_EQ(m_Manager.GetBufferSize(), 1024u * 640u * 4u + 4u);
    ASSERT_EQ(m_Reader.requests.size(), 2u);
    m_Reader.CompleteOldest();
    Step();
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(large));
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_EQ(m_Device->uploads[1].bytes, FileBytes("big.resS", 0, 1024u * 640u * 4u));
}

TEST_F(AsyncUploadManagerTest, ASpentSliceUploadsNothingAndTheNextStepGoesOn)
{
    AddFile("a.resS", 4096);
    const AsyncUploadFence fence = Queue(23, "a.resS", 0, 4, 4);
    Step();
    m_Clock.step = 0.003; // every reading of the clock is 3 ms later: a 2 ms slice is spent at once
    Step();
    EXPECT_TRUE(m_Device->uploads.empty());
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(fence));
    m_Clock.step = 0.0;
    Step();
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    EXPECT_EQ(m_Device->uploads.size(), 1u);
}

TEST_F(AsyncUploadManagerTest, TheStopTextureEndsTheStepAfterItsUpload)
{
    AddFile("a.resS", 4096);
    const AsyncUploadFence first = Queue(24, "a.resS", 0, 4, 4);
    const AsyncUploadFence second = Queue(25, "a.resS", 64, 4, 4);
    Step();
    Step(100, 1, 24);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(first));
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(second));
    Step();
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(second));
}

TEST_F(AsyncUploadManagerTest, SyncWaitsForOneRequest)
{
    AddFile("a.resS", 4096);
    m_Reader.completeAtOnce = false;
    const AsyncUploadFence fence = Queue(26, "a.resS", 0, 4, 4);
    m_Manager.SyncAsyncResourceUpload(*m_Device, 26, fence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    EXPECT_GE(m_Reader.waits, 1);
    EXPECT_EQ(m_Device->uploads.size(), 1u);
    // The device's own entry reaches the same manager.
    const AsyncUploadFence other = Queue(27, "a.resS", 0, 4, 4);
    m_Device->SyncAsyncResourceUpload(27, other.request, other.counter, 1);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(other));
    EXPECT_EQ(m_Device->uploads.size(), 2u);
}

TEST_F(AsyncUploadManagerTest, AFailedReadFinishesWithoutUploadAndInItsTurn)
{
    AddFile("a.resS", 512 * 1024);
    const AsyncUploadFence waiting = Queue(28, "a.resS", 0, 256, 256); // 256 KB, read
    const AsyncUploadFence missing = Queue(29, "gone.resS", 0, 64, 64);
    Step();
    m_Clock.step = 0.003; // the first waits for the device while the failure is taken
    Step();
    EXPECT_EQ(m_Manager.GetRing()->GetReadPosition(), 0u) << "the failure must not release the block before it";
    m_Clock.step = 0.0;
    LogCapture log;
    Step(100);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(waiting));
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(missing));
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].bytes, FileBytes("a.resS", 0, 256u * 256u * 4u));
    EXPECT_TRUE(CountLogged(log, "async texture load: failed to load texture 29 from gone.resS\n"));
}

TEST_F(AsyncUploadManagerTest, FailuresOfTheUploadItselfAreReportedAndCounted)
{
    AddFile("a.resS", 4096);
    GetGraphicsCaps()->has3DTextures = false;
    GetGraphicsCaps()->has2DArrayTextures = false;
    const AsyncUploadFence volume = Queue(30, "a.resS", 0, 4, 4, kTexDim3D);
    const AsyncUploadFence array = Queue(31, "a.resS", 0, 4, 4, kTexDim2DArray);
    // No Crunch decoder is installed: the job fails and the crunched bytes never reach the device.
    const AsyncUploadFence crunched = Queue(32, "a.resS", 0, 4, 4, kTexDim2D, kTexFormatDXT5Crunched);
    LogCapture log;
    Step();
    Step(100);
    for (const AsyncUploadFence& fence : {volume, array, crunched})
        EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    EXPECT_TRUE(m_Device->uploads.empty());
    EXPECT_TRUE(m_Device->layeredUploads.empty());
    EXPECT_EQ(CountLogged(log, "AsyncResourceUpload failed."), 3);
    EXPECT_EQ(CountLogged(log, "DoDeCruncherJob failed."), 1);
}

TEST_F(AsyncUploadManagerTest, AnUnboundedRequestFailsInsteadOfGrowingTheRing)
{
    const AsyncUploadFence fence = Queue(33, "a.resS", 0, 16384, 16384, kTexDim2D, kTexFormatRGBAFloat); // 4 GB
    LogCapture log;
    Step();
    Step();
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    EXPECT_TRUE(m_Reader.requests.empty());
    EXPECT_LE(m_Manager.GetBufferSize(), kMB);
    EXPECT_TRUE(CountLogged(log, "async texture load: failed to load texture 33 from a.resS\n"));
}

TEST_F(AsyncUploadManagerTest, DerivedImagesAreScaledAndPaddedFromTheReadPixels)
{
    // A 3 x 2 RGBA32 image for a device that wants 4 x 2: scaled into the main texture, padded by
    // repeating the last column into the secondary one.
    const std::vector<std::uint8_t> pixels = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255,
                                              40, 0, 0, 255, 50, 0, 0, 255, 60, 0, 0, 255};
    m_Reader.files["d.resS"] = pixels;
    AsyncUploadRequest* request = m_Manager.AcquireRequest();
    request->textureID = 34;
    request->secondaryTextureID = 35;
    request->streamPath = "d.resS";
    request->width = 3;
    request->height = 2;
    request->format = kTexFormatRGBA32;
    request->imageDataSize = pixels.size();
    request->samplerWord = PackAsyncUploadSamplerWord(1, 1, kTexDim2D, 0, 1, 0, 0, 0);
    request->flags = kAsyncUploadDerivedImages | kAsyncUploadSecondaryTexture;
    for (AsyncUploadImageDesc* image : {&request->scaledImage, &request->paddedImage})
    {
        image->width = 4;
        image->height = 2;
        image->format = kTexFormatRGBA32;
        image->imageSize = 32;
        image->imageCount = 1;
        image->mipCount = 1;
    }
    const AsyncUploadFence fence = m_Manager.QueueRequest(request);
    Step();
    Step();
    ASSERT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_EQ(m_Device->uploads[0].texture, 34u);
    EXPECT_EQ(m_Device->uploads[0].width, 4);
    EXPECT_EQ(m_Device->uploads[0].bytes[0], 10);
    EXPECT_EQ(m_Device->uploads[0].bytes[3 * 4], 30) << "the scaled image ends at the source's last column";
    EXPECT_EQ(m_Device->uploads[1].texture, 35u);
    const std::vector<std::uint8_t> padded = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 30, 0, 0, 255,
                                              40, 0, 0, 255, 50, 0, 0, 255, 60, 0, 0, 255, 60, 0, 0, 255};
    EXPECT_EQ(m_Device->uploads[1].bytes, padded);
}

TEST_F(AsyncUploadManagerTest, FilesCloseOnlyWhenNoReadOfThemIsInFlight)
{
    AddFile("a.resS", 4096);
    m_Reader.completeAtOnce = false;
    Queue(36, "a.resS", 0, 4, 4);
    Step();
    LogCapture log;
    m_Manager.CloseFile("a.resS");
    m_Manager.CloseAllFiles();
    EXPECT_TRUE(m_Reader.closed.empty());
    EXPECT_TRUE(CountLogged(log, "AsyncUploadManager: Failed to close file a.resS. Ensure all async operations are "
                             "complete before unloading bundles."));
    EXPECT_TRUE(CountLogged(log, "AsyncUploadManager: Cannot close all files. Ensure all async operations are "
                             "complete before unloading bundles."));
    m_Manager.CloseFile("other.resS");
    m_Reader.CompleteOldest();
    Step();
    Step();
    m_Manager.CloseFile("a.resS");
    m_Manager.CloseAllFiles();
    EXPECT_EQ(m_Reader.closed, (std::vector<std::string>{"other.resS", "a.resS", "*"}));
}

TEST_F(AsyncUploadManagerTest, RecycledRequestsNeverHandOutACounterOfZero)
{
    AddFile("a.resS", 4096);
    AsyncUploadFence fence = Queue(37, "a.resS", 0, 4, 4);
    fence.request->completionCounter.store(-1);
    fence.counter = -1;
    Step();
    Step();
    ASSERT_TRUE(AsyncUploadManager::IsRequestDone(fence));
    AsyncUploadRequest* recycled = nullptr;
    std::vector<AsyncUploadRequest*> taken;
    for (int i = 0; i < 40 && recycled == nullptr; ++i)
    {
        AsyncUploadRequest* request = m_Manager.AcquireRequest();
        taken.push_back(request);
        if (request == fence.request)
            recycled = request;
    }
    ASSERT_NE(recycled, nullptr);
    EXPECT_EQ(recycled->completionCounter.load(), 1);
    EXPECT_TRUE(recycled->name.empty());
    EXPECT_EQ(recycled->readData, nullptr);
    for (AsyncUploadRequest* request : taken)
        m_Manager.ReleaseRequest(request);
}
} // namespace
