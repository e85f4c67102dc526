// Cube maps sampled by direction on lavapipe, under the validation layer: a program of the test's
// own draws one pixel a probe, sampling the cube the Vulkan device uploaded along the direction of
// chosen texels of every face (TexelToDirection) on two levels, and each sample must be that texel
// of the cube's CPU copy (CubemapSamplingCases.h, as on llvmpipe). This ties the device's face
// order, row order and face orientation to what Vulkan itself looks up for a direction.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/GfxDevice/Tests/TestPropertySheet.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramData.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Graphics/Textures/Tests/CubemapSamplingCases.h"
#include "Shaders/CubeProbes.h"
#include "Shaders/FullScreenTriangle.h"
#include "Tests/Support/DriverLeakSuppressions.h"

// SDL's X11 video start keeps D-Bus blocks for the process, and the drivers theirs: not leaks of
// the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
using namespace cubesampling;

constexpr int kProbeCount = 30;
constexpr int kVulkanProgramType = 25;

class CubemapSamplingVKTest : public GfxDeviceVKTest
{
protected:
    void SetUp() override
    {
        GfxDeviceVKTest::SetUp();
        if (HasFatalFailure())
            return;
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        ASSERT_TRUE(StartSwapChain());
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        // Also installs the release through which the device gives back the blocks it uploads.
        ASSERT_TRUE(RegisterTexture2DFactory());
        ASSERT_TRUE(RegisterCubemapFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->FinishRendering();
            if (m_Cube != nullptr)
                DeleteObject(m_Cube);
            if (m_Program != nullptr)
                m_Device->DestroyGpuProgram(m_Program);
            if (m_Target != nullptr)
            {
                RenderSurfaceHandle handle(m_Target);
                m_Device->DestroyRenderSurface(handle);
            }
            m_Device->FinishRendering();
            DestroyEventManager();
            ObjectModuleCleanup();
            for (const ClassID id : {28, 89})
                AttachCoreClassFactory(id, nullptr, 0);
            SetSharedTextureDataRelease(nullptr);
            SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
        }
        GfxDeviceVKTest::TearDown();
    }

    // The probe program: the probes in a constant buffer at binding 0, the cube at binding 1.
    void MakeProgram()
    {
        m_Parameters = std::make_unique<GpuProgramParameters>();
        const int probes = m_Parameters->AddConstantBuffer("Probes", kProbeCount * 16, Code(0, 0, kFragmentUse),
                                                           kConstantBufferOrdinary);
        m_Parameters->AddValueParam("probes", 0, kProbeCount, kShaderParamFloat, 4, probes, nullptr);
        m_Parameters->AddTextureParam("cube", Code(0, 1, kFragmentUse), -1, kTexDimCube, nullptr);
        ASSERT_TRUE(m_Parameters->FinishSetup());
        const std::vector<std::uint8_t> data = MakeVulkanProgramData(
            {StageCode(kFullScreenTriangleSpirv), StageCode(kCubeProbesSpirv), {}, {}, {}});
        const std::int32_t slots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        CreateGpuProgramOutput output;
        output.sourceSize = data.size();
        output.storedParameters = m_Parameters.get();
        output.attributeSlots = slots;
        m_Program = m_Device->CreateGpuProgram(kVulkanProgramType, reinterpret_cast<const char*>(data.data()), output);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
    }

    // One pixel a probe: the cube sampled at its direction and level, read back as RGBA8.
    std::vector<std::uint8_t> Sample(const std::vector<CubeProbe>& probes)
    {
        std::vector<float> values;
        for (const CubeProbe& probe : probes)
        {
            const Vector3f direction = DirectionOf(probe);
            values.insert(values.end(), {direction.x, direction.y, direction.z, static_cast<float>(probe.level)});
        }
        TestSheet local;
        local.Add(kPropertyGroupVector, "probes", values.data(), static_cast<int>(probes.size()));
        local.AddTexture("cube", m_Cube->GetTextureID(), kTexDimCube);
        const TestSheet global;
        dynamic_array<std::uint8_t> blob(kMemDynamicArray);
        m_Parameters->PackParameters(local.View(), global.View(), m_Device->GetBuiltinParamValues(), blob, 0,
                                     nullptr, nullptr);

        m_TargetTexture = m_Device->CreateTextureID();
        m_Target = m_Device->CreateRenderColorSurface(m_TargetTexture, static_cast<int>(probes.size()), 1, 1, 1,
                                                      kTexDim2D, kRTFormatARGB32, 0);
        EXPECT_EQ(m_Target->flags & kRenderSurfaceFailed, 0u);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport({0, 0, static_cast<int>(probes.size()), 1});
        GfxDepthState depth = {};
        depth.depthWrite = 0;
        depth.depthFunc = 8; // always
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        GpuProgramState state;
        state.programs[kShaderStageVertex] = m_Program;
        state.parameters[kShaderStageVertex] = m_Parameters.get();
        state.values[kShaderStageVertex] = blob.data();
        state.valueSizes[kShaderStageVertex] = blob.size();
        m_Device->SetShadersThreadable(state, nullptr, nullptr);
        m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        return Capture(0, 0, static_cast<int>(probes.size()), 1);
    }

    TestPropertyNames m_Names;
    std::unique_ptr<GpuProgramParameters> m_Parameters;
    GpuProgram* m_Program = nullptr;
    Cubemap* m_Cube = nullptr;
    TextureID m_TargetTexture;
    RenderSurface* m_Target = nullptr;
};

TEST_F(CubemapSamplingVKTest, EachFaceSamplesBackAlongItsTexelDirections)
{
    m_Cube = static_cast<Cubemap*>(ProduceObject(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(m_Cube, nullptr);
    m_Cube->Reset();
    FillAndUpload(*m_Cube);
    ASSERT_FALSE(HasFatalFailure());
    MakeProgram();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<CubeProbe> probes = Probes();
    ASSERT_EQ(probes.size(), static_cast<std::size_t>(kProbeCount));
    ExpectSamplesAreTheTexels(*m_Cube, probes, Sample(probes));
}
} // namespace
