// The context registry on two real GL contexts that share objects (one SDL window, SDL2's
// offscreen driver on Mesa's llvmpipe): one record per context, the first one the master, surfaces
// destroyed under one context leaving the other's setups at once and its framebuffers when it is
// current again, lost vertex arrays made anew, and records removed safely.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"

namespace
{
// A second context sharing the first one's objects, and services that make either current; the
// first is the window platform's own.
struct SecondContext
{
    static inline SDL_GLContext context = nullptr;
    static inline int record = 0;
    static inline GLPlatformServices services = {};

    static GLContext* Record(int index)
    {
        return index == 0 ? SDLGLPlatform::s_Installed->Record() : reinterpret_cast<GLContext*>(&record);
    }
    static SDL_GLContext ContextOf(GLContext* which)
    {
        return which == Record(1) ? context : SDLGLPlatform::s_Installed->context;
    }
    static void Install()
    {
        services = SDLGLPlatform::kServices;
        services.makeContextCurrent = [](GLContext* which)
        { return SDL_GL_MakeCurrent(SDLGLPlatform::s_Installed->window, ContextOf(which)) == 0; };
        services.isContextCurrent = [](GLContext* which)
        { return SDL_GL_GetCurrentContext() == ContextOf(which); };
        SetGLPlatformServices(&services);
    }
};

class ContextRegistryTest : public GLDeviceTargetsTest
{
protected:
    void SetUp() override
    {
        GLDeviceTargetsTest::SetUp();
        if (HasFatalFailure())
            return;
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        SecondContext::context = SDL_GL_CreateContext(m_Platform.window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        ASSERT_NE(SecondContext::context, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(m_Platform.window, m_Platform.context);
        SecondContext::Install();
        m_Registry = m_Device->GetContextRegistry();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            Activate(0);
        if (SecondContext::context != nullptr)
            SDL_GL_DeleteContext(SecondContext::context);
        SecondContext::context = nullptr;
        GLDeviceTargetsTest::TearDown();
    }

    void Activate(int index) { m_Device->SetActiveContext(SecondContext::Record(index)); }
    RenderTargetManagerGLES& TargetsOf(int index)
    {
        return *m_Registry->Find(SecondContext::Record(index))->renderTargets;
    }
    void BindAndApply(RenderSurface* color, RenderSurface* depth)
    {
        Bind(color, depth);
        m_Device->ApplyPendingRenderTarget();
    }
    static bool IsFramebuffer(GLuint name)
    {
        auto isFramebuffer =
            reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glIsFramebuffer"));
        return isFramebuffer(name) == GL_TRUE;
    }

    ContextRegistryGLES* m_Registry = nullptr;
};

TEST_F(ContextRegistryTest, EachContextGetsOneRecordAndTheFirstIsTheMaster)
{
    EXPECT_EQ(m_Registry->GetRecordCount(), 1u);
    ContextRecordGLES* master = m_Registry->GetMasterRecord();
    ASSERT_NE(master, nullptr);
    Activate(0);
    EXPECT_EQ(m_Registry->GetRecordCount(), 1u) << "the same context twice is one record";
    Activate(1);
    EXPECT_EQ(m_Registry->GetRecordCount(), 2u);
    EXPECT_EQ(m_Registry->GetMasterRecord(), master);
    EXPECT_NE(m_Registry->GetCurrentRecord(), master);
    EXPECT_NE(m_Registry->GetCurrentRecord()->renderTargets, master->renderTargets);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), SecondContext::context);
    // Whatever context is current selects the master record.
    EXPECT_EQ(m_Registry->MakeCurrent(m_Device->GetApi(), kAnyCurrentGLContext), master);
}

TEST_F(ContextRegistryTest, ASurfaceDestroyedUnderOneContextLeavesTheOthersAtOnceAndItsFramebuffersLater)
{
    RenderSurface* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
    RenderSurface* depth =
        m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 2, 0);
    BindAndApply(color, depth);
    const GLuint framebufferOfMaster = TargetsOf(0).GetActiveFramebuffer().name;
    ASSERT_NE(framebufferOfMaster, 0u);
    const std::size_t cachedByMaster = TargetsOf(0).GetFramebufferCount();

    Activate(1);
    BindAndApply(color, depth);
    ASSERT_NE(TargetsOf(1).GetActiveFramebuffer().name, 0u);
    RenderSurfaceHandle handle(color);
    m_Device->DestroyRenderSurface(handle);

    EXPECT_EQ(TargetsOf(0).GetRequestedSetup().colorCount, 0)
        << "the master's setup forgot the surface at once";
    EXPECT_EQ(TargetsOf(0).GetFramebufferCount(), cachedByMaster) << "its framebuffer waits for its context";
    Activate(0);
    EXPECT_EQ(TargetsOf(0).GetFramebufferCount(), cachedByMaster - 1);
    EXPECT_FALSE(IsFramebuffer(framebufferOfMaster));
    EXPECT_EQ(TargetsOf(0).GetActiveFramebuffer().name, 0u) << "the master draws into its default target";

    RenderSurfaceHandle depthHandle(depth);
    m_Device->DestroyRenderSurface(depthHandle);
}

TEST_F(ContextRegistryTest, ALostDefaultVertexArrayIsMadeAgain)
{
    GLObjectHandle vertexArray = m_Registry->GetDefaultVertexArray();
    ASSERT_NE(vertexArray.name, 0u);
    EXPECT_EQ(m_Registry->GetDefaultVertexArray(), vertexArray);
    m_Device->GetApi().gl.glDeleteVertexArrays(1, &vertexArray.name);
    const GLObjectHandle fresh = m_Registry->GetDefaultVertexArray();
    EXPECT_NE(fresh.name, 0u);
    EXPECT_TRUE(m_Device->GetApi().IsVertexArray(fresh));
    EXPECT_EQ(m_Registry->GetDefaultVertexArray(), fresh) << "made once, then kept";
}

TEST_F(ContextRegistryTest, ResetAllLeavesOnlyTheDefaultFramebuffers)
{
    RenderSurface* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
    BindAndApply(color, m_Device->GetBackBufferDepthSurface());
    ASSERT_GT(TargetsOf(0).GetFramebufferCount(), 1u);
    m_Registry->ResetAll();
    EXPECT_EQ(m_Registry->GetCurrentRecord(), nullptr);
    EXPECT_EQ(TargetsOf(0).GetFramebufferCount(), 1u);
    Activate(0);
    RenderSurfaceHandle handle(color);
    m_Device->DestroyRenderSurface(handle);
}

TEST_F(ContextRegistryTest, DestroyingTheCurrentOrMasterContextLeavesNoDanglingRecord)
{
    Activate(1);
    m_Registry->DestroyContext(SecondContext::Record(1));
    EXPECT_EQ(m_Registry->GetCurrentRecord(), nullptr);
    EXPECT_EQ(m_Registry->GetRecordCount(), 1u);
    m_Registry->DestroyContext(SecondContext::Record(0));
    EXPECT_EQ(m_Registry->GetMasterRecord(), nullptr);
    EXPECT_EQ(m_Registry->GetRecordCount(), 0u);
    m_Registry->DestroyContext(SecondContext::Record(0));
    Activate(0);
    EXPECT_EQ(m_Registry->GetRecordCount(), 1u);
    EXPECT_NE(m_Registry->GetMasterRecord(), nullptr) << "a new first record becomes the master";
}
} // namespace
