// Material passes, tags and switches: pass lookups and their errors, the checked pass index of
// SetPass, keywords added for a pass and restored after, disabled passes, tag overrides over the
// shader's tags, the render queue and instancing; the pass context's copy; and a block held by a
// renderer thread that reads unchanged values while the main thread sets properties.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
class MaterialPassTest : public ShaderTest
{
protected:
    Shader* TaggedShader()
    {
        SerializedSubShader first = SubShader(0, "Transparent");
        first.m_Tags.tags.push_back(std::pair<int, int>(ShaderTagNameToID(core::string("RenderType")),
                                                        ShaderTagNameToID(core::string("Opaque"))));
        SerializedSubShader second = SubShader(0);
        second.m_Tags.tags.push_back(std::pair<int, int>(ShaderTagNameToID(core::string("PassTestOnlySecond")),
                                                         ShaderTagNameToID(core::string("Yes"))));
        return MakeShader("Test/Tagged", {Property("_Glossiness", kSerializedPropRange, 0.5f, 0.0f, 1.0f)},
                          {first, second});
    }
};

TEST_F(MaterialPassTest, PassLookupsReportIndicesTheShaderLacks)
{
    Material* material = Material::CreateMaterial(TaggedShader(), 0);
    material->SetName("PassMat");
    // The shaders of this build carry no passes.
    EXPECT_EQ(material->GetPassCount(), 0);
    for (int index : {-1, 0})
    {
        LogCapture log;
        EXPECT_EQ(material->GetPassName(index), core::string(""));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Trying to access pass " + std::to_string(index) +
                                                ", but material 'PassMat' has only 0 passes.");
    }
    {
        LogCapture log;
        EXPECT_EQ(material->FindPass(core::string("FORWARD")), -1);
        EXPECT_EQ(material->FindPass(core::string("")), -1);
        EXPECT_TRUE(log.Entries().empty()) << "a pass not found is no error";
    }

    // SetPass checks both indices before it reads a pass.
    ShaderPassContext context(kMemShader);
    for (const auto& indices : {std::pair<int, int>(0, 0), std::pair<int, int>(-1, 0), std::pair<int, int>(0, 2),
                                std::pair<int, int>(65535, -1)})
    {
        LogCapture log;
        EXPECT_EQ(material->SetPass(indices.first, context, indices.second, 1), -1);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("Material 'PassMat' cannot apply pass " + std::to_string(indices.first) +
                                                " of sub-shader " + std::to_string(indices.second)),
                  std::string::npos)
            << log.Entries()[0].message;
    }
}

TEST_F(MaterialPassTest, MissingShaderIsReportedByTheLookups)
{
    // No shader and no error shader loaded.
    Material* material = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(material, nullptr);
    material->SetName("Bare");
    LogCapture log;
    EXPECT_EQ(material->GetPassName(3), core::string(""));
    EXPECT_EQ(material->FindPass(core::string("X")), -1);
    ShaderPassContext context(kMemShader);
    EXPECT_EQ(material->SetPass(0, context, 0, 0), -1);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Trying to access pass 3, but material 'Bare' has no shader.");
    EXPECT_EQ(log.Entries()[1].message, "Trying to find pass X, but material 'Bare' has no shader.");
    EXPECT_EQ(material->GetTagValue(ShaderTagNameToID(core::string("RenderType")), false), 0);
}

TEST_F(MaterialPassTest, ApplyingAPassAddsTheMaterialsKeywordsOnlyForTheCall)
{
    Shader* shader = TaggedShader();
    Material* material = Material::CreateMaterial(shader, 0);
    material->EnableKeyword(core::string("PASS_TEST_MATERIAL_KW"));
    ShaderPassContext context(kMemShader);
    const int global = RegisterShaderKeyword(core::string("PASS_TEST_GLOBAL_KW"));
    context.keywords.Enable(global);
    const ShaderKeywordSet before = context.keywords;
    ASSERT_TRUE(material->GetSharedMaterialData()->HasFlag(kStateDirty));
    EXPECT_EQ(material->ApplyPass(context, *shader, 0, 0, 1), -1) << "nothing to bind in this build";
    EXPECT_TRUE(context.keywords == before);
    EXPECT_FALSE(material->GetSharedMaterialData()->HasFlag(kStateDirty)) << "the hashes were refreshed";
}

TEST_F(MaterialPassTest, DisabledPassesAndTagOverridesFollowCopyOnWrite)
{
    Material* material = Material::CreateMaterial(TaggedShader(), 0);
    const int shadow = ShaderTagNameToID(core::string("ShadowCaster"));
    const int other = ShaderTagNameToID(core::string("Meta"));
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    material->SetShaderPassEnabled(shadow, false);
    material->SetShaderPassEnabled(shadow, false);
    material->SetShaderPassEnabled(other, false);
    EXPECT_EQ(material->GetSharedMaterialData()->disabledPasses.size(), 2u) << "one entry per pass";
    EXPECT_FALSE(material->GetShaderPassEnabled(shadow));
    EXPECT_TRUE(held->disabledPasses.empty()) << "a renderer's block keeps its switches";
    material->SetShaderPassEnabled(shadow, true);
    EXPECT_TRUE(material->GetShaderPassEnabled(shadow));
    EXPECT_FALSE(material->GetShaderPassEnabled(other));
    material->SetShaderPassEnabled(ShaderTagNameToID(core::string("NeverDisabled")), true);
    EXPECT_EQ(material->GetSharedMaterialData()->disabledPasses.size(), 1u);
    held->Release();

    // Overrides win over the shader's tags; value 0 removes; the empty value falls back.
    const int renderType = ShaderTagNameToID(core::string("RenderType"));
    EXPECT_EQ(material->GetTag(core::string("RenderType"), true, core::string("none")), core::string("Opaque"));
    material->SetOverrideTag(renderType, ShaderTagNameToID(core::string("Cutout")));
    EXPECT_EQ(material->GetTag(core::string("RenderType"), true, core::string("none")), core::string("Cutout"));
    material->SetOverrideTag(renderType, 0);
    EXPECT_EQ(material->GetOverrideTag(renderType), 0);
    material->SetOverrideTag(renderType, -3);
    EXPECT_EQ(material->GetTag(core::string("RenderType"), true, core::string("none")), core::string("Opaque"));
    // A tag only the second sub-shader has is found only when fallbacks are searched.
    EXPECT_EQ(material->GetTag(core::string("PassTestOnlySecond"), true, core::string("none")), core::string("none"));
    EXPECT_EQ(material->GetTag(core::string("PassTestOnlySecond"), false, core::string("none")), core::string("Yes"));

    // A shader change drops the RenderType override.
    material->SetOverrideTag(renderType, ShaderTagNameToID(core::string("Cutout")));
    material->SetShader(TaggedShader());
    EXPECT_EQ(material->GetOverrideTag(renderType), 0);
}

TEST_F(MaterialPassTest, QueueAndSwitches)
{
    Material* material = Material::CreateMaterial(TaggedShader(), 0);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(material->GetActualRenderQueue(), 0) << "0 is a valid override";
    material->SetCustomRenderQueue(-2);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);

    SharedMaterialData* held = material->AcquireSharedMaterialData();
    material->SetEnableInstancing(true);
    EXPECT_TRUE(material->GetEnableInstancing());
    EXPECT_TRUE(material->GetSharedMaterialData()->HasFlag(kInstancingEnabled));
    EXPECT_FALSE(held->HasFlag(kInstancingEnabled));
    material->SetEnableInstancing(false);
    EXPECT_FALSE(material->GetSharedMaterialData()->HasFlag(kInstancingEnabled));
    held->Release();
    material->SetDoubleSidedGI(true);
    EXPECT_TRUE(material->GetDoubleSidedGI());
}

TEST_F(MaterialPassTest, ContextCopyCarriesKeywordsPropertiesAndFlags)
{
    CreateGlobalShaderPassContext(true);
    ShaderPassContext* global = GetGlobalShaderPassContext();
    ASSERT_NE(global, nullptr);
    global->keywords.Enable(RegisterShaderKeyword(core::string("PASS_CTX_KW")));
    global->properties.SetFloat(PropertyID("_GlobalValue"), 0, 2.5f);
    global->word = 7;
    global->stateFlag = 0;
    ShaderPassContext copy(kMemTempAlloc);
    copy.CopyFrom(*global);
    EXPECT_TRUE(copy.keywords == global->keywords);
    EXPECT_EQ(copy.properties.GetFloatAt(copy.properties.Find(PropertyID("_GlobalValue"), kShaderPropFloat)), 2.5f);
    EXPECT_EQ(copy.properties.GetMemoryLabel(), kMemTempAlloc) << "the copy keeps its own label";
    EXPECT_EQ(copy.word, 7u);
    EXPECT_EQ(copy.stateFlag, 0);
    EXPECT_EQ(copy.graphicsJobs, 1);
    copy.properties.SetFloat(PropertyID("_GlobalValue"), 0, 1.0f);
    EXPECT_EQ(global->properties.GetFloatAt(0), 2.5f);
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
    DestroyGlobalShaderPassContext();
}

TEST_F(MaterialPassTest, RendererThreadReadsItsBlockUnchangedWhileTheMainThreadWrites)
{
    Material* material = Material::CreateMaterial(TaggedShader(), 0);
    const int gloss = PropertyID("_Glossiness");
    material->SetFloat(gloss, 0.25f);
    SharedMaterialData* held = material->TryAcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> changed{0};
    std::thread renderer(
        [&]
        {
            // A render job: reads only the block it holds.
            while (!stop.load(std::memory_order_acquire))
            {
                const int index = held->properties.Find(gloss, kShaderPropFloat);
                if (index < 0 || held->properties.GetFloatAt(index) != 0.25f || !held->IsBuilt())
                    changed.fetch_add(1);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        material->SetFloat(gloss, static_cast<float>(i));
        material->SetVector(PropertyID("_Added"), Vector4f(1, 2, 3, static_cast<float>(i)));
        material->EnableKeyword(core::string("PASS_THREAD_KW"));
        material->DisableKeyword(core::string("PASS_THREAD_KW"));
    }
    stop.store(true, std::memory_order_release);
    renderer.join();
    EXPECT_EQ(changed.load(), 0);
    EXPECT_EQ(material->GetFloat(gloss), 1999.0f);
    EXPECT_EQ(held->GetRefCount(), 1) << "the material unshared at its first write";
    held->Release();
}
} // namespace
