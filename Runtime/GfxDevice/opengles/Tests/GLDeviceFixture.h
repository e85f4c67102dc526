#pragma once
// Test helper: the OpenGL device over a real core context on llvmpipe (GLContextFixture.h), with
// the tests' property-name ids installed for program reflection.

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"

class GLDeviceTest : public GLContextTest<false>
{
protected:
    void SetUp() override
    {
        GLContextTest<false>::SetUp();
        if (HasFatalFailure())
            return;
        SetShaderPropertyNameInterner(&InternTestName);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            MOXEL_DELETE(m_Device, kMemGfxDevice);
        SetShaderPropertyNameInterner(nullptr);
        GLContextTest<false>::TearDown();
    }

    // The device's first clear binds the render target it was asked for (the window's); a colour
    // renderbuffer of the window's size is then bound for drawing and reading, so the draws that
    // follow go into it, with culling off.
    void BindOwnTarget(GLuint& renderbuffer, ContextBoundHandle& framebuffer)
    {
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        CallLayerGLES& layer = m_Device->GetApi();
        renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, kWidth, kHeight);
        framebuffer = layer.CreateFramebuffer(renderbuffer, 0, false);
        layer.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, framebuffer);
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    }
    void DeleteOwnTarget(GLuint& renderbuffer, ContextBoundHandle& framebuffer)
    {
        CallLayerGLES& layer = m_Device->GetApi();
        layer.DeleteFramebuffer(framebuffer, m_Device->GetDefaultFramebuffer());
        layer.DeleteRenderbuffer(renderbuffer);
    }

    GfxDeviceGLES* m_Device = nullptr;
};
