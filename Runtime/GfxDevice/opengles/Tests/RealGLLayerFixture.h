#pragma once
// Test helper: a call layer over a real context on Mesa's llvmpipe (SDL2's offscreen driver over
// EGL): OpenGL 4.5 core, or OpenGL ES 3.2 for the embedded fixture. The layer is initialised and its
// state reset, and a few helpers build programs and read pixels back through it.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

template <bool Embedded>
class RealGLLayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(m_Platform.Create(16, 16, Embedded)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        ASSERT_EQ(SDL_GL_MakeCurrent(m_Platform.window, m_Platform.context), 0);
        int level = Embedded ? kGLContextLevelES31AEP : kGLContextLevelCore45;
        ASSERT_TRUE(m_Layer.Init(level, m_Caps));
        m_Layer.ApplyDefaultState(m_Context);
    }

    void TearDown() override
    {
        SDLGLPlatform::Uninstall();
        m_Platform.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A linked program of the two texts (each compiled and checked), 0xFFFFFFFF when a step failed.
    GLuint LinkProgram(const char* vertex, const char* fragment)
    {
        GLuint vs = m_Layer.CompileShader(kGLShaderVertex, vertex);
        GLuint fs = m_Layer.CompileShader(kGLShaderFragment, fragment);
        const bool compiled = m_Layer.CheckShader(vs) & m_Layer.CheckShader(fs);
        GLuint program = kInvalidGLName;
        if (compiled)
        {
            program = m_Layer.CreateProgram(vs, 0, 0, 0, fs);
            m_Layer.LinkProgram(program);
            m_Layer.CheckProgram(program);
        }
        m_Layer.DeleteShader(vs);
        m_Layer.DeleteShader(fs);
        return program;
    }

    // A framebuffer over a new RGBA8 renderbuffer of that size, bound for drawing and reading.
    ContextBoundHandle MakeColorTarget(int width, int height, GLuint& renderbuffer)
    {
        renderbuffer = m_Layer.CreateRenderbuffer(GL_RGBA8, width, height);
        ContextBoundHandle framebuffer = m_Layer.CreateFramebuffer(renderbuffer, 0, false);
        m_Layer.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        m_Layer.BindFramebuffer(kGLFramebufferRead, framebuffer);
        m_Layer.SetViewport(RectInt{0, 0, width, height});
        return framebuffer;
    }

    std::vector<std::uint8_t> ReadPixels(int width, int height)
    {
        std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xCD);
        m_Layer.ReadPixels(0, 0, width, height, pixels.data());
        return pixels;
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
    GraphicsCaps m_Caps;
    CallLayerGLES m_Layer;
    ContextRecordGLES m_Context;
};
