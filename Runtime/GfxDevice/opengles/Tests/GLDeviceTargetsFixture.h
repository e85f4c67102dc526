#pragma once
// Test helper for render targets, surfaces and their bindings: the OpenGL device initialised on a
// GL core context of kWidth x kHeight (SDL2's offscreen driver on Mesa's llvmpipe), the screen size
// told to the device as the screen manager does, helpers that make render surfaces, bind them and
// read pixels, depth and stencil back, and a counter of a few GL calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"

// Counts the calls of a few framebuffer, viewport, clear and binding entry points and passes them
// on; Install replaces them in the device's table, Uninstall puts the originals back.
struct FramebufferCallCounter
{
    static inline GLEntryPointTable original;
    static inline bool installed = false;
    static inline int bindFramebuffer = 0;
    static inline int viewport = 0;
    static inline int scissor = 0;
    static inline int invalidate = 0;
    static inline int clear = 0;
    static inline GLbitfield lastClearMask = 0;
    static inline int bindTexture = 0;
    static inline int bindSampler = 0;
    static inline int useProgram = 0;

    static void APIENTRY BindFramebuffer(GLenum target, GLuint name)
    {
        ++bindFramebuffer, original.glBindFramebuffer(target, name);
    }
    static void APIENTRY Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
    {
        ++viewport, original.glViewport(x, y, w, h);
    }
    static void APIENTRY Scissor(GLint x, GLint y, GLsizei w, GLsizei h)
    {
        ++scissor, original.glScissor(x, y, w, h);
    }
    static void APIENTRY Invalidate(GLenum target, GLsizei count, const GLenum* attachments)
    {
        ++invalidate, original.glInvalidateFramebuffer(target, count, attachments);
    }
    static void APIENTRY Clear(GLbitfield mask) { ++clear, lastClearMask = mask, original.glClear(mask); }
    static void APIENTRY BindTexture(GLenum target, GLuint name)
    {
        ++bindTexture, original.glBindTexture(target, name);
    }
    static void APIENTRY BindSampler(GLuint unit, GLuint name)
    {
        ++bindSampler, original.glBindSampler(unit, name);
    }
    static void APIENTRY UseProgram(GLuint program) { ++useProgram, original.glUseProgram(program); }

    static void Reset()
    {
        bindFramebuffer = viewport = scissor = invalidate = clear = bindTexture = bindSampler = useProgram =
            0;
        lastClearMask = 0;
    }
    static void Install(GLEntryPointTable& gl)
    {
        Uninstall(gl);
        original = gl;
        installed = true;
        Reset();
        gl.glBindFramebuffer = &BindFramebuffer;
        gl.glViewport = &Viewport;
        gl.glScissor = &Scissor;
        gl.glInvalidateFramebuffer = &Invalidate;
        gl.glClear = &Clear;
        gl.glBindTexture = &BindTexture;
        gl.glBindSampler = &BindSampler;
        gl.glUseProgram = &UseProgram;
    }
    static void Uninstall(GLEntryPointTable& gl)
    {
        if (installed)
            gl = original;
        installed = false;
    }
};

class GLDeviceTargetsTest : public GLContextTest<false>
{
protected:
    void SetUp() override
    {
        GLContextTest<false>::SetUp();
        if (HasFatalFailure())
            return;
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
        m_Device->GetFrameStats().SetScreenMemory(kWidth, kHeight, 4, 4, 4);
        Targets().UpdateDefaultSurfaceSize();
        m_SavedCaps = GetGraphicsCaps()->gles;
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            FramebufferCallCounter::Uninstall(Api().gl);
        for (RenderSurface* surface : m_Surfaces)
        {
            RenderSurfaceHandle handle(surface);
            m_Device->DestroyRenderSurface(handle);
        }
        GetGraphicsCaps()->gles = m_SavedCaps;
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        GLContextTest<false>::TearDown();
    }

    GLApi& Api() { return m_Device->GetApi(); }
    RenderTargetManagerGLES& Targets() { return *m_Device->GetRenderTargets(); }
    GraphicsCapsGLES& Caps() { return GetGraphicsCaps()->gles; }
    GLint Integer(GLenum name) { return Api().GetInteger(name); }

    // A 2D colour surface: of a render texture with a new TextureID, or of renderbuffers.
    RenderSurface* MakeColor(int width, int height, bool texture = true, int format = 0,
                             std::uint32_t flags = 0, int dimension = 2, int depth = 1)
    {
        const TextureID id = texture ? m_Device->CreateTextureID() : 0;
        RenderSurface* surface =
            m_Device->CreateRenderColorSurface(id, width, height, 1, depth, dimension, format, flags);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // Depth format 1 is 16-bit depth, 2 24-bit depth with 8-bit stencil.
    RenderSurface* MakeDepth(int width, int height, bool texture = true, int depthFormat = 2,
                             std::uint32_t flags = 0)
    {
        const TextureID id = texture ? m_Device->CreateTextureID() : 0;
        RenderSurface* surface =
            m_Device->CreateRenderDepthSurface(id, width, height, 1, 1, 2, depthFormat, flags);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // The surface was destroyed by the test.
    void Forget(RenderSurface* surface)
    {
        m_Surfaces.erase(std::remove(m_Surfaces.begin(), m_Surfaces.end(), surface), m_Surfaces.end());
    }
    void Bind(RenderSurface* color, RenderSurface* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        m_Device->SetRenderTargets(setup);
    }

    // RGBA bytes of the bound draw framebuffer, bottom row first.
    std::vector<std::uint8_t> ReadColor(int x, int y, int width, int height)
    {
        m_Device->ApplyPendingRenderTarget();
        Api().BindFramebuffer(kGLFramebufferRead, Api().GetBoundFramebuffer(kGLFramebufferDraw));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xCD);
        Api().ReadPixels(x, y, width, height, pixels.data());
        return pixels;
    }
    float ReadDepth(int x, int y)
    {
        m_Device->ApplyPendingRenderTarget();
        Api().BindFramebuffer(kGLFramebufferRead, Api().GetBoundFramebuffer(kGLFramebufferDraw));
        float depth = -1.0f;
        Api().gl.glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }
    int ReadStencil(int x, int y)
    {
        m_Device->ApplyPendingRenderTarget();
        Api().BindFramebuffer(kGLFramebufferRead, Api().GetBoundFramebuffer(kGLFramebufferDraw));
        std::uint8_t stencil = 0xCD;
        Api().gl.glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        return stencil;
    }
    // The GL texture behind a render texture's surface, 0 without one.
    GLuint TextureOf(const RenderSurface* surface)
    {
        const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(surface->textureID));
        return record != nullptr ? record->name : 0;
    }

    GfxDeviceGLES* m_Device = nullptr;
    std::vector<RenderSurface*> m_Surfaces;
    GraphicsCapsGLES m_SavedCaps;
};
