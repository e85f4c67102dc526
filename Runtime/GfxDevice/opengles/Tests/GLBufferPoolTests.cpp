// The buffer pool on a real context: reuse by usage and size with half again as much slack, exact
// sizes for compute data, buffers in flight until the GPU finished their frame (fences, or four
// frames without them), trims of idle buffers after the frames their size gives, and no new GL
// buffer names in steady-state frames of a device.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"

namespace
{
// Counts the GL buffer names made.
struct GenBuffersCounter
{
    static inline GLEntryPointTable original;
    static inline int names = 0;
    static void APIENTRY GenBuffers(GLsizei count, GLuint* buffers)
    {
        names += count;
        original.glGenBuffers(count, buffers);
    }
    static void Install(GLEntryPointTable& gl)
    {
        original = gl;
        names = 0;
        gl.glGenBuffers = &GenBuffers;
    }
};

class GLBufferPoolTest : public RealGLLayerTest<false>
{
protected:
    void SetUp() override
    {
        RealGLLayerTest<false>::SetUp();
        m_Pool = new GLBufferPool(m_Layer);
    }
    void TearDown() override
    {
        delete m_Pool;
        RealGLLayerTest<false>::TearDown();
    }
    // Presents frames with the GPU done with each before the next.
    void PresentFinishedFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Layer.Submit(kGLSubmitFinish);
            m_Pool->AdvanceFrame();
        }
    }

    GLBufferPool* m_Pool = nullptr;
};

TEST_F(GLBufferPoolTest, FreeBuffersAreReusedByUsageWithHalfAgainAsManyBytes)
{
    struct Case
    {
        std::size_t freeSize;
        int freeUsage;
        std::size_t requested;
        int usage;
        bool reused;
        std::size_t newSize;
    };
    const Case cases[] = {
        {150, kGLBufferUsageDynamicVertex, 100, kGLBufferUsageDynamicVertex, true, 0},
        {151, kGLBufferUsageDynamicVertex, 100, kGLBufferUsageDynamicVertex, false, 100},
        {150, kGLBufferUsageStaticIndex, 100, kGLBufferUsageDynamicVertex, false, 100},
        {64, kGLBufferUsageConstants, 10, kGLBufferUsageConstants, true, 0},
        {128, kGLBufferUsageExactSize, 100, kGLBufferUsageExactSize, false, 100},
        {100, kGLBufferUsageExactSize, 100, kGLBufferUsageExactSize, true, 0},
        {99, kGLBufferUsageDynamicVertex, 100, kGLBufferUsageDynamicVertex, false, 100},
    };
    for (const Case& c : cases)
    {
        GLBufferPool pool(m_Layer);
        DataBufferGLES* free = pool.AcquireBuffer(c.freeSize, c.freeUsage);
        ASSERT_EQ(free->GetSize(), c.freeUsage == kGLBufferUsageExactSize
                                       ? c.freeSize
                                       : std::max<std::size_t>(c.freeSize, 64));
        pool.ReleaseBuffer(free);
        DataBufferGLES* acquired = pool.AcquireBuffer(c.requested, c.usage);
        EXPECT_EQ(acquired == free, c.reused) << c.freeSize << " for " << c.requested;
        if (!c.reused)
        {
            EXPECT_EQ(acquired->GetSize(), c.newSize);
        }
        pool.ReleaseBuffer(acquired);
    }
    // Small requests get the minimum size.
    DataBufferGLES* small = m_Pool->AcquireBuffer(10, kGLBufferUsageConstants);
    EXPECT_EQ(small->GetSize(), 64u);
    m_Pool->ReleaseBuffer(small);
}

TEST_F(GLBufferPoolTest, ABufferDrawnWithWaitsUntilTheGPUFinishedItsFrame)
{
    DataBufferGLES* buffer = m_Pool->AcquireBuffer(256, kGLBufferUsageDynamicVertex);
    buffer->StampFrameUse();
    EXPECT_TRUE(buffer->IsInFlight());
    m_Pool->ReleaseBuffer(buffer);
    EXPECT_EQ(m_Pool->GetPendingCount(), 1u);
    DataBufferGLES* other = m_Pool->AcquireBuffer(256, kGLBufferUsageDynamicVertex);
    EXPECT_NE(other, buffer) << "never handed out in flight";
    // The frame's fence is set when it is presented and seen passed at the next present.
    m_Pool->AdvanceFrame();
    EXPECT_EQ(m_Pool->GetPendingCount(), 1u);
    PresentFinishedFrames(1);
    EXPECT_EQ(m_Pool->GetPendingCount(), 0u);
    EXPECT_FALSE(buffer->IsInFlight());
    DataBufferGLES* again = m_Pool->AcquireBuffer(256, kGLBufferUsageDynamicVertex);
    EXPECT_EQ(again, buffer);
    m_Pool->ReleaseBuffer(again);
    m_Pool->ReleaseBuffer(other);
}

TEST_F(GLBufferPoolTest, WithoutFencesTheGPUIsTakenToTrailByFourFrames)
{
    m_Caps.gles.glHasFenceSync = false;
    DataBufferGLES* buffer = m_Pool->AcquireBuffer(256, kGLBufferUsageDynamicVertex);
    const std::uint32_t frame = m_Pool->GetCurrentFrame();
    buffer->StampFrameUse();
    m_Pool->ReleaseBuffer(buffer);
    for (int presented = 1; presented <= 4; ++presented)
    {
        m_Pool->AdvanceFrame();
        EXPECT_EQ(m_Pool->GetPendingCount(), presented < 4 ? 1u : 0u) << presented << " frames presented";
    }
    EXPECT_EQ(m_Pool->GetCompletedFrame(), frame);
}

TEST_F(GLBufferPoolTest, IdleBuffersAreTrimmedSoonerTheBiggerTheyAre)
{
    struct Case
    {
        std::size_t size;
        std::uint32_t idleFrames; // frames since the last draw at the trim that deletes it
    };
    for (const Case& c : {Case{3000000, 9}, Case{64, 59}})
    {
        GLBufferPool pool(m_Layer);
        // Drawn with at a frame right after a trim, so that the deleting trim is the first at or
        // after the idle frames.
        while (pool.GetCurrentFrame() % 10 != 1)
            pool.AdvanceFrame();
        DataBufferGLES* buffer = pool.AcquireBuffer(c.size, kGLBufferUsageStreamVertex);
        buffer->StampFrameUse();
        const std::uint32_t drawn = pool.GetCurrentFrame();
        pool.ReleaseBuffer(buffer);
        std::uint32_t deletedAt = 0;
        for (int i = 0; i < 80 && deletedAt == 0; ++i)
        {
            m_Layer.Submit(kGLSubmitFinish);
            pool.AdvanceFrame();
            if (pool.TotalSize() == 0)
                deletedAt = pool.GetCurrentFrame();
        }
        const std::uint32_t expected = (drawn + c.idleFrames + 9) / 10 * 10;
        EXPECT_EQ(deletedAt, expected) << c.size << " bytes";
    }
}

TEST_F(GLBufferPoolTest, SteadyStateFramesMakeNoNewBufferNames)
{
    ConstantBufferStore store(m_Layer, *m_Pool);
    const int index = store.AddOrUpdate(1, 256, nullptr);
    store.FindAndBind(1, 0, 256);
    GenBuffersCounter::Install(m_Layer.gl);
    int namesAfterWarmUp = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        const float value = static_cast<float>(frame);
        store.SetData(index, 0, &value, sizeof(value));
        store.UploadAndBind();
        store.NoteFrameUse();
        m_Pool->AdvanceFrame();
        if (frame == 9)
            namesAfterWarmUp = GenBuffersCounter::names;
    }
    EXPECT_GE(namesAfterWarmUp, 1) << "the frame in flight took a second buffer instead of waiting";
    EXPECT_EQ(GenBuffersCounter::names, namesAfterWarmUp);
    m_Layer.gl = GenBuffersCounter::original;
}
} // namespace
