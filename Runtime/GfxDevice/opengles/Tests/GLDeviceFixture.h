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

    GfxDeviceGLES* m_Device = nullptr;
};
