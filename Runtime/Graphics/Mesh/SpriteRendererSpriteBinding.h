#pragma once
// Built into the 2-D library (Tools/Layers.txt), beside the sprite renderer it binds.
// The custom curve binding through which animation clips switch the sprite a SpriteRenderer shows:
// object-reference curves named exactly "m_Sprite" bind, the bound value is the sprite's instance
// ID. The sprite module registers it with the animation module at start-up (kind 23) and withdraws
// and frees it at shutdown. Main thread only.

#include "Runtime/Animation/CustomAnimationBinding.h"

constexpr std::int32_t kSpriteRendererSpriteBindingKind = 23;

class SpriteRendererSpriteBinding : public CustomAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    // Shows the sprite with that instance ID; nothing when the renderer shows it already.
    void SetReferenceValue(const BoundCurve& bound, InstanceID value) const override;
    InstanceID GetReferenceValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool isReferenceCurve,
                         GenericBinding& outBinding) const override;
    const TypeInfo* GetValueType(const GenericBinding& binding) const override;
    void PropertyPathToAttribute(core::string& outAttribute, Object* target,
                                 const core::string& propertyPath) const override;
    void AttributeToPropertyPath(core::string& outPropertyPath, const GenericBinding& binding) const override;
};

// Without an animation module nothing is made. A second call does nothing.
void RegisterSpriteRendererSpriteBinding();
void UnregisterSpriteRendererSpriteBinding();
// The registered binding, null when there is none.
SpriteRendererSpriteBinding* GetSpriteRendererSpriteBinding();
