// MoxelEngine.CustomRenderTexture from C# on Mono: settings and zones reach the engine texture
// (each zone field, the swap byte included), update and initialisation requests reach the
// manager, a null list and a destroyed texture raise.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class CustomRenderTextureBindings : public TextureBindingsTest
{
protected:
    void SetUp() override
    {
        TextureBindingsTest::SetUp();
        ASSERT_TRUE(RegisterRenderTextureFactory());
        ASSERT_TRUE(CustomRenderTexture::RegisterFactory());
        ASSERT_TRUE(Material::RegisterFactory());
        CustomRenderTextureManager::StaticInitialize();
        m_Texture = static_cast<CustomRenderTexture*>(
            ProduceObject(TypeOf<CustomRenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Texture, nullptr);
        m_Texture->Reset();
        m_Texture->AwakeFromLoad(0);
        m_Material = Material::CreateMaterial(nullptr, 0);
    }
    void TearDown() override
    {
        for (const TypeInfo* type : {TypeOf<CustomRenderTexture>(), TypeOf<RenderTexture>(), TypeOf<Material>()})
        {
            dynamic_array<Object*> made(kMemTempAlloc);
            Object::FindObjectsOfType(type, made, false);
            for (Object* object : made)
                DeleteObject(object);
        }
        CustomRenderTextureManager::StaticDestroy();
        TextureBindingsTest::TearDown();
    }

    CustomRenderTexture* m_Texture = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(CustomRenderTextureBindings, SettingsZonesAndRequestsReachTheEngineTexture)
{
    EXPECT_EQ(CallTestsMethod("CustomRenderTextureProbe", "Settings",
                              {ScriptingWrapperForObject(m_Texture), ScriptingWrapperForObject(m_Material)}),
              "True OnRequest 0.75 5 True True 2 0.25 True 45 -1 0");
    EXPECT_EQ(m_Texture->GetMaterialID(), m_Material->GetInstanceID());
    EXPECT_EQ(m_Texture->GetInitColor().g, 0.5f);
    EXPECT_TRUE(m_Texture->GetUpdateZones().empty()) << "cleared at the end";
    const CustomRenderTextureManager& manager = *GetCustomRenderTextureManager();
    EXPECT_EQ(std::count(manager.GetPendingUpdates().begin(), manager.GetPendingUpdates().end(), m_Texture), 4)
        << "the awake's Once update, then Update(3) on the OnRequest texture";
    EXPECT_EQ(manager.GetPendingInitializations().size(), 1u);
}

TEST_F(CustomRenderTextureBindings, ANullListAndADestroyedTextureRaise)
{
    EXPECT_EQ(CallTestsMethod("CustomRenderTextureProbe", "NullList", {ScriptingWrapperForObject(m_Texture)}),
              "threw System.NullReferenceException|updateZones is null");
    ScriptingObjectPtr wrapper = ScriptingWrapperForObject(m_Texture);
    DeleteObject(m_Texture);
    m_Texture = nullptr;
    EXPECT_EQ(CallTestsMethod("CustomRenderTextureProbe", "Destroyed", {wrapper}).rfind(
                  "threw System.NullReferenceException", 0),
              0u);
}
} // namespace
