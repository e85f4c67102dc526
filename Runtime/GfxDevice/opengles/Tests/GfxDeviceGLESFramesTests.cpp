// Frame-level slots of the OpenGL device on llvmpipe: a lost context through a fake restore hook,
// flushing and the stereo back buffers.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLContextRestore.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"

namespace
{
// What the fake platform answers, and how often it was asked.
struct FakeRestore
{
    static inline bool usable = true;
    static inline bool recreated = false;
    static inline int calls = 0;
    static bool Restore(bool& wasRecreated)
    {
        ++calls;
        wasRecreated = recreated;
        return usable;
    }
};

class GfxDeviceGLESFramesTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        FakeRestore::calls = 0;
        SetGLContextRestoreHook(&FakeRestore::Restore);
    }
    void TearDown() override
    {
        SetGLContextRestoreHook(nullptr);
        GLDeviceTest::TearDown();
    }

    GLint BoundVertexArray()
    {
        GLint name = -1;
        m_Device->GetApi().gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &name);
        return name;
    }
};

TEST_F(GfxDeviceGLESFramesTest, ALostContextComesBackAsThePlatformSays)
{
    const DeviceBlendState* opaque = m_Device->GetCurrentBlendState();
    GfxBlendState additive = {};
    additive.renderTargets[0].srcBlend = 1;
    additive.renderTargets[0].dstBlend = 1;
    additive.renderTargets[0].writeMask = 15;
    const DeviceBlendState* blend = m_Device->CreateBlendState(additive);
    const GLint vertexArray = BoundVertexArray();

    struct Case
    {
        bool usable;
        bool recreated;
        bool handled;
        bool newVertexArray;
    };
    const Case cases[] = {
        {false, false, false, false}, // the context cannot be used yet: the caller skips the frame
        {true, false, true, false},   // usable again as it was: the state is applied anew
        {true, true, true, true},     // a new context: its own vertex array and default framebuffer
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.usable << test.recreated);
        FakeRestore::usable = test.usable;
        FakeRestore::recreated = test.recreated;
        m_Device->SetBlendState(blend);
        const GLint before = BoundVertexArray();
        EXPECT_EQ(m_Device->HandleInvalidState(), test.handled);
        EXPECT_EQ(m_Device->GetCurrentBlendState() == blend, !test.handled)
            << "a handled loss puts the render states back to their defaults";
        EXPECT_EQ(BoundVertexArray() != before, test.newVertexArray);
    }
    EXPECT_EQ(FakeRestore::calls, 3);
    EXPECT_NE(BoundVertexArray(), vertexArray);
    EXPECT_EQ(m_Device->GetCurrentBlendState(), opaque);
}

// A device that counts how often its state is invalidated.
class InvalidationCountingDevice : public GfxDeviceGLES
{
public:
    void InvalidateState() override
    {
        ++invalidations;
        GfxDeviceGLES::InvalidateState();
    }
    int invalidations = 0;
};

using InvalidationCountTest = GLContextTest<false>;

TEST_F(InvalidationCountTest, ALostContextInvalidatesTheStateOnceWhetherRecreatedOrNot)
{
    SetShaderPropertyNameInterner(&InternTestName);
    auto* device = MOXEL_NEW(InvalidationCountingDevice, kMemGfxDevice);
    ASSERT_TRUE(device->Init(GLDefaultContextLevelForRenderer(kGfxRendererOpenGLCore)));
    SetGLContextRestoreHook(&FakeRestore::Restore);
    FakeRestore::usable = true;
    for (bool recreated : {false, true})
    {
        SCOPED_TRACE(recreated ? "recreated" : "restored");
        FakeRestore::recreated = recreated;
        device->invalidations = 0;
        EXPECT_TRUE(device->HandleInvalidState());
        EXPECT_EQ(device->invalidations, 1);
    }
    SetGLContextRestoreHook(nullptr);
    MOXEL_DELETE(device, kMemGfxDevice);
    SetShaderPropertyNameInterner(nullptr);
}

TEST_F(GfxDeviceGLESFramesTest, WithoutAHookTheContextIsNeverLost)
{
    SetGLContextRestoreHook(nullptr);
    const GLint vertexArray = BoundVertexArray();
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(BoundVertexArray(), vertexArray);
}

TEST_F(GfxDeviceGLESFramesTest, StereoEyesSelectTheirBackBuffers)
{
    // The window has no stereo buffers: GL refuses both, which is all a mono visual can show. The
    // calls are recorded on their way.
    static std::vector<GLenum> buffers;
    static PFNGLDRAWBUFFERPROC next = nullptr;
    buffers.clear();
    next = m_Device->GetApi().gl.glDrawBuffer;
    m_Device->GetApi().gl.glDrawBuffer = [](GLenum buffer)
    {
        buffers.push_back(buffer);
        next(buffer);
    };
    m_Device->SetStereoTarget(0);
    m_Device->SetStereoTarget(1);
    EXPECT_EQ(buffers, (std::vector<GLenum>{GL_BACK_LEFT, GL_BACK_RIGHT}));
    m_Device->GetApi().gl.glDrawBuffer = next;
    m_Device->GetApi().gl.glGetError();
}
} // namespace
