// The sprite-curve binding: which curves it binds, the sprite it reads and switches, and its
// registration with the animation module (withdrawn before it is freed).

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/2D/SpriteFitting.h"
#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/SpriteRendererSpriteBinding.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"

using namespace rendertest;

namespace
{
constexpr ClassID kSpriteRendererClassID = 212;

struct Registration
{
    const TypeInfo* type;
    std::int32_t kind;
    CustomAnimationBinding* binding;
};

class RecordingAnimationModule : public AnimationModuleInterface
{
public:
    void RegisterCustomBinding(const TypeInfo* type, std::int32_t kind, CustomAnimationBinding* binding) override
    {
        registrations.push_back(Registration{type, kind, binding});
    }
    std::vector<Registration> registrations;
};

class SpriteRendererSpriteBindingTest : public RendererTest
{
protected:
    void AttachClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kSpriteRendererClassID, &ProduceClassObject<SpriteRenderer>,
                                           sizeof(SpriteRenderer)));
        m_Previous = GetAnimationModuleInterface();
        // A binding made by the module's own start-up is set aside for the test.
        UnregisterSpriteRendererSpriteBinding();
        SetAnimationModuleInterface(&m_Module);
    }
    void DetachClasses() override
    {
        UnregisterSpriteRendererSpriteBinding();
        SetAnimationModuleInterface(m_Previous);
        AttachCoreClassFactory(kSpriteRendererClassID, nullptr, 0);
    }

    RecordingAnimationModule m_Module;
    AnimationModuleInterface* m_Previous = nullptr;
};
} // namespace

TEST_F(SpriteRendererSpriteBindingTest, RegistersWithTheModuleAndWithdrawsBeforeItIsFreed)
{
    // The fixture's start-up may already have registered and withdrawn a binding.
    UnregisterSpriteRendererSpriteBinding();
    m_Module.registrations.clear();
    SetAnimationModuleInterface(nullptr);
    RegisterSpriteRendererSpriteBinding();
    EXPECT_EQ(GetSpriteRendererSpriteBinding(), nullptr) << "no animation module: nothing to register with";

    SetAnimationModuleInterface(&m_Module);
    RegisterSpriteRendererSpriteBinding();
    RegisterSpriteRendererSpriteBinding();
    ASSERT_NE(GetSpriteRendererSpriteBinding(), nullptr);
    ASSERT_EQ(m_Module.registrations.size(), 1u);
    EXPECT_EQ(m_Module.registrations[0].type, TypeOf<SpriteRenderer>());
    EXPECT_EQ(m_Module.registrations[0].kind, 23);
    EXPECT_EQ(m_Module.registrations[0].binding, GetSpriteRendererSpriteBinding());

    UnregisterSpriteRendererSpriteBinding();
    EXPECT_EQ(GetSpriteRendererSpriteBinding(), nullptr);
    ASSERT_EQ(m_Module.registrations.size(), 2u);
    EXPECT_EQ(m_Module.registrations[1].kind, 23);
    EXPECT_EQ(m_Module.registrations[1].binding, nullptr);
}

TEST_F(SpriteRendererSpriteBindingTest, OnlyObjectReferenceCurvesNamedExactlyMSpriteBind)
{
    SpriteRendererSpriteBinding binding;
    GenericBinding out;
    out.attribute = 77;
    EXPECT_TRUE(binding.GenerateBinding("m_Sprite", true, out));
    EXPECT_EQ(out.attribute, 0u);
    for (const char* name : {"m_Sprites", "_Sprite", "m_Sprit", "m_sprite", ""})
    {
        GenericBinding other;
        other.attribute = 5;
        EXPECT_FALSE(binding.GenerateBinding(name, true, other)) << name;
        EXPECT_EQ(other.attribute, 5u);
    }
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, out)) << "a float curve";
    EXPECT_EQ(binding.GetValueType(out), TypeOf<Sprite>());
    core::string text("left");
    binding.PropertyPathToAttribute(text, nullptr, core::string("m_Sprite"));
    EXPECT_TRUE(text.empty());
    text = "left";
    binding.AttributeToPropertyPath(text, out);
    EXPECT_TRUE(text.empty());
}

TEST_F(SpriteRendererSpriteBindingTest, TheBoundValueIsTheSpriteTheRendererShows)
{
    GameObject* go = Make("Sprite", "SpriteRenderer");
    ASSERT_NE(go, nullptr);
    auto* renderer = static_cast<SpriteRenderer*>(go->FindComponentOfType(TypeOf<SpriteRenderer>()));
    ASSERT_NE(renderer, nullptr);
    SpriteRendererSpriteBinding binding;
    BoundCurve bound;
    bound.targetObject = renderer;
    EXPECT_EQ(binding.GetReferenceValue(bound), 0);
    binding.SetReferenceValue(bound, 4242);
    EXPECT_EQ(renderer->GetSpriteInstanceID(), 4242);
    EXPECT_EQ(binding.GetReferenceValue(bound), 4242);
    binding.SetFloatValue(bound, 3.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    EXPECT_EQ(renderer->GetSpriteInstanceID(), 4242);

    // A target of another class is left alone.
    bound.targetObject = go;
    binding.SetReferenceValue(bound, 7);
    EXPECT_EQ(binding.GetReferenceValue(bound), 0);
}
