#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
int s_FactoryCalls = 0;
int s_LastFactoryType = 0;

GpuProgram* MakeProgram(int programType, const char*, CreateGpuProgramOutput&)
{
    ++s_FactoryCalls;
    s_LastFactoryType = programType;
    return MOXEL_NEW(GpuProgram, kMemGfxDevice);
}

class GpuProgramCreationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetCurrentGfxDevice();
        SetGfxDevice(&m_Device);
        SetGLSLGpuProgramFactory(&MakeProgram);
        SetVulkanGpuProgramFactory(&MakeProgram);
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedCaps[0] = caps.gles.glGpuProgramTypeCount;
        caps.gles.glGpuProgramTypes[0] = 5;
        caps.gles.glGpuProgramTypes[1] = 3;
        caps.gles.glGpuProgramTypeCount = 2;
        s_FactoryCalls = 0;
    }
    void TearDown() override
    {
        SetGLSLGpuProgramFactory(nullptr);
        SetVulkanGpuProgramFactory(nullptr);
        GetGraphicsCaps()->gles.glGpuProgramTypeCount = m_SavedCaps[0];
        SetGfxDevice(m_Previous);
    }

    // Makes a program of the type as a device without its own creation does, by the registered
    // device's renderer; returns whether one was made.
    bool Create(int programType)
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = CreateDeviceGpuProgram(programType, "void main() {}", output);
        const bool made = program != nullptr;
        m_Device.DestroyGpuProgram(program);
        return made;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    int m_SavedCaps[1] = {};
};

TEST_F(GpuProgramCreationTest, TheRendererDecidesWhichTypesBecomePrograms)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int type;
        bool made;
        bool skipped;
    } cases[] = {
        {kGfxRendererOpenGLCore, 5, true, false},  {kGfxRendererOpenGLCore, 3, true, false},
        {kGfxRendererOpenGLCore, 4, false, true},  {kGfxRendererOpenGLES3x, 5, true, false},
        {kGfxRendererOpenGLCore, 25, false, true}, {kGfxRendererVulkan, 25, true, false},
        {kGfxRendererVulkan, 5, false, true},      {kGfxRendererOpenGLCore, 12, false, true},
        {kGfxRendererOpenGLCore, 1, false, true},  {kGfxRendererVulkan, 24, false, true},
    };
    for (const Case& c : cases)
    {
        m_Device.SetRenderer(c.renderer);
        LogCapture log;
        EXPECT_EQ(Create(c.type), c.made) << c.renderer << " " << c.type;
        EXPECT_TRUE(log.Entries().empty()) << "known types are refused silently";
        EXPECT_EQ(ShouldSkipGpuProgramType(c.type), c.skipped) << c.renderer << " " << c.type;
    }
    EXPECT_EQ(s_FactoryCalls, 4);
}

TEST_F(GpuProgramCreationTest, AnUnknownTypeIsReported)
{
    m_Device.SetRenderer(kGfxRendererOpenGLCore);
    for (int type : {0, 26, -3})
    {
        LogCapture log;
        EXPECT_FALSE(Create(type));
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "GpuProgram creation error: shader program type is unrecognised. You might "
                                      "have a precompiled shader asset from an old Moxel version.");
        EXPECT_EQ(entries[0].mode, kLogModeWarning);
        EXPECT_FALSE(ShouldSkipGpuProgramType(type)) << "unknown types are tried, so that they are reported";
    }
}

TEST_F(GpuProgramCreationTest, TheNullDeviceAcceptsEveryType)
{
    m_Device.SetRenderer(kGfxRendererNull);
    for (int type = -1; type < 30; ++type)
        EXPECT_FALSE(ShouldSkipGpuProgramType(type)) << type;
}

TEST_F(GpuProgramCreationTest, WithoutAnInstalledFactoryNothingIsMade)
{
    m_Device.SetRenderer(kGfxRendererOpenGLCore);
    SetGLSLGpuProgramFactory(nullptr);
    EXPECT_FALSE(Create(5));
    EXPECT_EQ(s_FactoryCalls, 0);
}
} // namespace
