// Render-target binding on a real context: requests bind lazily, viewport and scissor reach GL only
// when they change, don't-care loads are invalidated or cleared once, clears read back the values
// GL's rounding gives, incomplete framebuffers are refused and destroying the requested target falls
// back to the back buffer. GL calls are counted by wrapping the device's entry points.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class RenderTargetBindingTest : public GLDeviceTargetsTest
{
protected:
    void Count() { FramebufferCallCounter::Install(Api().gl); }
    GLuint BoundDrawFramebuffer() { return static_cast<GLuint>(Integer(GL_DRAW_FRAMEBUFFER_BINDING)); }
    RectInt GLViewport()
    {
        GLint v[4] = {};
        Api().gl.glGetIntegerv(GL_VIEWPORT, v);
        return RectInt{v[0], v[1], v[2], v[3]};
    }
};

TEST_F(RenderTargetBindingTest, TwoRequestsAndOneDrawBindOnlyTheSecondTarget)
{
    RenderSurface* first = MakeColor(8, 8);
    RenderSurface* second = MakeColor(16, 4);
    RenderSurface* depth = MakeDepth(16, 8);
    // Framebuffers are made (and bound while they are) on the first request of each setup.
    Bind(first, depth);
    Bind(second, depth);
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    m_Device->ApplyPendingRenderTarget();
    Count();
    Bind(first, depth);
    Bind(second, depth);
    EXPECT_EQ(FramebufferCallCounter::bindFramebuffer, 0) << "nothing is bound before GL work needs it";
    m_Device->ApplyPendingRenderTarget();
    EXPECT_EQ(FramebufferCallCounter::bindFramebuffer, 1);
    EXPECT_EQ(BoundDrawFramebuffer(), Targets().GetRequestedFramebuffer().name);
    EXPECT_EQ(GLViewport(), (RectInt{0, 0, 16, 4})) << "the viewport of the new target";
    EXPECT_NE(Targets().GetRequestedFramebuffer().name, 0u);
    m_Device->ApplyPendingRenderTarget();
    EXPECT_EQ(FramebufferCallCounter::bindFramebuffer, 1) << "nothing pending any more";
}

TEST_F(RenderTargetBindingTest, ViewportAndScissorReachGLOnlyWhenTheyChange)
{
    RenderSurface* color = MakeColor(32, 32);
    Bind(color, MakeDepth(32, 32));
    Count();
    m_Device->SetViewport(RectInt{1, 2, 3, 4});
    EXPECT_EQ(FramebufferCallCounter::viewport, 0) << "pending: applied by the next rebind";
    m_Device->ApplyPendingRenderTarget();
    EXPECT_EQ(FramebufferCallCounter::viewport, 1);
    EXPECT_EQ(GLViewport(), (RectInt{1, 2, 3, 4}));
    m_Device->SetViewport(RectInt{5, 6, 7, 8});
    m_Device->SetViewport(RectInt{5, 6, 7, 8});
    EXPECT_EQ(FramebufferCallCounter::viewport, 2) << "the same viewport twice is sent once";

    // After the state is invalidated both rectangles and the binding reach GL again.
    m_Device->SetScissorRect(RectInt{0, 0, 9, 9});
    FramebufferCallCounter::Reset();
    m_Device->InvalidateState();
    m_Device->ApplyPendingRenderTarget();
    EXPECT_EQ(FramebufferCallCounter::viewport, 1);
    EXPECT_EQ(FramebufferCallCounter::scissor, 1);
    EXPECT_EQ(BoundDrawFramebuffer(), Targets().GetRequestedFramebuffer().name);
}

TEST_F(RenderTargetBindingTest, DontCareLoadsAreInvalidatedOrClearedOnceAtTheFirstBinding)
{
    struct Case
    {
        bool invalidates;
        int expectedInvalidates;
        int expectedClears;
    };
    for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}})
    {
        Caps().glAdrenoWorkaroundFlag = c.invalidates;
        Caps().glPowerVROrMaliFlag = !c.invalidates;
        RenderSurface* color = MakeColor(8, 8);
        RenderSurface* depth = MakeDepth(8, 8);
        color->loadAction = kSurfaceLoadActionDontCare;
        Count();
        Bind(color, depth);
        m_Device->ApplyPendingRenderTarget();
        EXPECT_EQ(FramebufferCallCounter::invalidate, c.expectedInvalidates);
        EXPECT_EQ(FramebufferCallCounter::clear, c.expectedClears);
        EXPECT_EQ(color->loadAction, kSurfaceLoadActionLoad) << "the action is consumed";
        Bind(MakeColor(8, 8), depth);
        Bind(color, depth);
        m_Device->ApplyPendingRenderTarget();
        EXPECT_EQ(FramebufferCallCounter::invalidate, c.expectedInvalidates) << "later bindings load it";
        EXPECT_EQ(FramebufferCallCounter::clear, c.expectedClears);
    }
}

TEST_F(RenderTargetBindingTest, AFullClearOfAPendingDontCareTargetIsOneClear)
{
    Caps().glPowerVROrMaliFlag = true;
    RenderSurface* color = MakeColor(8, 8);
    RenderSurface* depth = MakeDepth(8, 8);
    color->loadAction = kSurfaceLoadActionDontCare;
    depth->loadAction = kSurfaceLoadActionDontCare;
    Count();
    Bind(color, depth);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(FramebufferCallCounter::clear, 1);
    EXPECT_EQ(ReadColor(4, 4, 1, 1)[0], 255);
}

TEST_F(RenderTargetBindingTest, StencilIsClearedOnlyWhereTheDepthFormatHasIt)
{
    struct Case
    {
        int depthFormat;
        bool backBuffer;
        bool stencilCleared;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, false, true}, Case{0, true, true}})
    {
        if (c.backBuffer)
            Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        else
            Bind(MakeColor(8, 8), MakeDepth(8, 8, true, c.depthFormat));
        Count();
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ((FramebufferCallCounter::lastClearMask & GL_STENCIL_BUFFER_BIT) != 0, c.stencilCleared)
            << "depth format " << c.depthFormat;
        EXPECT_NE(FramebufferCallCounter::lastClearMask & GL_DEPTH_BUFFER_BIT, 0u);
    }
}

TEST_F(RenderTargetBindingTest, ClearedColourDepthAndStencilReadBackAsGLRoundsThem)
{
    RenderSurface* color = MakeColor(8, 8);
    RenderSurface* depth = MakeDepth(8, 8, true, 2);
    Bind(color, depth);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 0.1f), 0.5f, 0x5A);
    const std::vector<std::uint8_t> pixel = ReadColor(3, 3, 1, 1);
    // Unsigned normalized conversion rounds to nearest: 63.75, 127.5, 191.25 and 25.5.
    EXPECT_EQ(pixel, (std::vector<std::uint8_t>{64, 128, 191, 26}));
    EXPECT_NEAR(ReadDepth(3, 3), 0.5f, 1.0f / 16777215.0f);
    EXPECT_EQ(ReadStencil(3, 3), 0x5A);

    // A 16-bit depth surface keeps 16 bits: 0.3 becomes round(0.3 * 65535) / 65535.
    Bind(color, MakeDepth(8, 8, true, 1));
    m_Device->Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 0.3f, 0);
    EXPECT_FLOAT_EQ(ReadDepth(1, 1), std::round(0.3f * 65535.0f) / 65535.0f);
}

TEST_F(RenderTargetBindingTest, AnIncompleteFramebufferIsReportedAndNeverDrawnInto)
{
    // A colour surface that claims storage but has none leaves the framebuffer without attachments.
    RenderSurfaceGLES empty{};
    empty.width = 8;
    empty.height = 8;
    empty.samples = 1;
    empty.dimension = 2;
    empty.colorSurface = 1;
    LogCapture log;
    Bind(&empty, nullptr);
    EXPECT_EQ(Targets().GetRequestedFramebuffer().name, 0u) << "the window's framebuffer stands for it";
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported |= entry.message.find("incomplete") != std::string::npos;
    EXPECT_TRUE(reported);
    const std::size_t cached = Targets().GetFramebufferCount();
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    Bind(&empty, nullptr);
    EXPECT_EQ(Targets().GetFramebufferCount(), cached) << "checked once per cached framebuffer";
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(BoundDrawFramebuffer(), 0u);
    EXPECT_EQ(Api().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The setups forget the test's own record before it goes.
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    m_Device->ApplyPendingRenderTarget();
}

TEST_F(RenderTargetBindingTest, DestroyingTheRequestedTargetWarnsOnceAndDrawsGoToTheBackBuffer)
{
    RenderSurface* color = MakeColor(8, 4);
    RenderSurface* depth = MakeDepth(8, 4);
    Bind(color, depth);
    m_Device->ApplyPendingRenderTarget();
    const GLuint framebuffer = Targets().GetActiveFramebuffer().name;
    ASSERT_NE(framebuffer, 0u);
    LogCapture log;
    RenderSurfaceHandle handle(color);
    m_Device->DestroyRenderSurface(handle);
    Forget(color);
    int warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message ==
                    "RenderTexture warning: Destroying active render texture. Switching to main context.";
    EXPECT_EQ(warnings, 1);
    auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glIsFramebuffer"));
    EXPECT_FALSE(isFramebuffer(framebuffer)) << "its framebuffer is deleted";
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(BoundDrawFramebuffer(), 0u);
    EXPECT_EQ(GLViewport(), (RectInt{0, 0, kWidth, kHeight})) << "the full default viewport";
    EXPECT_EQ(ReadColor(kWidth - 1, kHeight - 1, 1, 1)[2], 255);
}

TEST_F(RenderTargetBindingTest, SetupsDifferingInFaceSliceOrMipGetTheirOwnFramebuffers)
{
    RenderSurface* cube = MakeColor(8, 8, true, 0, 0x2, 4, 1);
    RenderSurface* depth = MakeDepth(8, 8);
    std::vector<GLuint> framebuffers;
    for (int face = 0; face < 2; ++face)
    {
        for (int mip = 0; mip < 2; ++mip)
        {
            RenderTargetSetup setup;
            setup.color[0] = cube;
            setup.colorCount = 1;
            setup.depth = mip == 0 ? depth : nullptr;
            setup.cubemapFace = face;
            setup.mipLevel = mip;
            setup.depthSlice = 0;
            framebuffers.push_back(Targets().GetOrCreateFramebuffer(setup).name);
        }
    }
    std::sort(framebuffers.begin(), framebuffers.end());
    EXPECT_EQ(std::unique(framebuffers.begin(), framebuffers.end()), framebuffers.end());
    EXPECT_EQ(std::count(framebuffers.begin(), framebuffers.end(), 0u), 0);

    // A face is drawn into on its own: clearing face 1 leaves face 0 alone.
    RenderTargetSetup face1;
    face1.color[0] = cube;
    face1.colorCount = 1;
    face1.depth = depth;
    face1.cubemapFace = 1;
    m_Device->SetRenderTargets(face1);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    face1.cubemapFace = 0;
    m_Device->SetRenderTargets(face1);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    face1.cubemapFace = 1;
    m_Device->SetRenderTargets(face1);
    EXPECT_EQ(ReadColor(0, 0, 1, 1), (std::vector<std::uint8_t>{255, 255, 0, 255}));
}

TEST_F(RenderTargetBindingTest, DepthOnlyTargetsHaveNoColourAndADrawBufferOfNone)
{
    RenderSurfaceGLES noColor{};
    noColor.flags = kRenderSurfaceFailed;
    noColor.colorSurface = 1;
    RenderSurface* depth = MakeDepth(8, 8);
    RenderTargetSetup setup;
    setup.color[0] = &noColor;
    setup.colorCount = 1;
    setup.depth = depth;
    EXPECT_EQ(FramebufferKeyGLES::Of(setup).colorCount, 0u);
    m_Device->SetRenderTargets(setup);
    m_Device->Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 0.25f, 0);
    EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_NEAR(ReadDepth(2, 2), 0.25f, 1e-6f);
    // The setups forget the test's own record before it goes.
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    m_Device->ApplyPendingRenderTarget();
}
TEST_F(RenderTargetBindingTest, DiscardedContentsAreInvalidatedWhenTheTargetIsLeft)
{
    RenderSurface* color = MakeColor(8, 8);
    RenderSurface* depth = MakeDepth(8, 8);
    RenderSurface* other = MakeColor(8, 8);
    Bind(color, depth);
    m_Device->ApplyPendingRenderTarget();
    RenderSurfaceHandle handle(color);
    m_Device->DiscardContents(handle);
    EXPECT_EQ(color->storeAction, kSurfaceStoreActionDiscard) << "it is the requested target";
    RenderSurfaceHandle untargeted(other);
    m_Device->DiscardContents(untargeted);
    EXPECT_EQ(other->storeAction, kSurfaceStoreActionStore);
    Count();
    Bind(other, depth);
    EXPECT_EQ(FramebufferCallCounter::invalidate, 1);
    EXPECT_EQ(color->storeAction, kSurfaceStoreActionStore) << "the action is consumed";
    m_Device->ApplyPendingRenderTarget();
    Bind(color, depth);
    EXPECT_EQ(FramebufferCallCounter::invalidate, 1);
}

TEST_F(RenderTargetBindingTest, HandlingAnInvalidStateGivesTheBackBufferTheScreenSize)
{
    m_Device->GetFrameStats().SetScreenMemory(40, 20, 4, 4, 4);
    ASSERT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(Targets().GetDefaultColorSurface()->width, 40);
    EXPECT_EQ(Targets().GetDefaultDepthSurface()->height, 20);
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(GLViewport(), (RectInt{0, 0, 40, 20}));
}
// The screen manager's window size as the device asks for it.
struct FakeScreen
{
    static inline int width = 0;
    static inline int height = 0;
    static bool Size(int& w, int& h)
    {
        w = width;
        h = height;
        return true;
    }
};

TEST_F(RenderTargetBindingTest, TheBackBufferSizeFollowsTheScreenManagersWindowEachFrame)
{
    FakeScreen::width = 96;
    FakeScreen::height = 48;
    SetGfxScreenSizeQuery(&FakeScreen::Size);
    // A stale size in the statistics does not win over the window's.
    m_Device->GetFrameStats().SetScreenMemory(64, 64, 4, 4, 4);
    ASSERT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->width, 96);
    EXPECT_EQ(m_Device->GetBackBufferDepthSurface()->height, 48);
    // The window is resized: the next frame's back buffer has its new size.
    FakeScreen::width = 120;
    FakeScreen::height = 90;
    m_Device->BeginFrame();
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->width, 120);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->height, 90);
    EXPECT_EQ(m_Device->GetBackBufferDepthSurface()->width, 120);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(GLViewport(), (RectInt{0, 0, 120, 90}));
    m_Device->EndFrame();
    // Without a screen manager, the size the statistics were given.
    SetGfxScreenSizeQuery(nullptr);
    m_Device->BeginFrame();
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->width, 64);
    m_Device->EndFrame();
}

TEST_F(RenderTargetBindingTest, DestroyingTheInstalledBackBufferSurfacesGivesTheWindowBack)
{
    RenderSurface* color = MakeColor(16, 8, false);
    RenderSurface* depth = MakeDepth(16, 8, false);
    m_Device->SetBackBufferColorDepthSurface(color, depth);
    ASSERT_NE(m_Device->GetDefaultFramebuffer().name, 0u);
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    for (RenderSurface* surface : {color, depth})
    {
        RenderSurfaceHandle handle(surface);
        m_Device->DestroyRenderSurface(handle);
        Forget(surface);
    }
    EXPECT_EQ(m_Device->GetDefaultFramebuffer().name, 0u);
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(BoundDrawFramebuffer(), 0u);
    EXPECT_EQ(ReadColor(kWidth - 1, 0, 1, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Api().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
using RenderTargetBindingEmbeddedTest = GLContextTest<true>;

TEST_F(RenderTargetBindingEmbeddedTest, RenderTexturesAreClearedAndReadBackOnAnESContext)
{
    auto* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    ASSERT_NE(device, nullptr);
    RenderSurface* color = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, 2, 0, 0);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 4, 4, 1, 1, 2, 2, 0);
    ASSERT_EQ((color->flags | depth->flags) & kRenderSurfaceFailed, 0u);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 1.0f, 0);
    GLApi& api = device->GetApi();
    EXPECT_NE(api.GetBoundFramebuffer(kGLFramebufferDraw).name, 0u);
    api.BindFramebuffer(kGLFramebufferRead, api.GetBoundFramebuffer(kGLFramebufferDraw));
    std::uint8_t pixel[4] = {};
    api.ReadPixels(3, 3, 1, 1, pixel);
    EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 4), (std::vector<std::uint8_t>{255, 128, 64, 255}));
    EXPECT_EQ(api.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (RenderSurface* surface : {color, depth})
    {
        RenderSurfaceHandle handle(surface);
        device->DestroyRenderSurface(handle);
    }
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
