// MoxelEngine.Shader from C# on Mono: a shader found by name through the script mapper and its
// queries, its level of detail and the globals, property ids shared with the engine's name table,
// and materials made from a shader with their values set by name.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
class ShaderBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(Shader::RegisterFactory());
        ASSERT_TRUE(Material::RegisterFactory());
        ASSERT_TRUE(ScriptMapper::RegisterFactory());
        ASSERT_TRUE(ShaderVariantCollection::RegisterFactory());
        InitPropertyNameTable();
        m_Mapper = static_cast<ScriptMapper*>(
            ProduceObject(TypeOf<ScriptMapper>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Mapper, nullptr);
        ASSERT_TRUE(SetManagerPtrInContext(kScriptMapperIndex, m_Mapper));
        m_Shader = static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
        ASSERT_NE(m_Shader, nullptr);
        SerializedShader& form = *m_Shader->GetParsedForm();
        form.m_Name = "Probe/Lit";
        SerializedProperty colour;
        colour.m_Name = "_ProbeByName";
        colour.m_Description = "Colour";
        colour.m_Type = kSerializedPropColor;
        form.m_PropInfo.m_Props.push_back(colour);
        // Two levels of detail, each a sub-shader of one grab pass (no programs needed).
        for (int lod : {200, 100})
        {
            SerializedSubShader subShader;
            subShader.m_LOD = lod;
            SerializedPass grab;
            grab.m_Type = kSerializedPassGrab;
            subShader.m_Passes.push_back(grab);
            form.m_SubShaders.push_back(subShader);
        }
        m_Shader->SetNeedsParsing();
        m_Shader->EnsureRuntimeShader();
        m_Mapper->AddShader(*m_Shader);
    }
    void TearDown() override
    {
        Shader::SetGlobalMaximumLOD(0x7FFFFFFF);
        Shader::SetGlobalRenderPipeline(core::string());
        SetManagerPtrInContext(kScriptMapperIndex, nullptr);
        for (const TypeInfo* type :
             {TypeOf<ShaderVariantCollection>(), TypeOf<Material>(), TypeOf<Shader>(), TypeOf<ScriptMapper>()})
        {
            dynamic_array<Object*> made(kMemTempAlloc);
            Object::FindObjectsOfType(type, made, false);
            for (Object* object : made)
                DeleteObject(object);
        }
    }

    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
};

TEST_F(ShaderBindings, AShaderFoundByNameAnswersItsQueries)
{
    ScriptingStringPtr name = ScriptingStringFromEngineString(core::string("Probe/Lit"));
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "Queries", {name}), "Probe/Lit True 2000 0 -1 True");
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "Levels", {name}), "150 2147483647 300 ProbePipeline");
    EXPECT_EQ(m_Shader->GetMaximumLOD(), 150);
    EXPECT_EQ(m_Shader->GetActiveSubShaderIndex(), 1) << "the LOD 100 sub-shader is the one within 150";
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 300);
    EXPECT_EQ(Shader::GetGlobalRenderPipeline(), core::string("ProbePipeline"));
}

TEST_F(ShaderBindings, PropertyIdsAreTheEnginesAndMaterialsTakeNames)
{
    for (const char* text : {"_ProbeByName", "_Color", "moxel_ObjectToWorld"})
    {
        ScriptingStringPtr name = ScriptingStringFromEngineString(core::string(text));
        EXPECT_EQ(CallTestsMethod("ShaderProbe", "PropertyToID", {name}), std::to_string(PropertyNameToID(text)))
            << text;
    }
    int colorID = PropertyNameToID("_ProbeByName");
    ScriptingStringPtr name = ScriptingStringFromEngineString(core::string("Probe/Lit"));
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "MaterialByName", {name, &colorID}), "Probe/Lit 0.75 2.5 True 4");
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "NullShader", {}).rfind("threw System.NullReferenceException", 0), 0u);
}

TEST_F(ShaderBindings, VariantCollectionsListTrimmedKeywordVariantsFromScripts)
{
    ScriptingStringPtr name = ScriptingStringFromEngineString(core::string("Probe/Lit"));
    // Add, the same variant with a padded name, a refused pass type, contains with an empty name,
    // counts, warm-up, remove, counts.
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "Collection", {name}), "True False False True 1 1 True True 1 0 False");
    dynamic_array<Object*> made(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<ShaderVariantCollection>(), made, false);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(static_cast<ShaderVariantCollection*>(made[0])->GetShaderCount(), 1);
    EXPECT_EQ(CallTestsMethod("ShaderProbe", "WarmupAllShaders", {}), "done");
}
} // namespace
