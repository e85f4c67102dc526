// Run-time passes: light mode and flags from the tags, support by kind, stage programs and the
// blend operations the device offers, and sharing through the reference count.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/NullDeviceFixture.h"

namespace
{
// The null device keeps one object per distinct description, as a real device does, so the blend
// operations of a pass can be read back.
class DescribingDevice : public NullGfxDevice
{
public:
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        return GfxDevice::CreateBlendState(state);
    }
};

class ShaderPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
        m_SavedCaps = *GetGraphicsCaps();
    }
    void TearDown() override
    {
        *GetGraphicsCaps() = m_SavedCaps;
        SetShaderSubProgramDestroy(nullptr);
        SetGfxDevice(nullptr);
    }
    static Program* ProgramWithVariant(int stage)
    {
        Program* program = Program::Create(kMemShader, 1, stage);
        dynamic_array<std::uint8_t> code(kMemShader);
        code.push_back('x');
        program->AddSubProgram(
            MOXEL_NEW(ShaderSubProgram, kMemShader, "Test/Pass", 6, code, ShaderKeywordSet()));
        return program;
    }
    static void GiveProgram(ShaderPass& pass, int stage)
    {
        Program* program = ProgramWithVariant(stage);
        pass.GetState().SetProgram(stage, program);
        program->Release();
    }

    DescribingDevice m_Device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(ShaderPassTest, TagsGiveTheLightModeAndFlags)
{
    struct Case
    {
        const char* lightMode;
        const char* requireOptions;
        const char* passFlags;
        int expectedLightMode;
        std::int32_t expectedFlags;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, 0},
        {"ForwardBase", "softvegetation", nullptr, 4, kPassFlagSoftVegetation},
        {"ShadowCaster", nullptr, "OnlyDirectional", 8, kPassFlagOnlyDirectional},
        {"SomethingElse", nullptr, nullptr, 13, 0},
        {"NEVEREXECUTED", "Other", "x", 13, 0},
        {"MotionVectors", nullptr, nullptr, 12, 0},
    };
    for (const Case& test : cases)
    {
        ShaderPass* pass = ShaderPass::Create(kSerializedPassNormal);
        auto add = [&](int tag, const char* value)
        {
            if (value != nullptr)
                pass->m_Tags.push_back({tag, ShaderTagNameToID(core::string(value))});
        };
        add(kShaderTagLightMode, test.lightMode);
        add(kShaderTagRequireOptions, test.requireOptions);
        add(kShaderTagPassFlags, test.passFlags);
        pass->ParseTagFlags();
        EXPECT_EQ(pass->GetLightMode(), test.expectedLightMode) << (test.lightMode ? test.lightMode : "none");
        EXPECT_EQ(pass->GetPassFlags(), test.expectedFlags);
        pass->Release();
    }
}

TEST_F(ShaderPassTest, SupportByKindAndStagePrograms)
{
    ShaderPass grab(kSerializedPassGrab);
    EXPECT_TRUE(grab.IsSupported(core::string("S")));
    ShaderPass use(kSerializedPassUse);
    EXPECT_FALSE(use.IsSupported(core::string("S")));

    ShaderPass pass(kSerializedPassNormal);
    pass.m_Name = "MAIN";
    pass.GetState().EnsureStateObjects(0, nullptr, nullptr);
    {
        LogCapture log;
        GiveProgram(pass, 2);
        EXPECT_FALSE(pass.IsSupported(core::string("Custom/Shader")));
        EXPECT_NE(log.Output().find(
                      "WARNING: Shader Unsupported: 'Custom/Shader' - Pass 'MAIN' has no vertex shader"),
                  std::string::npos)
            << log.Output();
    }
    ShaderPass vertexOnly(kSerializedPassNormal);
    vertexOnly.m_Name = "V";
    GiveProgram(vertexOnly, 1);
    {
        LogCapture log;
        EXPECT_FALSE(vertexOnly.IsSupported(core::string("S")));
        EXPECT_NE(log.Output().find("Pass 'V' has no fragment shader"), std::string::npos);
    }
    GiveProgram(pass, 1);
    EXPECT_TRUE(pass.IsSupported(core::string("Custom/Shader")));
}

TEST_F(ShaderPassTest, BlendOperationsNeedTheirCapabilities)
{
    struct Case
    {
        float colorOp, alphaOp;
        bool separate, minMax, advanced, independent;
        bool supported;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false, true},  {3, 0, false, false, false, false, false},
        {4, 0, false, true, false, false, true},   {0, 4, false, false, false, false, false},
        {7, 7, false, true, true, true, false},    {25, 25, false, false, true, false, true},
        {25, 0, false, false, true, false, false}, {25, 25, false, false, false, false, false},
        {0, 25, false, false, true, false, false}, {0, 0, true, false, false, false, false},
        {0, 0, true, false, false, true, true},
    };
    for (const Case& test : cases)
    {
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.hasBlendMinMax = test.minMax;
        caps.hasAdvancedBlend = test.advanced;
        caps.hasIndependentBlend = test.independent;
        ShaderPass pass(kSerializedPassNormal);
        PassState& state = pass.GetState();
        state.rtSeparateBlend = test.separate;
        state.rtBlend[0].blendOp.value = test.colorOp;
        state.rtBlend[0].blendOpAlpha.value = test.alphaOp;
        state.EnsureStateObjects(0, nullptr, nullptr);
        EXPECT_EQ(pass.IsBlendSupported(), test.supported) << test.colorOp << " " << test.alphaOp;
    }
}

TEST_F(ShaderPassTest, ASharedPassLivesUntilItsLastHolderReleases)
{
    ShaderPass* pass = ShaderPass::Create(kSerializedPassNormal);
    Program* program = ProgramWithVariant(1);
    pass->GetState().SetProgram(1, program);
    pass->AddRef();
    pass->Release();
    // The pass still holds the program: it has two references.
    program->AddRef();
    program->Release();
    EXPECT_EQ(pass->GetState().GetProgram(1), program);
    pass->Release();
    // Now only the creation reference is left.
    EXPECT_TRUE(program->HasSubPrograms());
    program->Release();
}
} // namespace
