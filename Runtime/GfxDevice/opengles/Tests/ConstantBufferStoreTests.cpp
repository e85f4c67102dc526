// The constant buffer store: keys, change detection, bounds, orphaning of buffers in flight, and a
// uniform block drawn from on llvmpipe.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/RealGLLayerFixture.h"

namespace
{
class ConstantBufferStoreTest : public RealGLLayerTest<false>
{
protected:
    GLBufferPool* m_Pool = nullptr;
    ConstantBufferStore* m_Store = nullptr;

    void SetUp() override
    {
        RealGLLayerTest<false>::SetUp();
        m_Pool = new GLBufferPool(m_Layer);
        m_Store = new ConstantBufferStore(m_Layer, *m_Pool);
    }
    void TearDown() override
    {
        delete m_Store;
        delete m_Pool;
        RealGLLayerTest<false>::TearDown();
    }
};

TEST_F(ConstantBufferStoreTest, BuffersAreKeptByIdentifierAndSizeWithoutWrapping)
{
    const int first = m_Store->AddOrUpdate(3, 64, nullptr);
    EXPECT_EQ(m_Store->AddOrUpdate(3, 64, nullptr), first);
    const int larger = m_Store->AddOrUpdate(3, 128, nullptr);
    EXPECT_NE(larger, first);
    // Sizes of 64 KiB and identifiers past 16 bits keep keys of their own.
    const int empty = m_Store->AddOrUpdate(3, 0, nullptr);
    const int block = m_Store->AddOrUpdate(3, 65536, nullptr);
    EXPECT_NE(block, empty);
    const int wideId = m_Store->AddOrUpdate(65539, 0, nullptr);
    const int small = m_Store->AddOrUpdate(3, 1, nullptr);
    EXPECT_NE(wideId, small);
    EXPECT_EQ(m_Store->GetCount(), 6);
    EXPECT_EQ(m_Store->FindIndex(3, 65536), block);
    EXPECT_EQ(m_Store->FindIndex(4, 64), -1);
    EXPECT_EQ(m_Store->GetEntry(block).data.size(), 65536u);
    // FindAndBind with -1 finds the buffer and keeps its binding point.
    EXPECT_EQ(m_Store->FindAndBind(3, 2, 64), first);
    EXPECT_EQ(m_Store->FindAndBind(3, -1, 64), first);
    EXPECT_EQ(m_Store->GetEntry(first).bindPoint, 2);
    m_Store->ResetBindPoints();
    EXPECT_EQ(m_Store->GetEntry(first).bindPoint, -1);
}

TEST_F(ConstantBufferStoreTest, OnlyChangedBytesInsideTheBufferMakeItDirty)
{
    const std::uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int index = m_Store->AddOrUpdate(1, 16, initial);
    EXPECT_TRUE(m_Store->GetEntry(index).dirty);
    m_Store->UploadAndBind();
    EXPECT_FALSE(m_Store->GetEntry(index).dirty);

    std::uint32_t same = 0;
    std::memcpy(&same, initial + 4, 4);
    m_Store->SetData(index, 4, &same, 4);
    EXPECT_FALSE(m_Store->GetEntry(index).dirty);
    m_Store->SetData(index, 0, initial, 16);
    EXPECT_FALSE(m_Store->GetEntry(index).dirty);

    struct Refused
    {
        const char* what;
        int index;
        int offset;
        int length;
    };
    const std::uint8_t changed[32] = {0xFF};
    const Refused refused[] = {{"index -1", -1, 0, 4},
                               {"index = count", 1, 0, 4},
                               {"past the end", index, 8, 16},
                               {"offset past the end", index, 17, 1},
                               {"negative offset", index, -4, 4}};
    for (const Refused& r : refused)
    {
        m_Store->SetData(r.index, r.offset, changed, r.length);
        EXPECT_FALSE(m_Store->GetEntry(index).dirty) << r.what;
    }
    EXPECT_EQ(std::memcmp(m_Store->GetEntry(index).data.data(), initial, 16), 0);

    std::uint8_t oneChanged[16];
    std::memcpy(oneChanged, initial, 16);
    oneChanged[9] = 99;
    m_Store->SetData(index, 0, oneChanged, 16);
    EXPECT_TRUE(m_Store->GetEntry(index).dirty);
    EXPECT_EQ(m_Store->GetEntry(index).data[9], 99);
}

TEST_F(ConstantBufferStoreTest, AUniformBlockIsDrawnFromItsBindingPointAndWrittenInPlaceOnceTheGPUIsDone)
{
    GLuint program = LinkProgram(
        "#version 410\nvoid main() {\n"
        "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
        "    gl_Position = vec4(p, 0.0, 1.0);\n}\n",
        "#version 420\nlayout(std140, binding = 5) uniform Colours { vec4 unused; vec4 colour; };\n"
        "out vec4 c;\nvoid main() { c = colour; }\n");
    ASSERT_NE(program, kInvalidGLName);
    const float colours[8] = {0, 0, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f};
    const int index = m_Store->AddOrUpdate(7, 32, colours);
    // A second buffer without a binding point is uploaded but never bound.
    const int unbound = m_Store->AddOrUpdate(8, 16, nullptr);
    EXPECT_EQ(m_Store->FindAndBind(7, 5, 32), index);

    GLuint renderbuffer = 0;
    ContextBoundHandle target = MakeColorTarget(4, 4, renderbuffer);
    m_Layer.SetCullMode(0);
    m_Layer.Disable(kGLCapDepthTest);
    m_Layer.UseProgram(program, false);
    m_Store->UploadAndBind();
    EXPECT_FALSE(m_Store->GetEntry(unbound).dirty);
    const GLuint bound = m_Store->GetEntry(index).gpuBuffer->GetName();
    EXPECT_EQ(m_Layer.GetBoundIndexedBuffer(kGLBufferUniform, 5), bound);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    m_Store->NoteFrameUse();
    EXPECT_FALSE(m_Store->GetEntry(unbound).gpuBuffer->IsInFlight());
    std::vector<std::uint8_t> pixels = ReadPixels(4, 4);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);

    // Finished work: once a presented frame's fence passed, the same buffer takes the new contents.
    m_Pool->AdvanceFrame();
    m_Layer.Submit(kGLSubmitFinish);
    m_Pool->AdvanceFrame();
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    m_Store->SetData(index, 16, blue, 16);
    m_Store->UploadAndBind();
    EXPECT_EQ(m_Store->GetEntry(index).gpuBuffer->GetName(), bound);
    m_Layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    pixels = ReadPixels(4, 4);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 255);
    m_Layer.DeleteProgram(program);
    m_Layer.DeleteFramebuffer(target, m_Context.defaultFramebuffer);
    m_Layer.DeleteRenderbuffer(renderbuffer);
}

TEST(ConstantBufferStoreInFlight, ABufferTheGPUMayStillReadIsReplacedNotOverwritten)
{
    // The scripted driver's fences never pass.
    FakeGLDriver driver;
    GraphicsCaps caps;
    CallLayerGLES layer;
    int level = kGLContextLevelCore45;
    ASSERT_TRUE(layer.Init(level, caps));
    ContextRecordGLES context;
    layer.ApplyDefaultState(context);
    GLBufferPool pool(layer);
    {
        ConstantBufferStore store(layer, pool);
        const int index = store.AddOrUpdate(1, 64, nullptr);
        store.FindAndBind(1, 0, 64);
        store.UploadAndBind();
        DataBufferGLES* first = store.GetEntry(index).gpuBuffer;
        store.NoteFrameUse();
        const std::uint32_t value = 5;
        store.SetData(index, 0, &value, 4);
        driver.StartRecording();
        store.UploadAndBind();
        DataBufferGLES* second = store.GetEntry(index).gpuBuffer;
        EXPECT_NE(second, first);
        EXPECT_NE(second->GetName(), first->GetName());
        EXPECT_EQ(pool.GetPendingCount(), 1u) << "the first waits for the GPU";
        EXPECT_EQ(pool.GetFreeCount(), 0u);
        // The new buffer got the data and took the binding point.
        EXPECT_EQ(driver.CallsOf("glBufferSubData").size(), 1u);
        const std::vector<FakeGLCall> bases = driver.CallsOf("glBindBufferBase");
        ASSERT_EQ(bases.size(), 1u);
        EXPECT_EQ(bases[0].args[2], second->GetName());
        // Nothing changed since: nothing is written, the binding stays.
        driver.StartRecording();
        store.UploadAndBind();
        EXPECT_TRUE(driver.CallsOf("glBufferSubData").empty());
        EXPECT_TRUE(driver.CallsOf("glBindBufferBase").empty());
    }
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetPendingCount(), 1u);
}
} // namespace
