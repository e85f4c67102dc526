// A material's state hashes over a shader with passes: the render-state key follows the values of
// the properties the render state reads, the shadow-caster hash the values that pass's programs
// read, only those properties make the hashes stale, and a change of the shaders' forms in place
// leaves every material unshared with stale hashes but its values built. On a device that answers
// the test programs as a real renderer would.

#include <gtest/gtest.h>

#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ScriptedDeviceShaderTest.h"

using namespace shadertest;

namespace
{
// The scripted device as an OpenGL core renderer, whose programs the passes make.
class OpenGLCoreScriptedDevice : public ScriptedDevice
{
public:
    OpenGLCoreScriptedDevice() : ScriptedDevice(kGfxRendererOpenGLCore) {}
};

class MaterialStateHashTest : public ScriptedDeviceShaderTest<OpenGLCoreScriptedDevice>
{
protected:
    // A forward pass whose depth write is the declared "_HashZWrite", then a shadow caster whose
    // vertex program reads "_ShadowTint".
    Shader* HashedShader()
    {
        SerializedPass forward = NormalPass("Forward", "ALWAYS", "ok forward vertex", "ok forward fragment");
        forward.m_State.zWrite.name.index = PropertyID("_HashZWrite");
        SerializedPass shadow = NormalPass("Shadow", "SHADOWCASTER", "ok shadow vertex", "ok shadow fragment");
        shadow.m_Programs[1].m_SubPrograms[0].AddVectorParam("_ShadowTint", 0, 0, 0, 4);
        return MakeShader("Hash/Material",
                          {Property("_HashZWrite", kSerializedPropFloat, 1.0f),
                           Property("_ShadowTint", kSerializedPropVector, 1, 1, 1, 1),
                           Property("_Unrelated", kSerializedPropFloat, 0.25f)},
                          {SubShaderOf(0, {forward, shadow})});
    }
};

TEST_F(MaterialStateHashTest, HashesFollowTheValuesThePassesRead)
{
    Shader* shader = HashedShader();
    ASSERT_TRUE(shader->IsSupported());
    const RuntimeShader& form = *shader->GetRuntimeShader();
    ASSERT_EQ(form.m_StateProperties.size(), 1u);
    Material* material = Material::CreateMaterial(shader, 0);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->HasFlag(kStateDirty));
    EXPECT_EQ(data->renderStateKey,
              static_cast<std::uint32_t>(ComputeStateKey(form.m_StateProperties, &data->properties, nullptr)));
    const std::uint32_t key = data->renderStateKey;
    const std::uint32_t shadow = data->shadowPassHash;
    EXPECT_NE(key, 0u);
    EXPECT_NE(shadow, 0u);
    data->Release();

    struct Change
    {
        const char* what;
        void (*apply)(Material&);
        bool keyChanges;
        bool shadowChanges;
    };
    const Change changes[] = {
        {"an unrelated value", [](Material& m) { m.SetFloat(PropertyID("_Unrelated"), 0.75f); }, false, false},
        {"the depth-write value", [](Material& m) { m.SetFloat(PropertyID("_HashZWrite"), 0.0f); }, true, false},
        {"the shadow tint",
         [](Material& m) { m.SetVector(PropertyID("_ShadowTint"), Vector4f(0.5f, 0.0f, 0.0f, 1.0f)); }, false, true},
    };
    std::uint32_t lastKey = key;
    std::uint32_t lastShadow = shadow;
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        change.apply(*material);
        EXPECT_EQ(material->GetSharedMaterialData()->HasFlag(kStateDirty), change.keyChanges || change.shadowChanges);
        SharedMaterialData* current = material->AcquireSharedMaterialData();
        EXPECT_FALSE(current->HasFlag(kStateDirty));
        EXPECT_EQ(current->renderStateKey != lastKey, change.keyChanges);
        EXPECT_EQ(current->shadowPassHash != lastShadow, change.shadowChanges);
        lastKey = current->renderStateKey;
        lastShadow = current->shadowPassHash;
        current->Release();
    }

    // A value equal to the start gives the start's key back: the key is of values, not of history.
    material->SetFloat(PropertyID("_HashZWrite"), 1.0f);
    SharedMaterialData* restored = material->AcquireSharedMaterialData();
    EXPECT_EQ(restored->renderStateKey, key);
    restored->Release();
}

TEST_F(MaterialStateHashTest, AShaderWithoutStatePropertiesOrShadowCasterHashesToZero)
{
    Shader* shader = MakeShader("Hash/Plain", {}, {SubShaderOf(0, {NormalPass("P", "ALWAYS", "ok v", "ok f")})});
    Material* material = Material::CreateMaterial(shader, 0);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    EXPECT_EQ(data->renderStateKey, 0u);
    EXPECT_EQ(data->shadowPassHash, 0u);
    data->Release();
}

TEST_F(MaterialStateHashTest, FormsChangedInPlaceLeaveEveryMaterialUnsharedAndStale)
{
    Shader* shader = HashedShader();
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetFloat(PropertyID("_Unrelated"), 0.5f);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_FALSE(held->HasFlag(kStateDirty));
    NotifyShaderDataReleased(nullptr);
    const SharedMaterialData* own = material->GetSharedMaterialData();
    EXPECT_NE(own, held) << "the renderer's block is left as it was";
    EXPECT_FALSE(held->HasFlag(kStateDirty));
    EXPECT_TRUE(own->HasFlag(kStateDirty));
    EXPECT_TRUE(own->IsBuilt()) << "the values stay built";
    EXPECT_EQ(own->shader, shader) << "no material takes the error shader for a null release";
    EXPECT_EQ(material->GetFloat(PropertyID("_Unrelated")), 0.5f);
    held->Release();

    // A material that was never built keeps no shader.
    Material* bare = Material::CreateMaterial(nullptr, 0);
    NotifyShaderDataReleased(nullptr);
    ASSERT_NE(bare->GetSharedMaterialData(), nullptr);
    EXPECT_EQ(bare->GetSharedMaterialData()->shader, nullptr);
}
} // namespace
