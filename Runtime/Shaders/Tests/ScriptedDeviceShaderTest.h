#pragma once
// The shader objects' fixture over a scripted device of type Device (ScriptedProgramDevice.h): the
// device is the current one with the sub-program destruction installed, and the renderer runs the
// test variants' program type, for tests that build shaders whose passes make real programs.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ScriptedProgramDevice.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

namespace shadertest
{
template <class Device>
class ScriptedDeviceShaderTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedTypeCount = caps.gles.glGpuProgramTypeCount;
        m_SavedFirstType = caps.gles.glGpuProgramTypes[0];
        caps.gles.glGpuProgramTypeCount = 1;
        caps.gles.glGpuProgramTypes[0] = kTestGLSLProgramType;
        SetGfxDevice(&m_Device);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
    }
    void TearDown() override
    {
        ShaderTest::TearDown();
        SetShaderSubProgramDestroy(nullptr);
        SetGfxDevice(nullptr);
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.gles.glGpuProgramTypeCount = m_SavedTypeCount;
        caps.gles.glGpuProgramTypes[0] = m_SavedFirstType;
    }

    Device m_Device;

private:
    int m_SavedTypeCount = 0;
    int m_SavedFirstType = 0;
};
} // namespace shadertest
