#pragma once
// Test helper for renderers drawn on the OpenGL device over llvmpipe: a renderer fixture (Base)
// with SDL's offscreen window, the device made current with MeshColorDrawTarget's program and
// target, the built-in shader names and a page allocator for render-node data. Suites free what
// they made on the device in ReleaseDeviceObjects, which runs while the device still exists.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshColorDrawTarget.h"
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"

namespace rendertest
{
template <class Base>
class RendererDrawGLTest : public Base
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_VideoStarted = true;
        ASSERT_TRUE(m_Platform.Create(kWidth, kHeight, false, 0, 0)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
        SetShaderPropertyNameInterner(&InternTestName);
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        m_Pages.Initialize("RendererDrawGLTest", kMemTempAlloc);
        // Blocks an upload hands the device come back through this, as the meshes' start installs it.
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
        m_Target.Create(*m_Device);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            ReleaseDeviceObjects();
            m_Target.Destroy();
            MOXEL_DELETE(m_Device, kMemGfxDevice);
        }
        m_Pages.ReleaseAll();
        SetSharedMeshDataRelease(nullptr);
        Base::TearDown();
        SetShaderPropertyNameInterner(nullptr);
        SDLGLPlatform::Uninstall();
        SetForcedGLContextLevel(0);
        m_Platform.Destroy();
        if (m_VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        CleanupBuiltinShaderParamNames();
    }

    virtual void ReleaseDeviceObjects() {}

    static std::size_t Covered(const std::vector<std::uint8_t>& pixels) { return meshdraw::Covered(pixels); }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
    bool m_VideoStarted = false;
    PageAllocator m_Pages;
    GfxDeviceGLES* m_Device = nullptr;
    MeshColorDrawTarget m_Target;
};
} // namespace rendertest
