// Building run-time shaders on the null device: use-passes and fallbacks with the dependencies they
// record, cycles, sub-shader selection by level of detail, render pipeline and pass category,
// pruning of unsupported passes, queue reports, the error form's sharing and release, and the
// deferred work queued from rendering threads.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
class RuntimeShaderBuildTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        m_Device = std::make_unique<NullGfxDevice>();
        SetGfxDevice(m_Device.get());
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
    }
    void TearDown() override
    {
        ShaderTest::TearDown();
        SetShaderSubProgramDestroy(nullptr);
        SetGfxDevice(nullptr);
        m_Device.reset();
    }

    static int CountOf(const LogCapture& log, const std::string& text)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<NullGfxDevice> m_Device;
};

// A pass with a vertex program only: unsupported ("no fragment shader").
SerializedPass VertexOnlyPass(const char* name, const char* lightMode)
{
    SerializedPass pass = NormalPass(name, lightMode);
    pass.m_ProgramMask = 0x2;
    return pass;
}

TEST_F(RuntimeShaderBuildTest, UsePassesFallbackAndDependenciesAreRecordedOnceInFirstLookupOrder)
{
    Shader* library = MakeShader("Lib/Base", {},
                                 {SubShaderOf(0, {NormalPass("SHARED"), NormalPass("OTHER"), NormalPass("SHARED")}),
                                  SubShaderOf(0, {NormalPass("SECOND")})});
    Shader* fallback = MakeShader("Lib/Fallback", {}, {SubShader(0)});
    Shader* dependency = MakeShader("Lib/Dep", {}, {SubShader(0)});
    for (Shader* shader : {library, fallback, dependency})
        Mapper().AddShader(*shader);

    Shader* top = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    FillParsedForm(*top->GetParsedForm(), "Top",
                   {},
                   {SubShaderOf(0, {UsePass("Lib/Base/SHARED"), NormalPass("OWN"), UsePass("Lib/Base/OTHER")}),
                    SubShaderOf(0, {UsePass("Lib/Base/SECOND")}), SubShaderOf(0, {UsePass("NoSlash")})},
                   "Lib/Fallback");
    SerializedShaderDependency named;
    named.from = "BaseMapShader";
    named.to = "Lib/Dep";
    top->GetParsedForm()->m_Dependencies.push_back(named);
    top->GetParsedForm()->m_Dependencies.push_back(named);
    top->SetNeedsParsing();
    top->EnsureRuntimeShader();

    ASSERT_TRUE(top->IsSupported());
    const RuntimeShader& form = *top->GetRuntimeShader();
    // The sub-shaders whose use-pass found nothing are gone; the fallback's one follows.
    ASSERT_EQ(form.GetSubShaderCount(), 2);
    const RuntimeSubShader& first = form.GetSubShader(0);
    ASSERT_EQ(first.GetValidPassCount(), 4);
    const RuntimeSubShader& source = library->GetRuntimeShader()->GetSubShader(0);
    EXPECT_EQ(first.GetPass(0), source.GetPass(0)) << "use-passes share the library's passes";
    EXPECT_EQ(first.GetPass(1), source.GetPass(2)) << "both passes of that name, in order";
    EXPECT_EQ(first.GetPass(2)->m_Name, core::string("OWN"));
    EXPECT_EQ(first.GetPass(3), source.GetPass(1));
    EXPECT_EQ(form.GetSubShader(1).GetPass(0), fallback->GetRuntimeShader()->GetSubShader(0).GetPass(0));

    const dynamic_array<PPtr<Shader>>& found = top->GetDependencies();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].GetInstanceID(), library->GetInstanceID());
    EXPECT_EQ(found[1].GetInstanceID(), fallback->GetInstanceID());
    EXPECT_EQ(found[2].GetInstanceID(), dependency->GetInstanceID());
    EXPECT_EQ(top->GetDependency(core::string("BaseMapShader")), dependency);
    EXPECT_EQ(top->GetDependency(core::string("BaseMap")), nullptr) << "a prefix is not the name";

    // Deleting the library leaves the shared passes alive for the shader that uses them.
    DeleteObject(library);
    EXPECT_EQ(top->GetRuntimeShader()->GetSubShader(0).GetPass(0)->m_Name, core::string("SHARED"));
}

TEST_F(RuntimeShaderBuildTest, UsePassCycleEndsAsNotFoundWithoutRecursion)
{
    Shader* a = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    Shader* b = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    FillParsedForm(*a->GetParsedForm(), "Cycle/UseA", {}, {SubShaderOf(0, {UsePass("Cycle/UseB/P"), NormalPass("P")})},
                   "");
    FillParsedForm(*b->GetParsedForm(), "Cycle/UseB", {}, {SubShaderOf(0, {UsePass("Cycle/UseA/P"), NormalPass("P")})},
                   "");
    a->SetName("Cycle/UseA");
    b->SetName("Cycle/UseB");
    a->SetNeedsParsing();
    b->SetNeedsParsing();
    Mapper().AddShader(*a);
    Mapper().AddShader(*b);
    a->EnsureRuntimeShader();
    // B met A under construction (not found): its only sub-shader is dropped, so A finds no pass
    // in B either.
    EXPECT_EQ(b->GetRuntimeShader(), nullptr);
    EXPECT_EQ(a->GetRuntimeShader(), nullptr);
    EXPECT_EQ(a->GetDependencies().size(), 1u);
}

TEST_F(RuntimeShaderBuildTest, FallbackBeforeTheManagersLoadAndBakedListsFindNothing)
{
    LogCapture log;
    Shader* early = MakeShader("Early", {}, {SubShader(0)}, "Missing/Manager");
    EXPECT_TRUE(early->IsSupported());
    EXPECT_TRUE(Heard(log, "Shader 'Early': fallback shader 'Missing/Manager' not found"));

    Shader* target = MakeShader("Legacy Shaders/Diffuse", {}, {SubShader(0)});
    Mapper().AddShader(*target);
    Shader* byOldName = MakeShader("Uses/Old", {}, {SubShaderOf(0, {UsePass("Diffuse/P")})}, "Diffuse");
    EXPECT_EQ(byOldName->GetDependencies().size(), 1u) << "the renamed shader is found and listed once";

    Shader* baked = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    FillParsedForm(*baked->GetParsedForm(), "Baked", {}, {SubShader(0)}, "Legacy Shaders/Diffuse");
    baked->SetBaked(true);
    baked->SetNeedsParsing();
    baked->EnsureRuntimeShader();
    EXPECT_TRUE(Heard(log, "Shader 'Baked': fallback shader 'Legacy Shaders/Diffuse' not found"));
    EXPECT_EQ(baked->GetRuntimeShader()->GetSubShaderCount(), 1);
}

TEST_F(RuntimeShaderBuildTest, SelectionByLevelOfDetailPipelineAndCategory)
{
    Shader* lod = MakeShader("Sel/LOD", {}, {SubShader(600), SubShader(300)});
    EXPECT_EQ(lod->GetActiveSubShaderIndex(), 0);
    lod->SetMaximumLOD(400);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(), 1);
    lod->SetMaximumLOD(200);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(), 0) << "nothing eligible: the first";
    lod->SetMaximumLOD(-1);
    Shader::SetGlobalMaximumLOD(350);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(), 1) << "the global level applies to every shader";
    Shader::SetGlobalMaximumLOD(2147483647);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(), 0);

    SerializedSubShader piped = SubShader(0, "Transparent");
    SetSubShaderTag(piped, "RenderPipeline", "TestPipe");
    Shader* pipeline = MakeShader("Sel/Pipe", {}, {piped, SubShader(0)});
    EXPECT_EQ(pipeline->GetActiveSubShaderIndex(), 1) << "an empty global name matches no tagged sub-shader";
    EXPECT_EQ(pipeline->GetRenderQueue(), 2000) << "the active one has no queue";
    Shader::SetGlobalRenderPipeline(core::string("TestPipe"));
    EXPECT_EQ(pipeline->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(pipeline->GetRenderQueue(), 3000);
    Shader::SetGlobalRenderPipeline(core::string(""));

    Shader* categories =
        MakeShader("Sel/Categories", {},
                   {SubShaderOf(0, {NormalPass("V", "Vertex")}),
                    SubShaderOf(0, {NormalPass("B", "FORWARDBASE"), NormalPass("A", "FORWARDADD")}),
                    SubShaderOf(0, {NormalPass("L", "VertexLM")}), SubShaderOf(0, {NormalPass("X", "ALWAYS")})});
    const RuntimeShader& form = *categories->GetRuntimeShader();
    EXPECT_EQ(form.m_CategorySubShader[kPassCategoryVertex], 0);
    EXPECT_EQ(form.m_CategorySubShader[kPassCategoryForward], -1) << "an earlier category chose an earlier one";
    EXPECT_EQ(form.m_CategorySubShader[kPassCategoryVertexLM], 2) << "the lightmap category stands apart";
    EXPECT_EQ(form.GetSubShader(3).m_PassCategoryMask, 5u) << "an ALWAYS pass alone";
    EXPECT_TRUE(form.GetSubShader(1).m_HasForwardAddPass);
}

TEST_F(RuntimeShaderBuildTest, UnsupportedPassesArePrunedAndFlagsRecomputed)
{
    LogCapture log;
    Shader* shader = MakeShader(
        "Prune/Forward", {},
        {SubShaderOf(0, {VertexOnlyPass("V", "Vertex"), NormalPass("S", "SHADOWCASTER")}),
         SubShaderOf(0, {NormalPass("B", "FORWARDBASE"), VertexOnlyPass("A", "FORWARDADD"),
                         NormalPass("S", "SHADOWCASTER")})});
    ASSERT_TRUE(shader->IsSupported());
    const RuntimeShader& form = *shader->GetRuntimeShader();
    ASSERT_EQ(form.GetSubShaderCount(), 1) << "a vertex-lit pass that fails takes its whole sub-shader";
    const RuntimeSubShader& kept = form.GetSubShader(0);
    ASSERT_EQ(kept.GetValidPassCount(), 1) << "the failed forward-add pass takes the forward-base one along";
    EXPECT_EQ(kept.GetPass(0)->m_Name, core::string("S"));
    EXPECT_FALSE(kept.m_HasForwardAddPass);
    EXPECT_EQ(kept.m_PassCategoryMask & (1u << kPassCategoryForward), 0u);
    EXPECT_EQ(kept.m_ShadowCasterPass, 0);
    int index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), kept.GetPass(0));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(Heard(log, "Unsupported: 'Prune/Forward' - Pass 'A' has no fragment shader"));

    Shader* empty = MakeShader("Prune/All", {}, {SubShaderOf(0, {VertexOnlyPass("A", "FORWARDADD")})});
    EXPECT_FALSE(empty->IsSupported());
    EXPECT_TRUE(Heard(log, "Unsupported: 'Prune/All' - All passes removed"));
    EXPECT_TRUE(Heard(log, "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"));
}

TEST_F(RuntimeShaderBuildTest, UndefinedQueueIsReportedAtEveryReselection)
{
    LogCapture log;
    Shader* shader = MakeShader("Queue/Bad", {}, {SubShader(0, "Sideways")});
    const int first = CountOf(log, "Shader Queue/Bad uses undefined Queue: 'Sideways'");
    EXPECT_EQ(first, 2) << "once for the sub-shader, once for the shader";
    EXPECT_EQ(shader->GetRenderQueue(), 2000);
    EXPECT_EQ(shader->GetRuntimeShader()->GetSubShaderRenderQueue(0), 2000);
    shader->GetRuntimeShader()->SelectActiveSubShader(shader);
    EXPECT_EQ(CountOf(log, "Shader Queue/Bad uses undefined Queue: 'Sideways'"), first + 2);
}

TEST_F(RuntimeShaderBuildTest, UnsupportedShadersShareTheErrorFormWithoutChangingIt)
{
    Shader* before = MakeShader("Before/Graphics", {}, {});
    EXPECT_EQ(before->GetRuntimeShader(), nullptr) << "no error form before graphics start";
    EXPECT_EQ(before->GetRenderQueue(), 2000);
    EXPECT_EQ(before->GetDisableBatching(), 0);
    EXPECT_EQ(before->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(before->GetMaximumLOD(), -1);
    int index = 7;
    EXPECT_EQ(before->GetShadowCasterPass(0, index), nullptr);
    EXPECT_EQ(index, 0);

    Shader* error = MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader",
                                      {SubShaderOf(0, {NormalPass("", "ALWAYS")})});
    ASSERT_EQ(GetErrorShader(), error);
    RuntimeShader* errorForm = GetErrorRuntimeShader();
    ASSERT_NE(errorForm, nullptr);
    EXPECT_FALSE(error->IsSupported());
    Shader* unsupported = MakeShader("Bad/Shader", {}, {SubShaderOf(0, {VertexOnlyPass("X", nullptr)})});
    ASSERT_EQ(unsupported->GetRuntimeShader(), errorForm);
    unsupported->SetMaximumLOD(100);
    EXPECT_EQ(errorForm->m_MaximumLOD, -1) << "one unsupported shader does not change the shared form";

    // Releasing the error form re-points the shaders that shared it instead of leaving them dangling.
    ReleaseErrorShaderData();
    EXPECT_EQ(GetErrorRuntimeShader(), nullptr);
    EXPECT_EQ(unsupported->GetRuntimeShader(), nullptr);
    EXPECT_EQ(error->GetRuntimeShader(), nullptr);
    EXPECT_EQ(unsupported->GetRenderQueue(), 2000);
    InitShaderSystemGlobals();
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 2147483647);
}

TEST_F(RuntimeShaderBuildTest, DeferredWorkSwitchesQueuedShadersOnceAndSkipsDeletedOnes)
{
    MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader", {SubShaderOf(0, {NormalPass()})});
    ASSERT_NE(GetErrorShader(), nullptr);
    ASSERT_NE(GetErrorRuntimeShader(), nullptr);
    Shader* shader = MakeShader("Deferred/Target", {}, {SubShaderOf(0, {NormalPass("P", "ALWAYS")})});
    Shader* gone = MakeShader("Deferred/Gone", {}, {SubShaderOf(0, {NormalPass("P", "ALWAYS")})});
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_FALSE(HasDeferredShaderWork());
    ProcessDeferredShaderWork();
    EXPECT_TRUE(shader->IsSupported()) << "empty queues change nothing";

    QueueShaderInvalidation(shader);
    QueueShaderInvalidation(shader);
    QueueShaderInvalidation(gone);
    QueueShaderInvalidation(nullptr);
    DeleteObject(gone);
    ProcessDeferredShaderWork();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), GetErrorRuntimeShader());
    EXPECT_FALSE(HasDeferredShaderWork());
}

TEST_F(RuntimeShaderBuildTest, InvalidationsQueuedFromRenderThreadsWhileTheMainThreadProcesses)
{
    MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader", {SubShaderOf(0, {NormalPass()})});
    ASSERT_NE(GetErrorShader(), nullptr);
    std::vector<Shader*> shaders;
    for (int i = 0; i < 8; ++i)
        shaders.push_back(MakeShader("Deferred/Threads", {}, {SubShaderOf(0, {NormalPass("P", "ALWAYS")})}));
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    QueueShaderSupportCheck(nullptr);
                    if (i % 500 == 0)
                        QueueShaderInvalidation(shaders[static_cast<size_t>((t * 2 + i / 500) % 8)]);
                }
                running.fetch_sub(1);
            });
    while (running.load() > 0)
        ProcessDeferredShaderWork();
    for (std::thread& thread : threads)
        thread.join();
    ProcessDeferredShaderWork();
    EXPECT_FALSE(HasDeferredShaderWork());
    for (Shader* shader : shaders)
        EXPECT_FALSE(shader->IsSupported()) << "every queued shader switched";
}
} // namespace
