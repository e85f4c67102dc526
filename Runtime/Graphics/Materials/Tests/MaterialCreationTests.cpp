// Material creation beyond a shader: per-owner instances with the source's runtime block, the
// fallback material made when graphics have been initialised, and the stencil-write built-in
// material, each forgotten by the class clean-up; and the store reader the material class lends the
// threaded device while it runs.

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
class MaterialCreationTest : public ShaderTest
{
protected:
    Shader* PlainShader()
    {
        return MakeShader("Test/Plain", {Property("_Glossiness", kSerializedPropRange, 0.5f, 0.0f, 1.0f)},
                          {SubShader(0)});
    }
};

TEST_F(MaterialCreationTest, InstancesBelongToTheirOwnerAndCarryRuntimeValues)
{
    Material* shared = Material::CreateMaterial(PlainShader(), 0);
    shared->SetName("Shared");
    shared->SetFloat(PropertyID("_Glossiness"), 0.9f);
    shared->SetVector(PropertyID("_RuntimeOnly"), Vector4f(1, 2, 3, 4));
    shared->EnableKeyword(core::string("CREATION_KW"));
    Object* owner = Material::CreateMaterial(nullptr, 0); // any object can own an instance
    ASSERT_NE(owner, nullptr);

    LogCapture log;
    Material* instance = Material::InstantiateForOwner(shared, owner, true);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "allowed outside play mode";
    EXPECT_NE(instance, shared);
    EXPECT_STREQ(instance->GetName(), "Shared (Instance)");
    EXPECT_EQ(instance->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetShader(), shared->GetShader());
    EXPECT_EQ(instance->GetFloat(PropertyID("_Glossiness")), 0.9f);
    EXPECT_EQ(instance->GetColor(PropertyID("_RuntimeOnly")).b, 3.0f) << "the runtime block came along";
    EXPECT_TRUE(instance->IsKeywordEnabled(core::string("CREATION_KW")));
    EXPECT_EQ(instance->GetSharedMaterialData()->materialInstanceID, instance->GetInstanceID());
    EXPECT_NE(instance->GetSharedMaterialData(), shared->GetSharedMaterialData());
    ASSERT_NE(instance->GetSavedProperties().FindFloat(PropertyID("_Glossiness")), nullptr);

    // Asking again for the same owner gives the same instance; a plain copy leaves runtime-only
    // values behind.
    EXPECT_EQ(Material::InstantiateForOwner(instance, owner, true), instance);
    Material* copy = Material::CreateMaterialCopy(*shared, 0);
    EXPECT_FALSE(copy->HasProperty(PropertyID("_RuntimeOnly")));
    instance->SetFloat(PropertyID("_Glossiness"), 0.1f);
    EXPECT_EQ(shared->GetFloat(PropertyID("_Glossiness")), 0.9f);
}

TEST_F(MaterialCreationTest, InstancingOutsidePlayModeIsReportedAndGoesOn)
{
    Material* shared = Material::CreateMaterial(PlainShader(), 0);
    Object* owner = Material::CreateMaterial(nullptr, 0); // any object can own an instance
    const bool wasPlaying = IsWorldPlaying();
    SetWorldPlaying(false);
    LogCapture log;
    Material* instance = Material::InstantiateForOwner(shared, owner, false);
    SetWorldPlaying(wasPlaying);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Instantiating material due to calling renderer.material during edit mode. This will leak materials "
              "into the scene. You most likely want to use renderer.sharedMaterial instead.");
    EXPECT_EQ(log.Entries()[0].instanceID, owner->GetInstanceID());

    // In play mode nothing is reported.
    Object* player = Material::CreateMaterial(nullptr, 0);
    SetWorldPlaying(true);
    EXPECT_NE(Material::InstantiateForOwner(shared, player, false), nullptr);
    SetWorldPlaying(wasPlaying);
    EXPECT_EQ(log.Entries().size(), 1u);

    // A null material stands for the "Standard" built-in one; a null owner is owner 0.
    Material* standard = Material::InstantiateForOwner(nullptr, nullptr, true);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard, GetStandardMaterial()) << "the built-in material belongs to no owner";
}

TEST_F(MaterialCreationTest, FallbackAppearsAfterGraphicsStartAndBuiltinsAreForgottenAtCleanUp)
{
    EXPECT_EQ(Material::GetFallbackMaterial(), nullptr);
    // A start that left the error shader out (the built-in resources writer's) makes no fallback.
    GetGlobalCallbackLists().engineGraphicsInitialized.Invoke();
    EXPECT_EQ(Material::GetFallbackMaterial(), nullptr);
    InstallErrorShader({});
    LoadErrorShader();
    GetGlobalCallbackLists().engineGraphicsInitialized.Invoke();
    Material* fallback = Material::GetFallbackMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetHideFlags(), 61);
    EXPECT_EQ(fallback->GetShaderInstanceID(), 0) << "it draws with the error shader";

    Material* stencil = GetStencilWriteMaterial();
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(GetStencilWriteMaterial(), stencil);
    EXPECT_EQ(stencil->GetHideFlags(), 61);

    GetTypeRegistry()->CleanupAllClasses();
    EXPECT_EQ(Material::GetFallbackMaterial(), nullptr) << "forgotten, not destroyed";
    EXPECT_NE(PPtr<Material>(fallback->GetInstanceID()).GetIfOfType(), nullptr);
    GetGlobalCallbackLists().engineGraphicsInitialized.Invoke();
    EXPECT_EQ(Material::GetFallbackMaterial(), nullptr) << "the clean-up took the callback out";
    GetTypeRegistry()->InitializeAllClasses();
    Material* next = GetStencilWriteMaterial();
    EXPECT_NE(next->GetInstanceID(), stencil->GetInstanceID());
}
TEST_F(MaterialCreationTest, TheThreadedDeviceReadsStoresThroughTheMaterialsLayerWhileItsClassesRun)
{
    InitPropertyNameTable();
    const int patched = PropertyNameToID("_Patched");
    ShaderPropertyStore store(kMemMaterial);
    store.SetFloat(patched, 0, 2.5f);
    ASSERT_TRUE(HasPropertySheetViewSource());
    const ShaderPropertySheetView view = GetPropertySheetView(&store);
    EXPECT_EQ(view.data, store.GetSheetView().data);
    EXPECT_EQ(view.Find(patched, kPropertyGroupFloat), 0);

    GetTypeRegistry()->CleanupAllClasses();
    EXPECT_FALSE(HasPropertySheetViewSource());
    EXPECT_EQ(GetPropertySheetView(&store).data, nullptr) << "an empty view without the materials";
    GetTypeRegistry()->InitializeAllClasses();
    EXPECT_TRUE(HasPropertySheetViewSource());
}
} // namespace
