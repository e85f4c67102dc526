#pragma once
// Test helpers for shader code that reads the current device: a fixture that makes a null device
// the main and current one (with the sub-program destruction installed), and property-name ids
// from a created table.

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderSubProgram.h"

namespace shadertest
{
// The id of a property name (the table is created first, as the runtime's start-up would).
inline int NameID(const char* text)
{
    InitPropertyNameTable();
    return PropertyNameToID(text);
}

class NullDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<NullGfxDevice>();
        SetGfxDevice(m_Device.get());
        // The runtime's start-up installs the destruction the device runs for sub-programs.
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
    }
    void TearDown() override
    {
        SetShaderSubProgramDestroy(nullptr);
        SetGfxDevice(nullptr);
        m_Device.reset();
    }
    std::unique_ptr<NullGfxDevice> m_Device;
};
} // namespace shadertest
