#pragma once
// Drawing fixture for shaders and materials applied for real on the Vulkan device over lavapipe,
// under the validation layer: the shader objects' fixture (persistent manager, classes, built-in
// resources) with the device made on a window of the suite's Xvfb server as the real and current
// device, its swap chain started, and a colour target of its own (kTargetWidth x kTargetHeight)
// bound, cleared and read back pixel by pixel through the device.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

namespace shadertest
{
class ShaderObjectsVKPixelTest : public GfxDeviceVKTestOver<ShaderTest>
{
protected:
    static constexpr int kTargetWidth = 64;
    static constexpr int kTargetHeight = 32;
    using Pixel = std::array<std::uint8_t, 4>;

    void SetUp() override
    {
        GfxDeviceVKTestOver<ShaderTest>::SetUp();
        if (HasFatalFailure())
            return;
        InitPropertyNameTable();
        SetShaderPropertyNameInterner(&PropertyNameToID);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
        ASSERT_TRUE(StartSwapChain());
        m_TargetTexture = m_Device->CreateTextureID();
        m_Target = m_Device->CreateRenderColorSurface(m_TargetTexture, kTargetWidth, kTargetHeight, 1, 1, kTexDim2D,
                                                      kRTFormatARGB32, 0);
        ASSERT_NE(m_Target, nullptr);
        ASSERT_EQ(m_Target->flags & kRenderSurfaceFailed, 0u);
        BindTarget();
        ClearTarget();
    }

    // The shaders' GPU programs go through the device: they are destroyed while it still exists.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            ProcessDeferredShaderWork();
            ReleaseErrorShaderData();
            dynamic_array<Object*> shaders(kMemTempAlloc);
            Object::FindObjectsOfType(TypeOf<Shader>(), shaders, true);
            for (Object* shader : shaders)
                DeleteObject(shader);
            m_Device->FinishRendering();
            if (m_Target != nullptr)
            {
                RenderSurfaceHandle handle(m_Target);
                m_Device->DestroyRenderSurface(handle);
            }
            m_Device->FinishRendering();
            SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
            // Sub-programs whose frame has not completed are released by the device's teardown,
            // through the destroy hook.
            DestroyDevice();
            SetShaderSubProgramDestroy(nullptr);
        }
        SetShaderPropertyNameInterner(nullptr);
        GfxDeviceVKTestOver<ShaderTest>::TearDown();
    }

    // The target bound as a render texture is made active on a device whose texture rows start at
    // the top: the projection inverted.
    void BindTarget()
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport({0, 0, kTargetWidth, kTargetHeight});
        m_Device->SetInvertProjectionMatrix(true);
    }

    void ClearTarget() { m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0); }

    // The target read back through the device, bottom row first as the device gives it.
    std::vector<Pixel> ReadTarget()
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kTargetWidth) * kTargetHeight * 4, 0xCD);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kTargetWidth, kTargetHeight, bytes.data()));
        std::vector<Pixel> pixels(static_cast<std::size_t>(kTargetWidth) * kTargetHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
        return pixels;
    }

    TextureID m_TargetTexture;
    RenderSurface* m_Target = nullptr;
};
} // namespace shadertest
