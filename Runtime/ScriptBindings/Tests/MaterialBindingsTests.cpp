// MoxelEngine.Material and MoxelEngine.MaterialPropertyBlock from C# on Mono: values, arrays,
// keywords, the queue, switches and copies of a material; its passes and tags; the block's
// values, Clear and emptiness; null and empty arguments raising.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
class MaterialBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(Material::RegisterFactory());
        InitPropertyNameTable();
        m_Material = Material::CreateMaterial(nullptr, 0);
        ASSERT_NE(m_Material, nullptr);
        m_Material->SetName("Probed");
    }
    void TearDown() override
    {
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Material>(), made, false);
        for (Object* object : made)
            DeleteObject(object);
    }

    Material* m_Material = nullptr;
};

TEST_F(MaterialBindings, ValuesArraysKeywordsAndCopiesReachTheEngineMaterial)
{
    int floatID = PropertyNameToID("_ProbeFloat");
    int colorID = PropertyNameToID("_ProbeColor");
    int matrixID = PropertyNameToID("_ProbeMatrix");
    int arrayID = PropertyNameToID("_ProbeArray");
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "Values",
                              {ScriptingWrapperForObject(m_Material), &floatID, &colorID, &matrixID, &arrayID}),
              "3 3 0.5 6 3 9 2 True 2600 True True 2600 0 True");
    // The second, shorter array kept the first's length and its last values, without a warning.
    ASSERT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;
    EXPECT_EQ(m_Material->GetFloat(floatID), 3.0f);
    EXPECT_EQ(m_Material->GetCustomRenderQueue(), 2600);
    EXPECT_TRUE(m_Material->GetEnableInstancing());
    EXPECT_EQ(m_Material->GetShaderKeywordString(), core::string("PROBE_KW"));
}

TEST_F(MaterialBindings, PassesAndTagsOfAMaterialWithoutPasses)
{
    CreateGlobalShaderPassContext(false);
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "Passes", {ScriptingWrapperForObject(m_Material)}),
              "0 [] -1 False False True Cutout fallback");
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Trying to access pass 0, but material 'Probed' has no shader.");
    EXPECT_EQ(log.Entries()[1].message, "Trying to find pass FORWARD, but material 'Probed' has no shader.");
    EXPECT_NE(log.Entries()[2].message.find("Material 'Probed' cannot apply pass 0 of sub-shader 0"), std::string::npos);
    DestroyGlobalShaderPassContext();
}

TEST_F(MaterialBindings, NullAndEmptyArgumentsRaise)
{
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "NullSource", {}).rfind("threw System.NullReferenceException", 0), 0u);
    int arrayID = PropertyNameToID("_ProbeEmpty");
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "ZeroArray", {ScriptingWrapperForObject(m_Material), &arrayID})
                  .rfind("threw System.ArgumentException|Zero-sized array is not allowed.", 0),
              0u);
    EXPECT_FALSE(m_Material->HasProperty(arrayID));
    // SetPass before graphics exist has no pass context to apply against.
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "Passes", {ScriptingWrapperForObject(m_Material)})
                  .rfind("threw System.InvalidOperationException|SetPass needs graphics to be initialised", 0),
              0u);
}

TEST_F(MaterialBindings, PropertyBlockHoldsItsOwnValues)
{
    int floatID = PropertyNameToID("_BlockFloat");
    int colorID = PropertyNameToID("_BlockColor");
    EXPECT_EQ(CallTestsMethod("MaterialProbe", "Block", {&floatID, &colorID}), "True False 2.5 0 True 0");
}
} // namespace
