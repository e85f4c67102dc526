#pragma once
// Test helper: a fixture that runs each test in a threading mode over a trace device, with the
// device current on the test thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"

class TracedDeviceTest : public testing::TestWithParam<TracedDeviceMode>
{
protected:
    void SetUp() override
    {
        m_Device = MakeTracedDevice(GetParam(), m_Trace);
        ASSERT_NE(m_Device, nullptr);
        SetCurrentThreadGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        DestroyTracedDevice(m_Device);
    }
    // The calls that reached the device, once the worker has run everything written.
    std::vector<std::string> Calls()
    {
        m_Device->FinishRendering();
        std::vector<std::string> lines = m_Trace.Lines();
        lines.erase(std::remove(lines.begin(), lines.end(), "FinishRendering"), lines.end());
        return lines;
    }

    GfxTrace m_Trace;
    GfxDevice* m_Device = nullptr;
};
