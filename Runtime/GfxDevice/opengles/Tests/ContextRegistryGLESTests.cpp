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
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"

namespace
{
// A second context sharing the first one's objects, and services that make either current.
struct SecondContext
{
    static inline SDL_GLContext contexts[2] = {};
    static inline int records[2] = {};

    static GLContext* Record(int index) { return reinterpret_cast<GLContext*>(&records[index]); }
    static SDL_GLContext ContextOf(GLContext* record)
    {
        return record == Record(1) ? contexts[1] : contexts[0];
    }

    static inline GLPlatformServices services = {};

    static void Install(const GLPlatformServices& base)
    {
        services = base;
        services.getMasterContext = []() { return Record(0); };
        services.makeContextCurrent = [](GLContext* context)
        { return SDL_GL_MakeCurrent(SDLGLPlatform::s_Installed->window, ContextOf(context)) == 0; };
        services.isContextCurrent = [](GLContext* context)
        { return SDL_GL_GetCurrentContext() == ContextOf(context); };
        SetGLPlatformServices(&services);
    }
};

class ContextRegistryTest : public GLContextTest<false>
{
protected:
    void SetUp() override
    {
        GLContextTest<false>::SetUp();
        if (HasFatalFailure())
            return;
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        SecondContext::contexts[0] = m_Platform.context;
        SecondContext::contexts[1] = SDL_GL_CreateContext(m_Platform.window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        ASSERT_NE(SecondContext::contexts[1], nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(m_Platform.window, m_Platform.context);
        SecondContext::Install(SDLGLPlatform::kServices);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
        m_Registry = m_Device->GetContextRegistry();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->SetActiveContext(SecondContext::Record(0));
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        if (SecondContext::contexts[1] != nullptr)
            SDL_GL_DeleteContext(SecondContext::contexts[1]);
        SecondContext::contexts[1] = nullptr;
        GLContextTest<false>::TearDown();
    }

    void Activate(int index) { m_Device->SetActiveContext(SecondContext::Record(index)); }
    RenderTargetManagerGLES& TargetsOf(int index)
    {
        return *m_Registry->Find(SecondContext::Record(index))->renderTargets;
    }
    void Bind(RenderSurface* color, RenderSurface* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        m_Device->SetRenderTargets(setup);
        m_Device->ApplyPendingRenderTarget();
    }
    static bool IsFramebuffer(GLuint name)
    {
        auto isFramebuffer =
            reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glIsFramebuffer"));
        return isFramebuffer(name) == GL_TRUE;
    }

    GfxDeviceGLES* m_Device = nullptr;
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
    EXPECT_EQ(SDL_GL_GetCurrentContext(), SecondContext::contexts[1]);
    // Whatever context is current selects the master record.
    EXPECT_EQ(m_Registry->MakeCurrent(m_Device->GetApi(), kAnyCurrentGLContext), master);
}

TEST_F(ContextRegistryTest, ASurfaceDestroyedUnderOneContextLeavesTheOthersAtOnceAndItsFramebuffersLater)
{
    RenderSurface* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
    RenderSurface* depth =
        m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, 2, 2, 0);
    Bind(color, depth);
    const GLuint framebufferOfMaster = TargetsOf(0).GetActiveFramebuffer().name;
    ASSERT_NE(framebufferOfMaster, 0u);
    const std::size_t cachedByMaster = TargetsOf(0).GetFramebufferCount();

    Activate(1);
    Bind(color, depth);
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
    Bind(color, m_Device->GetBackBufferDepthSurface());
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
