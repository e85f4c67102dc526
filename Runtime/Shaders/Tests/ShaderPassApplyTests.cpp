// Applying passes on a scripted device: a rejected variant is retried with the next one, a pass
// whose variants all fail draws with the error shader's programs and queues its shader, which the
// deferred work then makes unsupported; graphics jobs keep failed variants; use- and grab passes
// bind nothing; dynamic render state follows the property values of each apply.

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/ScriptedDeviceShaderTest.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
// Records the depth states and stencil references it is handed.
class StateRecordingDevice : public ScriptedDevice
{
public:
    // A real renderer: on the null device nothing is ever rejected.
    StateRecordingDevice() : ScriptedDevice(kGfxRendererOpenGLCore) {}
    // One object per description, as real devices keep them (the null device has one for all).
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        return GfxDevice::CreateDepthState(state);
    }
    void SetDepthState(const DeviceDepthState* state) override { lastDepth = state; }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        lastStencil = state;
        lastReference = reference;
    }
    void SetStencilRefBits(int bits) override { refBits = bits; }
    const DeviceDepthState* lastDepth = nullptr;
    const DeviceStencilState* lastStencil = nullptr;
    int lastReference = -1;
    int refBits = -1;
};

class ShaderPassApplyTest : public ScriptedDeviceShaderTest<StateRecordingDevice>
{
protected:
    void SetUp() override
    {
        ScriptedDeviceShaderTest::SetUp();
        m_Error = MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader",
                                    {SubShaderOf(0, {NormalPass("", "ALWAYS", "ok error vertex", "ok error fragment")})});
        ASSERT_EQ(GetErrorShader(), m_Error);
    }

    ShaderPass& FirstPass(Shader& shader) { return *shader.GetRuntimeShader()->GetSubShader(0).GetPass(0); }

    ShaderSubProgram* ErrorVertex() const
    {
        return m_Error->GetRuntimeShader()->GetSubShader(0).GetPass(0)->GetState().GetProgram(1)->GetSubProgramAt(0);
    }

    ShaderPassContext m_Context{kMemShader};
    Shader* m_Error = nullptr;
};

TEST_F(ShaderPassApplyTest, RejectedVariantIsRetriedWithTheNextWithoutQueueing)
{
    SerializedPass stored = NormalPass("P", "ALWAYS", "ok plain", "ok fragment");
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("bad keyed", "APPLY_REJECTED"));
    Shader* shader = MakeShader("Apply/Retry", {}, {SubShaderOf(0, {stored})});
    ASSERT_TRUE(shader->IsSupported());
    Program& vertex = *FirstPass(*shader).GetState().GetProgram(1);
    ASSERT_EQ(vertex.GetSubProgramCount(), 2u);
    m_Context.keywords.Enable(RegisterShaderKeyword(core::string("APPLY_REJECTED")));

    ShaderSubProgram* bound[6] = {};
    const int setPasses = m_Device.GetFrameStats().setPassCalls;
    FirstPass(*shader).ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, bound);
    EXPECT_EQ(m_Device.GetFrameStats().setPassCalls, setPasses + 1);
    ASSERT_NE(bound[1], nullptr);
    EXPECT_EQ(bound[1]->GetKeywords().IsEnabled(RegisterShaderKeyword(core::string("APPLY_REJECTED"))), false)
        << "the plain variant after the keyed one was rejected";
    EXPECT_EQ(vertex.GetSubProgramCount(), 1u) << "the rejected variant is removed";
    EXPECT_NE(bound[1], ErrorVertex());
    EXPECT_FALSE(HasDeferredShaderWork());
    ProcessDeferredShaderWork();
    EXPECT_TRUE(shader->IsSupported());
}

TEST_F(ShaderPassApplyTest, AllVariantsFailingDrawTheErrorShaderAndQueueASupportCheck)
{
    // The first variant is made at build time and dropped there; the others fail when chosen.
    SerializedPass stored = NormalPass("P", "ALWAYS", "bad first", "ok fragment");
    stored.m_Programs[1].m_SubPrograms[0].m_KeywordSet.FromString(core::string("APPLY_FIRST"));
    for (const char* keyword : {"APPLY_A", "APPLY_B", "APPLY_C"})
        stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("bad variant", keyword));
    Shader* shader = MakeShader("Apply/AllFail", {}, {SubShaderOf(0, {stored})});
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_EQ(FirstPass(*shader).GetState().GetProgram(1)->GetSubProgramCount(), 3u);

    ShaderSubProgram* bound[6] = {};
    const int channels = FirstPass(*shader).ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, bound);
    EXPECT_EQ(bound[1], ErrorVertex()) << "the error shader's programs draw this frame";
    EXPECT_EQ(channels, static_cast<int>(ErrorVertex()->GetChannelMask()));
    EXPECT_TRUE(FirstPass(*shader).GetState().IsUnsupported());
    EXPECT_TRUE(HasDeferredShaderWork());
    EXPECT_TRUE(shader->IsSupported()) << "nothing changes before the deferred work";

    LogCapture log;
    ProcessDeferredShaderWork();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), GetErrorRuntimeShader());
    EXPECT_TRUE(Heard(log, "Unsupported: 'Apply/AllFail' - All passes removed"));
}

TEST_F(ShaderPassApplyTest, GraphicsJobsKeepFailedVariantsWithOneWarning)
{
    SerializedPass stored = NormalPass("P", "ALWAYS", "ok plain", "ok fragment");
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("bad keyed", "APPLY_JOBS"));
    Shader* shader = MakeShader("Apply/Jobs", {}, {SubShaderOf(0, {stored})});
    m_Context.graphicsJobs = 1;
    m_Context.keywords.Enable(RegisterShaderKeyword(core::string("APPLY_JOBS")));
    LogCapture log;
    ShaderSubProgram* bound[6] = {};
    for (int i = 0; i < 3; ++i)
        FirstPass(*shader).ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, bound);
    EXPECT_EQ(FirstPass(*shader).GetState().GetProgram(1)->GetSubProgramCount(), 2u) << "nothing removed";
    ASSERT_NE(bound[1], nullptr);
    EXPECT_NE(bound[1], ErrorVertex()) << "the next variant draws";
    int warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message.find("because jobified rendering is enabled") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(ShaderPassApplyTest, UseAndGrabPassesBindNothingAndClearTheOutput)
{
    ShaderPass* use = ShaderPass::Create(kSerializedPassUse);
    ShaderPass* grab = ShaderPass::Create(kSerializedPassGrab);
    for (ShaderPass* pass : {use, grab})
    {
        ShaderSubProgram* bound[6];
        for (ShaderSubProgram*& slot : bound)
            slot = ErrorVertex();
        EXPECT_EQ(pass->ApplyPass(0, nullptr, m_Context, nullptr, 0, nullptr, bound), -1);
        for (ShaderSubProgram* slot : bound)
            EXPECT_EQ(slot, nullptr);
        pass->Release();
    }
}

TEST_F(ShaderPassApplyTest, DynamicRenderStateFollowsThePropertyOfEachApply)
{
    SerializedPass stored = NormalPass("P", "ALWAYS", "ok v", "ok f");
    stored.m_State.zWrite.name.index = PropertyID("_ApplyZWrite");
    stored.m_State.stencilRef.name.index = PropertyID("_ApplyStencilRef");
    Shader* shader = MakeShader("Apply/Dynamic", {}, {SubShaderOf(0, {stored})});
    ASSERT_TRUE(FirstPass(*shader).GetState().IsDynamic()) << "the shader does not declare the property";
    ShaderPropertyStore local(kMemShader);
    local.SetFloat(PropertyID("_ApplyStencilRef"), 0, 5.9f);
    const DeviceDepthState* seen[2] = {};
    for (float zWrite : {0.0f, 1.0f})
    {
        local.SetFloat(PropertyID("_ApplyZWrite"), 0, zWrite);
        FirstPass(*shader).ApplyPass(0, &local, m_Context, shader, 0, nullptr, nullptr);
        ASSERT_NE(m_Device.lastDepth, nullptr);
        seen[zWrite != 0.0f ? 1 : 0] = m_Device.lastDepth;
        EXPECT_EQ(m_Device.lastDepth->sourceState.depthWrite, zWrite != 0.0f ? 1 : 0);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(m_Device.lastReference, 5) << "the reference is truncated";

    // A context that keeps the stencil to itself gets only the reference bits.
    m_Context.stateFlag = 0;
    m_Device.lastStencil = nullptr;
    FirstPass(*shader).ApplyPass(0, &local, m_Context, shader, 0, nullptr, nullptr);
    EXPECT_EQ(m_Device.lastStencil, nullptr);
    EXPECT_EQ(m_Device.refBits, 5);
}
} // namespace

namespace
{
TEST_F(ShaderPassApplyTest, VariantHashFollowsPassKeywordsAndValues)
{
    SerializedPass stored = NormalPass("P", "ALWAYS", "ok plain", "ok fragment");
    stored.m_Programs[1].m_SubPrograms[0].AddVectorParam("_HashColor", 0, 0, 0, 4);
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("ok keyed", "HASH_KEYED"));
    Shader* first = MakeShader("Hash/First", {}, {SubShaderOf(0, {stored})});
    Shader* second = MakeShader("Hash/Second", {}, {SubShaderOf(0, {stored})});
    ShaderPass& pass = FirstPass(*first);
    ShaderPropertyStore local(kMemShader);
    local.SetVector(PropertyID("_HashColor"), Vector4f(1, 0, 0, 1), 0);
    ShaderKeywordSet plain;
    const std::uint32_t base = pass.ComputeVariantHash(plain, &local, m_Context);
    EXPECT_EQ(pass.ComputeVariantHash(plain, &local, m_Context), base) << "the same inputs, the same hash";
    EXPECT_NE(FirstPass(*second).ComputeVariantHash(plain, &local, m_Context), base)
        << "an equal pass of another shader is another pass";
    local.SetVector(PropertyID("_HashColor"), Vector4f(0, 1, 0, 1), 0);
    EXPECT_NE(pass.ComputeVariantHash(plain, &local, m_Context), base) << "a parameter value changed";
    ShaderKeywordSet keyed;
    keyed.Enable(RegisterShaderKeyword(core::string("HASH_KEYED")));
    EXPECT_NE(pass.ComputeVariantHash(keyed, &local, m_Context), pass.ComputeVariantHash(plain, &local, m_Context));
}
} // namespace
